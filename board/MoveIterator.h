#pragma once
// The move container every generator writes into and every search reads from.
#include <cassert>
#include <cstdint>
#include <utility>

#include "core/Types.h"

// 218 is the most legal moves any position has; pseudo-legal lists stay below 256 too (the
// largest known is tested). A caller that appends past the last slot breaks that claim: the
// checking builds stop there, Release drops the surplus rather than write outside the list.
constexpr int32_t MAX_MOVES = 256;

struct MoveList {
    Move moves[MAX_MOVES];
    uint64_t size;
    uint64_t cursor;
    // A bookmark of the cursor and the stage of a staged selection over the list: both 0 after
    // a reset, and left alone by an iterator built over an outside list. The search's move
    // picker keeps its own stage and skipped moves, so the engine itself sets neither.
    uint64_t savedCursor;
    int32_t stage;
    // Where the last best-first pick of the staged selection found its move and that move's
    // score, valid while the cursor equals pickHintCursor and the size pickHintSize: nothing
    // scored above it remains, and the next move of the same score can only lie after it. Any
    // rescoring, sort or other pick withdraws it.
    uint64_t pickHintCursor;
    uint64_t pickHintSize;
    uint64_t pickHintIndex;
    int32_t pickHintScore;

    void add(const Move& move) {
        assert(size < static_cast<uint64_t>(MAX_MOVES));
        if (size < static_cast<uint64_t>(MAX_MOVES)) moves[size++] = move;
    }
    void add(int32_t from, int32_t to, int32_t promotion, int32_t type) {
        assert(size < static_cast<uint64_t>(MAX_MOVES));
        if (size < static_cast<uint64_t>(MAX_MOVES))
            moves[size++] = Move{from, to, promotion, 0, type};
    }
    void clear() {
        size = 0;
        cursor = 0;
        savedCursor = 0;
        stage = 0;
        withdrawPickHint();
    }
    void withdrawPickHint() { pickHintCursor = ~uint64_t(0); }
};

// The index of the first of the highest scores of the list from c on, for c + 1 < n.
uint64_t firstBestIndex(const MoveList& l, uint64_t c, uint64_t n);

class MoveIterator {
public:
    MoveIterator();
    explicit MoveIterator(MoveList* outside);
    // A copy owns a copy of the moves: the member-wise copy would leave it working on the
    // source's embedded list, which goes with the source. An outside list stays shared, as it
    // belongs to its owner, not to any iterator.
    MoveIterator(const MoveIterator& other);
    MoveIterator& operator=(const MoveIterator& other);
    virtual ~MoveIterator() {}

    void sortByScore();
    void sortByScoreWithValues(int64_t* values);
    void sortByValuesThenScore(int64_t* values);
    void sortByScoreFrom(int32_t start);
    Move& selectNextBest();
    // The same pick as selectNextBest, sped up by the pick hint of the list when that holds.
    Move& selectNextBestHinted();

    MoveList* list;
    MoveList ownList;
};

inline Move& MoveIterator::selectNextBestHinted() {
    MoveList& l = *list;
    const uint64_t c = l.cursor;
    const uint64_t n = l.size;
    if (l.pickHintCursor == c && l.pickHintSize == n && c < n) {
        // The last pick took the first move of the highest score at pickHintIndex and put the
        // move from the front in its slot; every move before that slot scores lower. So the
        // next move of that score after the slot, when there is one, is the next pick.
        const int32_t score = l.pickHintScore;
        for (uint64_t k = l.pickHintIndex + 1; k < n; ++k) {
            if (l.moves[k].score == score) {
                if (k != c) std::swap(l.moves[k], l.moves[c]);
                l.pickHintIndex = k;
                l.pickHintCursor = c + 1;
                l.cursor = c + 1;
                return l.moves[c];
            }
        }
    }
    if (c >= n) return selectNextBest();
    const uint64_t best = c + 1 < n ? firstBestIndex(l, c, n) : c;
    if (best != c) std::swap(l.moves[best], l.moves[c]);
    l.pickHintScore = l.moves[c].score;
    l.pickHintIndex = best;
    l.pickHintCursor = c + 1;
    l.pickHintSize = n;
    l.cursor = c + 1;
    return l.moves[c];
}
