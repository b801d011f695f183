// Perft: the number of legal move sequences of a given length, counted through the same staged
// selection that the node searches use, so that it also exercises the move ordering.
#include <string>

#include "core/Output.h"
#include "search/SimplePVSearch.h"

int64_t SimplePVSearch::perft(Board& board, int32_t depth, int32_t ply) {
    // A negative depth counts as 0. Each level indexes the killer table by its ply, so the
    // deepest level that selects moves stays at ply MAX_PLY (depth 100 from the top call).
    const int64_t deepest = int64_t(MAX_PLY) + 1 - ply;
    if (depth > deepest) depth = deepest < 0 ? 0 : static_cast<int32_t>(deepest);
    if (depth <= 0) return 1;
    const int64_t startMs = ply == 1 ? currentTimeMs() : 0;

    const Color mover = board.sideToMove;
    const bool inCheck = board.isSquareAttacked(mover, board.kingSquare[mover]);
    // No hash move: a copy of the empty move, so that nothing written into the shared one
    // elsewhere can turn into a move here.
    Move noHashMove = ::emptyMove;
    MoveIterator iterator;
    UndoRecord undo;
    int64_t sum = 0;
    for (;;) {
        Move& move = nextMove(board, iterator, noHashMove, inCheck, ply);
        if (move.from == NO_SQUARE) break;  // the selection has reached its end
        board.makeMove(move, undo);
        if (!board.isSquareAttacked(mover, board.kingSquare[mover])) {
            // The last level counts its legal moves without another call: a call at depth 0
            // would only return 1.
            sum += depth == 1 ? 1 : perft(board, depth - 1, ply + 1);
        }
        board.unmakeMove(undo);
    }

    if (ply == 1 && outputEnabled) {
        writeLine("Node count: " + std::to_string(sum));
        writeLine("Time: " + std::to_string(currentTimeMs() - startMs));
    }
    return sum;
}
