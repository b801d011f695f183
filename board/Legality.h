#pragma once
// Legality of a pseudo-legal move without making it: the same answer as making the move and
// testing the mover's king, for the moves where that answer follows from the pins and checks of
// the position before the move. Castling and en-passant captures are left to the caller.
#include <cstdint>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Squares.h"

// The king's side and the sets read off the position once for all of its moves.
struct KingSafety {
    Square king;
    Bitboard pinned;    // the mover's pieces that alone shield the king from an enemy slider
    Bitboard checkers;  // the enemy pieces attacking the king
};

// The enemy pieces attacking `square` through `occupied`, for the side `side`.
inline Bitboard attackersOfSquare(const Board& board, Color side, Square square,
                                  Bitboard occupied) {
    const int32_t o = (side ^ 1) * 6;
    const Bitboard queens = board.pieceBitboards[o + QUEEN];
    return (bishopAttacks(square, occupied) & (board.pieceBitboards[o + BISHOP] | queens)) |
           (rookAttacks(square, occupied) & (board.pieceBitboards[o + ROOK] | queens)) |
           (knightAttacks[square] & board.pieceBitboards[o + KNIGHT]) |
           (pawnAttacks[side][square] & board.pieceBitboards[o + PAWN]) |
           (kingAttacks[square] & board.pieceBitboards[o + KING]);
}

// False when the side has no single king on its recorded square: then only making the move
// tells what the king test answers.
inline bool readKingSafety(const Board& board, Color side, KingSafety& out) {
    const Square king = board.kingSquare[side];
    if (king == NO_SQUARE) return false;
    const Bitboard kings = board.pieceBitboards[side * 6 + KING];
    if (kings != squareBit[king]) return false;
    const int32_t o = (side ^ 1) * 6;
    const Bitboard occupied = board.colorOccupancy[0] | board.colorOccupancy[1];
    const Bitboard own = board.colorOccupancy[side];
    const Bitboard enemies = board.colorOccupancy[side ^ 1];
    const Bitboard queens = board.pieceBitboards[o + QUEEN];
    // Sliders that would reach the king were the mover's pieces transparent; one lone piece of
    // the mover between such a slider and the king is pinned.
    Bitboard snipers =
        (bishopAttacks(king, enemies) & (board.pieceBitboards[o + BISHOP] | queens)) |
        (rookAttacks(king, enemies) & (board.pieceBitboards[o + ROOK] | queens));
    Bitboard pinned = 0;
    while (snipers) {
        const Square sniper = popLowestSquare(snipers);
        const Bitboard shield = squaresBetween[king][sniper] & occupied;
        if (shield != 0 && (shield & (shield - 1)) == 0 && (shield & own) != 0) pinned |= shield;
    }
    out.king = king;
    out.pinned = pinned;
    out.checkers = attackersOfSquare(board, side, king, occupied);
    return true;
}

// Whether a castling move or an en-passant capture, which this test does not decide.
inline bool needsMakeToJudge(const Board& board, const Move& move, const KingSafety& safety) {
    if (move.from == safety.king)
        return squareFile[move.from] - squareFile[move.to] == 2 ||
               squareFile[move.to] - squareFile[move.from] == 2;
    return board.isEnPassantCapture(move);
}

// For a pseudo-legal move of the side to move that is neither castling nor an en-passant
// capture. Only the vacated square can open a line to the king, and only a pinned piece opens
// one; every checker must be captured or, for a slider, blocked.
inline bool keepsKingSafe(const Board& board, const Move& move, const KingSafety& safety) {
    const Color side = board.sideToMove;
    const Square from = move.from;
    const Square to = move.to;
    if (from == safety.king) {
        const Bitboard occupied =
            (board.colorOccupancy[0] | board.colorOccupancy[1]) ^ squareBit[from];
        return attackersOfSquare(board, side, to, occupied) == 0;
    }
    if ((safety.pinned & squareBit[from]) != 0 &&
        (lineThroughSquares[safety.king][from] & squareBit[to]) == 0)
        return false;
    Bitboard checkers = safety.checkers;
    while (checkers) {
        const Square checker = popLowestSquare(checkers);
        if (checker != to && (squaresBetween[safety.king][checker] & squareBit[to]) == 0)
            return false;
    }
    return true;
}
