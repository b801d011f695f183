// Read-only tests of a position: attacked squares, castling and draws.
#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Squares.h"

bool Board::isSquareAttacked(Color side, Square square) const {
    if (square == NO_SQUARE) return false;
    const Bitboard occupancy = colorOccupancy[0] | colorOccupancy[1];
    const int32_t o = (side ^ 1) * 6;  // the opponent's pawn; its other pieces follow in type order
    const Bitboard queens = pieceBitboards[o + QUEEN];
    if (bishopAttacks(square, occupancy) & (pieceBitboards[o + BISHOP] | queens)) return true;
    if (rookAttacks(square, occupancy) & (pieceBitboards[o + ROOK] | queens)) return true;
    if (knightAttacks[square] & pieceBitboards[o + KNIGHT]) return true;
    // An enemy pawn attacks the square exactly from where our own pawn there would attack.
    if (pawnAttacks[side][square] & pieceBitboards[o + PAWN]) return true;
    return (kingAttacks[square] & pieceBitboards[o + KING]) != 0;
}

bool Board::mayCastle(Color side, CastlingRights wing) const {
    if (hasCastled[side]) return false;
    const int32_t rights = castlingRights[side];
    if (rights != BOTH_SIDES && rights != wing) return false;
    if ((colorOccupancy[0] | colorOccupancy[1]) & castlingPathMasks[side][wing]) return false;
    if (isSquareAttacked(side, kingSquare[side])) return false;
    const Square base = side == WHITE ? 0 : 56;
    if (wing & KING_SIDE) {
        if (isSquareAttacked(side, base + 5) || isSquareAttacked(side, base + 6)) return false;
        if (wing == KING_SIDE) return true;
    }
    // b1 (b8) must be empty but may be attacked: the king never crosses it.
    return !isSquareAttacked(side, base + 3) && !isSquareAttacked(side, base + 2);
}

bool Board::isDrawn() const {
    if (halfMoveClock > 99) return true;

    if ((pieceBitboards[WHITE_PAWN] | pieceBitboards[BLACK_PAWN]) == 0 &&
        materialSum[WHITE] + materialSum[BLACK] <= 40420)
        return true;

    // Positions with the same side to move lie an even number of plies back; two plies back
    // never repeats. The look-back stops at the reversible stretch and at the position that was
    // set, so it stays within the 100 newest history entries.
    int32_t reach = moveCounter - startMoveCounter;
    if (halfMoveClock < reach) reach = halfMoveClock;
    for (int32_t back = 4; back <= reach; back += 2)
        if (keyHistory[keyHistoryIndex(moveCounter - back)] == key) return true;
    return false;
}
