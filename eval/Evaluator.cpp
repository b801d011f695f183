// Static evaluation: the cheap layer from the board's incremental sums, the lazy exit, and the
// pawn, mobility and king terms on top.
#include "eval/Evaluator.h"

#include "core/Types.h"

namespace {
constexpr Bitboard lightSquares = 0x55AA55AA55AA55AAULL;
constexpr Bitboard darkSquares = 0xAA55AA55AA55AA55ULL;
constexpr int32_t bishopPairValue = 25;
// Pawn, mobility and king terms together rarely move the score by more than this, so a cheap
// score further outside the window cannot come back into it.
constexpr int32_t lazyMargin = 199;

inline bool hasBishopPair(const Board& board, Color color) {
    const Bitboard bishops = board.pieceBitboards[pieceOfColorAndType[color][BISHOP]];
    return (bishops & lightSquares) != 0 && (bishops & darkSquares) != 0;
}

// An evaluation is never a mate score, whatever the material (a board without a king, in
// tests): it stays below the mate range.
inline int32_t clampScore(int32_t score) {
    if (score < 1 - MATE_BOUND) score = 1 - MATE_BOUND;
    if (score > MATE_BOUND - 1) score = MATE_BOUND - 1;
    return score;
}
}  // namespace

int32_t Evaluator::bishopPairBonus(const Board& board, Color color) const {
    if (color != WHITE && color != BLACK) return 0;
    return hasBishopPair(board, color) ? bishopPairValue : 0;
}

int32_t Evaluator::evaluate(const Board& board, int32_t alpha, int32_t beta) const {
    const Color side = board.sideToMove;
    const Color other = side ^ 1;
    const int32_t phase = board.gamePhase;

    // Each blended term is divided on its own, truncating toward zero, so that the result does
    // not depend on how the terms are grouped.
    int32_t score = board.materialSum[side] - board.materialSum[other] +
                    (phase * board.endgamePstSum[side]) / 32 +
                    ((32 - phase) * board.openingPstSum[side]) / 32 -
                    ((32 - phase) * board.openingPstSum[other]) / 32 -
                    (phase * board.endgamePstSum[other]) / 32;

    const bool sidePair = hasBishopPair(board, side);
    const bool otherPair = hasBishopPair(board, other);
    if (sidePair && !otherPair) score += bishopPairValue;
    if (otherPair && !sidePair) score -= bishopPairValue;

    // 64-bit bounds: a window at the edge of the integer range must not overflow the margin.
    if (static_cast<int64_t>(score) < static_cast<int64_t>(alpha) - lazyMargin ||
        static_cast<int64_t>(score) > static_cast<int64_t>(beta) + lazyMargin) {
        return clampScore(score);
    }

    int32_t kingAttack[2] = {0, 0};
    const PawnCacheEntry& pawnEntry =
        pawnCacheEntry(board.pieceBitboards[WHITE_PAWN], board.pieceBitboards[BLACK_PAWN]);
    const int32_t sidePawns = pawnScore(board, pawnEntry, side);
    const int32_t otherPawns = pawnScore(board, pawnEntry, other);
    const int32_t sideMobility = evaluateMobility(board, side, kingAttack[side]);
    const int32_t otherMobility = evaluateMobility(board, other, kingAttack[other]);

    const int32_t total = score + kingAttack[side] - kingAttack[other] + sidePawns + sideMobility -
                          otherPawns - otherMobility;
    return clampScore(total);
}
