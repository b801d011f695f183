#pragma once
// The move container every generator writes into and every search reads from.
#include <cstdint>

#include "core/Types.h"

// 218 is the most legal moves any position has; pseudo-legal lists stay below 256 too, and the
// append refuses to write past the last slot whatever the position.
constexpr int32_t MAX_MOVES = 256;

struct MoveList {
    Move moves[MAX_MOVES];
    uint64_t size;
    uint64_t cursor;
    uint64_t savedCursor;
    int32_t stage;
    // Moves the staged selection handed out before generating anything (hash move, first and
    // second killer), each as from + 64 * to, -1 for none. The picking stages skip exactly these,
    // so a stored move that was refused never hides a generated one. Set again when stage 0 runs.
    int32_t earlyMoveKeys[3];

    void add(const Move& move) {
        if (size < static_cast<uint64_t>(MAX_MOVES)) moves[size++] = move;
    }
    void add(int32_t from, int32_t to, int32_t promotion, int32_t type) {
        if (size < static_cast<uint64_t>(MAX_MOVES)) moves[size++] = Move{from, to, promotion, 0, type};
    }
    void clear() {
        size = 0;
        cursor = 0;
        savedCursor = 0;
        stage = 0;
        earlyMoveKeys[0] = earlyMoveKeys[1] = earlyMoveKeys[2] = -1;
    }
};

class MoveIterator {
public:
    MoveIterator();
    explicit MoveIterator(MoveList* outside);
    virtual ~MoveIterator() {}

    void sortByScore();
    void sortByScoreWithValues(int64_t* values);
    void sortByValuesThenScore(int64_t* values);
    void sortByScoreFrom(int32_t start);
    Move& selectNextBest();

    MoveList* list;
    MoveList ownList;
};
