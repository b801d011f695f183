#pragma once
// The rules on a position and a move that the root, principal-variation and zero-window searches
// share for their extensions, reductions and ordering updates.
#include "board/Board.h"
#include "core/Squares.h"
#include "eval/Evaluator.h"
#include "search/TranspositionTable.h"

// The piece on the square is a pawn one step from promotion (rank 7 white, rank 2 black).
inline bool isPawnOnSeventh(const Board& board, Square square) {
    const Piece piece = board.squarePieces[square];
    if (piece == WHITE_PAWN) return squareRank[square] == 6;
    if (piece == BLACK_PAWN) return squareRank[square] == 1;
    return false;
}

// One ply more for a node in check (its few moves are forced) and for a pawn that reaches the
// rank before promotion (whether it promotes safely needs the ply).
inline int32_t extensionFor(const Board& board, const Move& move, bool inCheck) {
    return (inCheck || isPawnOnSeventh(board, move.to)) ? 1 : 0;
}

// A pawn with no enemy pawn ahead of it on its own or the adjacent files; other pieces never.
inline bool isPassedPawn(const Board& board, Piece piece, Square square) {
    if (piece < 0 || piece >= EMPTY || typeOfPiece[piece] != PAWN) return false;
    const Color color = colorOfPiece[piece];
    const Piece enemyPawn = pieceOfColorAndType[color ^ 1][PAWN];
    return (passedPawnMasks[color][square] & board.pieceBitboards[enemyPawn]) == 0;
}

// No capture, no en-passant capture, no promotion: the moves that teach killers and history.
inline bool isQuietForOrdering(const Board& board, const Move& move) {
    if (board.squarePieces[move.to] != EMPTY) return false;
    if (board.isEnPassantCapture(move)) return false;
    return move.promotion == EMPTY;
}

inline Move hashMoveFrom(const TableEntry& entry) {
    return Move{entry.from, entry.to, entry.promotion, 0, TYPE_HASH};
}
