// The move container's sorts and its best-first picker.
#include "board/MoveIterator.h"

#include <utility>

// A node builds an iterator on every visit, so the reset is only what the engine observes:
// nothing ever reads a slot at or beyond the size, and filling all slots with the empty move
// would cost a 5 KB write per node. Lists that need every slot empty (the self-test's) set
// themselves up.
MoveIterator::MoveIterator() : list(&ownList) { ownList.clear(); }

MoveIterator::MoveIterator(MoveList* outside) : list(outside) {
    ownList.clear();
    if (outside != nullptr) outside->withdrawPickHint();
}

MoveIterator::MoveIterator(const MoveIterator& other)
    : list(other.list == &other.ownList ? &ownList : other.list), ownList(other.ownList) {}

MoveIterator& MoveIterator::operator=(const MoveIterator& other) {
    if (this != &other) {
        ownList = other.ownList;
        list = other.list == &other.ownList ? &ownList : other.list;
    }
    return *this;
}

namespace {

// Bubble passes, highest score first; equal scores keep their order. `values`, when given,
// travels with the moves.
void bubbleByScore(MoveList& list, int64_t* values, int32_t start) {
    list.withdrawPickHint();
    const int32_t n = static_cast<int32_t>(list.size);
    if (start < 0) start = 0;
    if (start >= n) return;
    Move* moves = list.moves;
    for (int32_t pass = start; pass < n; ++pass) {
        bool swapped = false;
        for (int32_t j = start; j + 1 < n; ++j) {
            if (moves[j + 1].score > moves[j].score) {
                std::swap(moves[j], moves[j + 1]);
                if (values) std::swap(values[j], values[j + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

}  // namespace

void MoveIterator::sortByScore() { bubbleByScore(*list, nullptr, 0); }

void MoveIterator::sortByScoreWithValues(int64_t* values) { bubbleByScore(*list, values, 0); }

void MoveIterator::sortByValuesThenScore(int64_t* values) {
    MoveList& l = *list;
    l.withdrawPickHint();
    const int32_t n = static_cast<int32_t>(l.size);
    if (n > 1) {
        for (int32_t pass = 0; pass < n; ++pass) {
            bool swapped = false;
            for (int32_t j = 0; j + 1 < n; ++j) {
                if (values[j + 1] > values[j]) {
                    std::swap(values[j], values[j + 1]);
                    std::swap(l.moves[j], l.moves[j + 1]);
                    swapped = true;
                }
            }
            if (!swapped) break;
        }
    }
    // The stable score sort then keeps the value order among equal scores.
    bubbleByScore(l, values, 0);
}

void MoveIterator::sortByScoreFrom(int32_t start) { bubbleByScore(*list, nullptr, start); }

namespace {

// The index of the first of the highest scores from c on (c + 1 < n): score and reversed index
// packed into one key, so that the scan is a running maximum without unpredictable branches.
inline uint64_t pickKey(const MoveList& l, uint32_t k) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(l.moves[k].score) ^ 0x80000000U) << 32) |
           (0xFFFFFFFFU - k);
}

inline uint64_t maxKey(uint64_t a, uint64_t b) { return a > b ? a : b; }

}  // namespace

uint64_t firstBestIndex(const MoveList& l, uint64_t c, uint64_t n) {
    const uint32_t count = static_cast<uint32_t>(n);
    uint64_t best = 0;
    for (uint32_t k = static_cast<uint32_t>(c); k < count; ++k) best = maxKey(best, pickKey(l, k));
    return 0xFFFFFFFFU - static_cast<uint32_t>(best);
}

Move& MoveIterator::selectNextBest() {
    MoveList& l = *list;
    l.withdrawPickHint();
    const uint64_t c = l.cursor;
    const uint64_t n = l.size;
    if (n >= 2 && c + 1 < n) {
        const uint64_t best = firstBestIndex(l, c, n);
        if (best != c) std::swap(l.moves[best], l.moves[c]);
    }
    l.cursor = c + 1;
    return l.moves[c];
}
