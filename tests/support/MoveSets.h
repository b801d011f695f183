#pragma once
// Helpers of the search-object, move-ordering, quiescence and perft tests: table set-up,
// positions from FEN, move text and the reference move sets that the staged selection must
// hand out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "board/Board.h"
#include "board/MoveIterator.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "support/EngineTables.h"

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

}  // namespace move_sets
