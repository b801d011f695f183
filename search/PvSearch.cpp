// Nodes of the principal variation: an open window, no pruning and no table cut-offs; the first
// legal move gets the full window, the others a zero window first.
#include "core/Squares.h"
#include "search/MovePicker.h"
#include "search/NodeRules.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"

int32_t SimplePVSearch::searchPv(Board& board, NodeInfo& info, int32_t alpha, int32_t beta,
                                 int32_t depth, int32_t ply, PrincipalVariation& pv) {
    // Step 1: a stopped search returns at once (its scores are never used), and the horizon
    // hands over to the quiescence search, which counts the node itself.
    if (shouldStop()) return 0;
    if (depth <= 0) return searchQuiescence(board, info, alpha, beta, 0, ply, pv, true);
    if (ply > selDepth) selDepth = ply;
    nodes++;

    // Step 2: drawn positions score 0 and the deepest plies their static evaluation, so that
    // the line and the killer table never run out.
    if (board.isDrawn()) return 0;
    if (ply > MAX_SEARCH_PLY) return evaluator.evaluate(board, alpha, beta);

    // Only the moves below a line's length are ever read, so a length of 0 empties it.
    PrincipalVariation childPv;
    childPv.length = 0;
    Move hashMove = emptyMove;
    const int32_t entryAlpha = alpha;
    const uint64_t key = board.getHashKey();

    // Step 3: mate distance pruning: no line from here can score better than a mate at the
    // next ply or worse than being mated here.
    if (alpha < ply - MAX_SCORE) alpha = ply - MAX_SCORE;
    if (beta > MAX_SCORE - 1 - ply) beta = MAX_SCORE - 1 - ply;
    if (alpha >= beta) return alpha;

    // Step 4: the table gives only the move to try first: a principal variation node takes no
    // cut-off from it, so that the line it reports is searched in full.
    TableEntry entry;
    if (probeTable(key, entry, ply)) hashMove = hashMoveFrom(entry);

    const bool inCheck = info.inCheck;

    // Step 5: internal iterative deepening: without a table move, a shallower search of this
    // node finds one, since ordering matters most on the principal variation.
    if (depth > 3 && hashMove.from == NO_SQUARE && !inCheck) {
        searchPv(board, info, alpha, beta, depth - 2, ply, pv);
        if (probeTable(key, entry, ply)) hashMove = hashMoveFrom(entry);
    }

    // Step 6: the move loop: the first legal move with the full window, the others with a zero
    // window first (a late quiet move one ply shallower) and again in full only when they beat
    // alpha.
    MovePicker picker(*this, board, hashMove, inCheck, ply, PICK_ALL);
    int32_t legal = 0;
    int32_t quiet = 0;
    int32_t best = -MAX_SCORE;
    Move bestMove = emptyMove;

    MadeMove made;
    while (makeNextMove(picker, board, made)) {
        const Move& move = made.move;
        NodeInfo& childInfo = made.child;
        legal++;
        if (move.type == TYPE_QUIET) quiet++;

        const int32_t extension = extensionFor(board, move, inCheck);
        const int32_t newDepth = depth - 1 + extension;

        int32_t score;
        childPv.length = 0;
        if (legal == 1) {
            score = -searchPv(board, childInfo, -beta, -alpha, newDepth, ply + 1, childPv);
        } else {
            const bool reduce = extension == 0 && move.type == TYPE_QUIET && !childInfo.inCheck &&
                                !isPassedPawn(board, made.moved, move.to) && quiet > 2 && depth > 2;
            const int32_t reduction = reduce ? 1 : 0;
            score = -searchZeroWindow(board, childInfo, -alpha, newDepth - reduction, ply + 1,
                                      childPv, true);
            if (score > alpha && score < beta) {
                childPv.length = 0;
                score = -searchPv(board, childInfo, -beta, -alpha, newDepth, ply + 1, childPv);
            }
        }
        board.unmakeMove(made.undo);
        if (shouldStop()) return 0;

        // Step 7: a fail high ends the node: the move teaches the killers and the history and
        // is stored as a lower bound.
        if (score >= beta) {
            // The line that refutes is the line that gives the score, at the root too.
            updatePv(pv, childPv, move);
            updateKillers(board, move, ply);
            if (made.quiet) addHistory(made.moved, move.to, depth);
            storeTable(key, score, depth, ply, BOUND_LOWER, move);
            return score;
        }
        keepBest(score, move, childPv, best, alpha, bestMove, pv);
    }

    // Step 8: no legal move is mate or stalemate; otherwise the result is stored, exact when
    // a move raised alpha and an upper bound when none did.
    if (legal == 0) return inCheck ? ply - MAX_SCORE : 0;

    if (best > entryAlpha) {
        storeTable(key, best, depth, ply, BOUND_EXACT, bestMove);
    } else {
        storeTable(key, best, depth, ply, BOUND_UPPER, emptyMove);
    }
    return best;
}
