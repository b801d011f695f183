// Perft: the number of legal move sequences of a given length, counted through the same staged
// selection that the node searches use, so that it also exercises the move ordering.
#include <string>

#include "board/Legality.h"
#include "core/Output.h"
#include "search/MovePicker.h"
#include "search/SimplePVSearch.h"

int64_t SimplePVSearch::perft(Board& board, int32_t depth, int32_t ply) {
    // A negative depth counts as 0. Each level indexes the killer table by its ply, so the
    // deepest level that selects moves stays at ply MAX_PLY (depth 100 from the top call).
    const int64_t deepest = int64_t(MAX_PLY) + 1 - ply;
    if (depth > deepest) depth = deepest < 0 ? 0 : static_cast<int32_t>(deepest);
    if (depth <= 0) return 1;
    const int64_t startMs = ply == 1 ? currentTimeMs() : 0;

    const Color mover = board.sideToMove;
    // No hash move: a copy of the empty move, so that nothing written into the shared one
    // elsewhere can turn into a move here.
    Move noHashMove = ::emptyMove;
    UndoRecord undo;
    int64_t sum = 0;
    if (depth == 1) {
        // The last level only counts legal moves. The pins and checks of the position decide
        // most of them without making the move; castling, en passant and positions without a
        // single king of the mover are still made and tested.
        KingSafety safety{0, 0, 0};
        const bool judged = readKingSafety(board, mover, safety);
        const bool inCheck =
            judged ? safety.checkers != 0 : board.isSquareAttacked(mover, board.kingSquare[mover]);
        MovePicker picker(*this, board, noHashMove, inCheck, ply, PICK_ANY_ORDER);
        for (;;) {
            const Move& move = picker.next();
            if (move.from == NO_SQUARE) break;  // the selection has reached its end
            if (judged && !needsMakeToJudge(board, move, safety)) {
                sum += keepsKingSafe(board, move, safety) ? 1 : 0;
                continue;
            }
            board.makeMove(move, undo);
            if (!board.isSquareAttacked(mover, board.kingSquare[mover])) ++sum;
            board.unmakeMove(undo);
        }
    } else {
        const bool inCheck = board.isSquareAttacked(mover, board.kingSquare[mover]);
        MovePicker picker(*this, board, noHashMove, inCheck, ply, PICK_ALL);
        for (;;) {
            const Move& move = picker.next();
            if (move.from == NO_SQUARE) break;
            board.makeMove(move, undo);
            if (!board.isSquareAttacked(mover, board.kingSquare[mover]))
                sum += perft(board, depth - 1, ply + 1);
            board.unmakeMove(undo);
        }
    }

    if (ply == 1 && outputEnabled) {
        writeLine("Node count: " + std::to_string(sum));
        writeLine("Time: " + std::to_string(currentTimeMs() - startMs));
    }
    return sum;
}
