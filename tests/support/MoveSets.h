#pragma once
// Helpers of the search-object, move-ordering, quiescence and perft tests: table set-up,
// positions from FEN, move text and the reference move sets that the staged selection must
// hand out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/EngineTables.h"
#include "board/Board.h"
#include "board/MoveIterator.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"

namespace move_sets {

using ::boardFromFen;
using ::ensureTables;


inline std::string squareText(int32_t square) {
    if (square < 0 || square > 63) return "--";
    return std::string(1, static_cast<char>('a' + square % 8)) +
           static_cast<char>('1' + square / 8);
}

// Coordinate text with the promotion letter, for failure messages and expected lists.
inline std::string moveText(const Move& move) {
    std::string text = squareText(move.from) + squareText(move.to);
    if (move.promotion >= 0 && move.promotion < EMPTY) {
        text += static_cast<char>("pnbrqk"[move.promotion % 6]);
    }
    return text;
}

inline Square squareAt(const std::string& name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// A move from its coordinate text ("e7e8q"), promotion pieces of the colour given.
inline Move moveFrom(const std::string& text, Color color = WHITE) {
    Move move{squareAt(text.substr(0, 2)), squareAt(text.substr(2, 2)), EMPTY, 0, 0};
    if (text.size() > 4) {
        const std::string letters = "pnbrqk";
        move.promotion = static_cast<int32_t>(letters.find(text[4])) + 6 * color;
    }
    return move;
}

typedef std::tuple<int32_t, int32_t, int32_t> MoveTriple;  // from, to, promotion

inline MoveTriple triple(const Move& move) {
    return MoveTriple(move.from, move.to, move.promotion);
}

inline std::vector<MoveTriple> sortedTriples(const MoveList& list) {
    std::vector<MoveTriple> out;
    for (uint64_t i = 0; i < list.size; ++i) out.push_back(triple(list.moves[i]));
    std::sort(out.begin(), out.end());
    return out;
}

// Every pseudo-legal move of the side to move, as the generators give them: the evasions in
// check, else all moves.
inline std::vector<MoveTriple> pseudoLegalMoves(const Board& board, bool inCheck) {
    MoveIterator it;
    if (inCheck) {
        board.addEvasionMoves(it, board.sideToMove);
    } else {
        board.addAllMoves(it, board.sideToMove);
    }
    return sortedTriples(*it.list);
}

// What the quiescence form hands out: the evasions in check, else the captures and the
// promotions by a push.
inline std::vector<MoveTriple> quiescenceMoves(const Board& board, bool inCheck) {
    if (inCheck) return pseudoLegalMoves(board, true);
    MoveIterator captures;
    board.addCaptureMoves(captures, board.sideToMove);
    std::vector<MoveTriple> out = sortedTriples(*captures.list);
    MoveIterator all;
    board.addAllMoves(all, board.sideToMove);
    for (uint64_t i = 0; i < all.list->size; ++i) {
        const Move& m = all.list->moves[i];
        if (m.type == TYPE_PROMOTION) out.push_back(triple(m));
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<Move> legalMoves(Board& board) {
    MoveIterator it;
    board.addAllMoves(it, board.sideToMove);
    std::vector<Move> out;
    const Color mover = board.sideToMove;
    for (uint64_t i = 0; i < it.list->size; ++i) {
        UndoRecord undo;
        board.makeMove(it.list->moves[i], undo);
        if (!board.isSquareAttacked(mover, board.kingSquare[mover]))
            out.push_back(it.list->moves[i]);
        board.unmakeMove(undo);
    }
    return out;
}

// The standard perft positions.
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE_FEN =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const ENDGAME_FEN = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
const char* const PROMOTION_FEN =
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
const char* const TRICKY_FEN = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
const char* const MIDDLEGAME_FEN =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
const char* const MAX_MOVES_FEN = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";

}  // namespace move_sets
