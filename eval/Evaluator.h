#pragma once
// Static evaluation from the side to move's view, and the static exchange evaluation.
#include <cstdint>

#include "board/Board.h"

extern Bitboard passedPawnMasks[3][64];
extern Bitboard pawnSupportMasks[3][64];
extern Bitboard pawnFrontSpans[3][64];

class Evaluator {
public:
    Evaluator() {}
    virtual ~Evaluator() {}

    int32_t evaluate(const Board& board, int32_t alpha, int32_t beta) const;
    int32_t bishopPairBonus(const Board& board, Color color) const;
    int32_t evaluatePawns(const Board& board, Color color) const;
    int32_t evaluateMobility(const Board& board, Color color, int32_t& kingAttack) const;
    int32_t evaluateExchange(const Board& board, const Move& move) const;
};
