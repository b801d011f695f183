// Static exchange evaluation: the outcome of the capture sequence on one square, computed on
// bitboards without playing any move.
#include <algorithm>

#include "core/Attacks.h"
#include "core/Squares.h"
#include "core/Types.h"
#include "eval/Evaluator.h"

namespace {
constexpr int32_t kingCaptureValue = 12800;

// Every capture removes one more occupied square, so no exchange has more than 64 steps, and the
// swap list needs one entry beyond its last capture. Composed positions can hold well over 32
// attackers of one square, so the bound must not assume a legal piece count.
constexpr int32_t swapListSize = 64 + 1;

inline Bitboard attackersOf(const Board& board, Square target, Bitboard occupancy,
                            Bitboard diagonalSliders, Bitboard straightSliders) {
    const Bitboard* pieces = board.pieceBitboards;
    return (pawnAttacks[BLACK][target] & pieces[WHITE_PAWN]) |
           (pawnAttacks[WHITE][target] & pieces[BLACK_PAWN]) |
           (knightAttacks[target] & (pieces[WHITE_KNIGHT] | pieces[BLACK_KNIGHT])) |
           (kingAttacks[target] & (pieces[WHITE_KING] | pieces[BLACK_KING])) |
           (bishopAttacks(target, occupancy) & diagonalSliders) |
           (rookAttacks(target, occupancy) & straightSliders);
}
}  // namespace

int32_t Evaluator::evaluateExchange(const Board& board, const Move& move) const {
    const Square from = move.from;
    const Square target = move.to;
    if (from < 0 || from >= 64 || target < 0 || target >= 64) return 0;
    const Piece captured = board.squarePieces[target];
    if (captured == EMPTY) return 0;
    if (typeOfPiece[captured] == KING) return kingCaptureValue;
    Piece current = board.squarePieces[from];
    // A move from an empty square captures nothing.
    if (current == EMPTY) return 0;

    const Bitboard* pieces = board.pieceBitboards;
    const Bitboard diagonalSliders =
        pieces[WHITE_BISHOP] | pieces[BLACK_BISHOP] | pieces[WHITE_QUEEN] | pieces[BLACK_QUEEN];
    const Bitboard straightSliders =
        pieces[WHITE_ROOK] | pieces[BLACK_ROOK] | pieces[WHITE_QUEEN] | pieces[BLACK_QUEEN];
    const Bitboard sliders = diagonalSliders | straightSliders;

    Bitboard occupancy = board.occupied();
    Bitboard attackers = attackersOf(board, target, occupancy, diagonalSliders, straightSliders);
    Bitboard seen = 0;

    int32_t gain[swapListSize];
    int32_t depth = 0;
    gain[0] = pieceValues[captured];
    Square currentSquare = from;
    Color side = colorOfPiece[current];

    for (;;) {
        seen |= attackers;
        gain[depth + 1] = pieceValues[current] - gain[depth];
        attackers &= ~squareBit[currentSquare];
        occupancy &= ~squareBit[currentSquare];
        // Only a slider not yet counted can be uncovered; once none is left the lookups stop.
        // Pieces that have left the board are outside the occupancy and never come back.
        if ((sliders & ~seen) != 0) {
            attackers |= ((bishopAttacks(target, occupancy) & diagonalSliders) |
                          (rookAttacks(target, occupancy) & straightSliders)) &
                         occupancy & ~seen;
        }

        side ^= 1;
        const Bitboard ownAttackers = attackers & board.colorOccupancy[side];
        if (ownAttackers == 0) break;
        for (PieceType type = PAWN; type <= KING; ++type) {
            const Piece piece = pieceOfColorAndType[side][type];
            Bitboard candidates = ownAttackers & pieces[piece];
            if (candidates != 0) {
                currentSquare = popLowestSquare(candidates);
                current = piece;
                break;
            }
        }
        ++depth;
    }

    // Each side may decline to recapture when recapturing does not pay.
    for (int32_t i = depth; i > 0; --i) gain[i - 1] = -std::max(-gain[i - 1], gain[i]);
    return gain[0];
}
