// Nodes of the principal variation: an open window, no pruning and no table cut-offs; the first
// legal move gets the full window, the others a zero window first.
#include "core/Squares.h"
#include "search/MovePicker.h"
#include "search/NodeRules.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"

int32_t SimplePVSearch::searchPv(Board& board, NodeInfo& info, int32_t alpha, int32_t beta,
                                 int32_t depth, int32_t ply, PrincipalVariation& pv) {
    if (shouldStop()) return 0;
    if (depth <= 0) return searchQuiescence(board, info, alpha, beta, 0, ply, pv, true);
    if (ply > selDepth) selDepth = ply;
    nodes++;
    if (board.isDrawn()) return 0;
    if (ply > MAX_SEARCH_PLY) return evaluator.evaluate(board, alpha, beta);

    // Only the moves below a line's length are ever read, so a length of 0 empties it.
    PrincipalVariation childPv;
    childPv.length = 0;
    Move hashMove = emptyMove;
    const int32_t entryAlpha = alpha;
    const uint64_t key = board.getHashKey();

    if (alpha < ply - MAX_SCORE) alpha = ply - MAX_SCORE;
    if (beta > MAX_SCORE - 1 - ply) beta = MAX_SCORE - 1 - ply;
    if (alpha >= beta) return alpha;

    TableEntry entry;
    if (controller->probeTableEntry(key, entry, ply)) hashMove = hashMoveFrom(entry);

    const bool inCheck = info.inCheck;

    if (depth > 3 && hashMove.from == NO_SQUARE && !inCheck) {
        searchPv(board, info, alpha, beta, depth - 2, ply, pv);
        if (controller->probeTableEntry(key, entry, ply)) hashMove = hashMoveFrom(entry);
    }

    MovePicker picker(*this, board, hashMove, inCheck, ply, PICK_ALL);
    int32_t legal = 0;
    int32_t quiet = 0;
    int32_t best = -MAX_SCORE;
    Move bestMove = emptyMove;

    for (;;) {
        const Move move = picker.next();
        if (move.from == NO_SQUARE) break;

        const Piece moved = board.squarePieces[move.from];
        const bool quietMove = isQuietForOrdering(board, move);
        UndoRecord undo;
        if (!makeLegalMove(board, move, undo)) continue;
        legal++;
        if (move.type == TYPE_QUIET) quiet++;

        const Color toMove = board.sideToMove;
        const bool givesCheck = board.isSquareAttacked(toMove, board.kingSquare[toMove]);
        const bool pawnToSeventh = isPawnOnSeventh(board, move.to);
        const int32_t extension = (inCheck || pawnToSeventh) ? 1 : 0;
        const int32_t newDepth = depth - 1 + extension;
        NodeInfo childInfo{givesCheck, move};

        int32_t score;
        childPv.length = 0;
        if (legal == 1) {
            score = -searchPv(board, childInfo, -beta, -alpha, newDepth, ply + 1, childPv);
        } else {
            const bool reduce = extension == 0 && move.type == TYPE_QUIET && !givesCheck &&
                                !isPassedPawn(board, moved, move.to) && quiet > 2 && depth > 2;
            const int32_t reduction = reduce ? 1 : 0;
            score = -searchZeroWindow(board, childInfo, -alpha, newDepth - reduction, ply + 1,
                                      childPv, true);
            if (score > alpha && score < beta) {
                childPv.length = 0;
                score = -searchPv(board, childInfo, -beta, -alpha, newDepth, ply + 1, childPv);
            }
        }
        board.unmakeMove(undo);
        if (shouldStop()) return 0;

        if (score >= beta) {
            // The line that refutes is the line that gives the score, at the root too.
            updatePv(pv, childPv, move);
            updateKillers(board, move, ply);
            if (quietMove) addHistory(moved, move.to, depth);
            Move stored = move;
            controller->storeTableEntry(key, score, depth, ply, BOUND_LOWER, stored);
            return score;
        }
        if (score > best) {
            best = score;
            if (score > alpha) {
                alpha = score;
                updatePv(pv, childPv, move);
                bestMove = move;
            }
        }
    }

    if (legal == 0) return inCheck ? ply - MAX_SCORE : 0;

    if (best > entryAlpha) {
        Move stored = bestMove;
        controller->storeTableEntry(key, best, depth, ply, BOUND_EXACT, stored);
    } else {
        Move stored = emptyMove;
        controller->storeTableEntry(key, best, depth, ply, BOUND_UPPER, stored);
    }
    return best;
}
