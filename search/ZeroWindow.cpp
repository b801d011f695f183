// Zero-window nodes (beta - 1, beta): every node off the principal variation. Here the search
// takes table cut-offs and prunes: razoring, static and real null moves, late-move and
// futility pruning near the leaves, and late-move reductions.
#include "core/Squares.h"
#include "search/MovePicker.h"
#include "search/NodeRules.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"

namespace {

// Knights, bishops, rooks or queens of either colour: without them a null move is unsafe
// (zugzwang is the rule in pawn endings).
bool hasNonPawnMaterial(const Board& board) {
    const Bitboard kingsAndPawns =
        board.pieceBitboards[WHITE_PAWN] | board.pieceBitboards[BLACK_PAWN] |
        board.pieceBitboards[WHITE_KING] | board.pieceBitboards[BLACK_KING];
    return (board.occupied() & ~kingsAndPawns) != 0;
}

}  // namespace

bool SimplePVSearch::nullMoveCuts(Board& board, int32_t beta, int32_t depth, int32_t ply,
                                  uint64_t key, PrincipalVariation& childPv, int32_t& result) {
    const int32_t reduction = depth <= 4 ? 3 : 3 + depth / 6;
    UndoRecord undo;
    board.makeNullMove(undo);
    NodeInfo childInfo{false, emptyMove};
    childPv.length = 0;
    const int32_t value =
        -searchZeroWindow(board, childInfo, 1 - beta, depth - reduction, ply + 1, childPv, false);
    board.unmakeNullMove(undo);
    if (shouldStop()) {
        result = 0;
        return true;
    }
    if (value < beta) return false;
    // A mate found after passing proves nothing about the real moves: report beta.
    result = isMateScore(value) ? beta : value;
    storeTable(key, result, depth, ply, BOUND_LOWER | BOUND_NULL, emptyMove);
    return true;
}

int32_t SimplePVSearch::searchReducedChild(Board& board, NodeInfo& childInfo, int32_t beta,
                                           int32_t newDepth, int32_t reduction, int32_t ply,
                                           PrincipalVariation& childPv) {
    childPv.length = 0;
    int32_t score =
        -searchZeroWindow(board, childInfo, 1 - beta, newDepth - reduction, ply + 1, childPv, true);
    if (score < beta || reduction == 0) return score;
    // A reduced move that fails high is verified: a deep reduction first one ply short of the
    // full depth, then at the full depth, so that a cut-off never rests on a shallow search.
    if (reduction > 2) {
        childPv.length = 0;
        score = -searchZeroWindow(board, childInfo, 1 - beta, newDepth - 1, ply + 1, childPv, true);
    }
    if (score >= beta) {
        childPv.length = 0;
        score = -searchZeroWindow(board, childInfo, 1 - beta, newDepth, ply + 1, childPv, true);
    }
    return score;
}

int32_t SimplePVSearch::searchZeroWindow(Board& board, NodeInfo& info, int32_t beta, int32_t depth,
                                         int32_t ply, PrincipalVariation& pv, bool allowNull) {
    // Step 1: a stopped search returns at once (its scores are never used), and the horizon
    // hands over to the quiescence search, which counts the node itself.
    if (shouldStop()) return 0;
    if (depth <= 0) return searchQuiescence(board, info, beta - 1, beta, 0, ply, pv, false);
    if (ply > selDepth) selDepth = ply;
    nodes++;

    // Step 2: drawn positions score 0 and the deepest plies their static evaluation; a beta
    // that no line from here can reach (or miss) decides the node by mate distance alone.
    if (board.isDrawn()) return 0;
    if (ply > MAX_SEARCH_PLY) return evaluator.evaluate(board, beta - 1, beta);
    if (ply - MAX_SCORE >= beta) return beta;
    if (MAX_SCORE - 1 - ply < beta) return beta - 1;

    // Only the moves below a line's length are ever read, so a length of 0 empties it.
    PrincipalVariation childPv;
    childPv.length = 0;
    Move hashMove = emptyMove;
    const uint64_t key = board.getHashKey();

    // Step 3: table cut-off: an entry of at least this depth whose bound settles the zero
    // window ends the node.
    TableEntry entry;
    if (probeTable(key, entry, ply)) {
        // A null-move result is no proof where null moves are not allowed; its move still helps.
        const bool usable = entry.depth >= depth && (allowNull || (entry.bound & BOUND_NULL) == 0);
        if (usable) {
            if ((entry.bound & BOUND_LOWER) != 0 && entry.score >= beta) return entry.score;
            if ((entry.bound & BOUND_UPPER) != 0 && entry.score <= beta - 1) return entry.score;
        }
        hashMove = hashMoveFrom(entry);
    }

    // Step 4: the static evaluation and what switches the pruning off: being in check (there
    // is no standing still), a beta near the mate scores (a margin would jump over a mate) and
    // a pawn one step from promotion (its swing is beyond any margin).
    const bool inCheck = info.inCheck;
    const int32_t eval = inCheck ? -MAX_SCORE : evaluator.evaluate(board, beta - 1, beta);
    const bool betaInMateBand = isMateScore(beta);
    const bool pawnOnSeventh = board.hasPawnOnSeventh();

    // Step 5: razoring. Near the leaves, an evaluation far below beta (150 + 175 per ply) is
    // put to a quiescence search at a zero window on that threshold: when not even the
    // captures reach it, the node fails low with the quiescence value. Not with a table move
    // (the node had a move worth storing), nor right after a null move (its child must be
    // searched for real: a razored fail low there would let the null move cut on captures
    // alone).
    if (depth <= 3 && hashMove.from == NO_SQUARE && !inCheck && !betaInMateBand && !pawnOnSeventh &&
        info.lastMove.from != NO_SQUARE) {
        const int32_t threshold = beta - 150 - 175 * depth;
        if (eval < threshold) {
            const int32_t value =
                searchQuiescence(board, info, threshold - 1, threshold, 0, ply, pv, false);
            if (value < threshold) return value;
        }
    }

    // Step 6: static null move: near the leaves, an evaluation 150 per ply above beta is
    // trusted to hold whatever the opponent does; the margin comes off the result.
    const bool nonPawnMaterial = hasNonPawnMaterial(board);
    if (allowNull && depth <= 3 && !inCheck && nonPawnMaterial && !betaInMateBand &&
        eval >= beta + 150 * depth) {
        return eval - 150 * depth;
    }

    // Step 7: null move: when passing still fails high at a reduced depth, a real move will
    // too. Deeper nodes try it even a little below beta. Never twice in a row (allowNull), in
    // check, or without pieces (zugzwang).
    if (depth > 1 && !inCheck && allowNull && nonPawnMaterial && !betaInMateBand &&
        eval >= beta - (depth > 3 ? 512 : 0)) {
        int32_t result = 0;
        if (nullMoveCuts(board, beta, depth, ply, key, childPv, result)) return result;
    }

    // Step 8: internal iterative deepening: a deep node without a table move that may well
    // fail high first searches itself at half depth, for the move to try first.
    if (depth > 7 && hashMove.from == NO_SQUARE && !inCheck && eval >= beta - 260) {
        searchZeroWindow(board, info, beta, depth / 2, ply, pv, false);
        if (probeTable(key, entry, ply)) hashMove = hashMoveFrom(entry);
    }

    // Step 9: the move loop.
    MovePicker picker(*this, board, hashMove, inCheck, ply, PICK_ALL);
    const int32_t futilityValue = eval + 150 * depth;
    const int32_t lateMoveLimit = 4 * depth + 6;
    const int32_t lateReduction = depth / 8 + 1;
    int32_t legal = 0;
    int32_t quiet = 0;
    int32_t best = -MAX_SCORE;

    MadeMove made;
    while (makeNextMove(picker, board, made)) {
        const Move& move = made.move;
        const Piece moved = made.moved;
        legal++;
        const bool givesCheck = made.child.inCheck;
        const bool passed = isPassedPawn(board, moved, move.to);

        // Step 10: late-move and futility pruning of quiet moves near the leaves: past the
        // first 4 per ply + 6 moves (while no mate score is at stake), and wherever the
        // evaluation plus 150 per ply stays below beta, which then counts as the best score.
        if (move.type == TYPE_QUIET && depth <= 3 && !inCheck && !givesCheck && !passed &&
            !board.hasPawnOnSeventh()) {
            if (legal > lateMoveLimit && !isMateScore(best)) {
                board.unmakeMove(made.undo);
                continue;
            }
            if (futilityValue < beta) {
                if (futilityValue > best) best = futilityValue;
                board.unmakeMove(made.undo);
                continue;
            }
        }
        if (move.type == TYPE_QUIET) quiet++;

        // Step 11: extension, or else the late-move reduction of a quiet move after the
        // first two: one ply, or more in a deep node for a move the history has never seen cut.
        const int32_t extension = extensionFor(board, move, inCheck);
        int32_t reduction = 0;
        if (extension == 0 && move.type == TYPE_QUIET && !givesCheck && !passed && quiet > 2 &&
            depth > 2) {
            reduction =
                (quiet > 3 && depth > 7 && history[moved][move.to] == 0) ? lateReduction : 1;
        }
        const int32_t newDepth = depth - 1 + extension;

        const int32_t score =
            searchReducedChild(board, made.child, beta, newDepth, reduction, ply, childPv);
        board.unmakeMove(made.undo);
        if (shouldStop()) return 0;

        if (score <= best) continue;
        if (score < beta) {
            best = score;
            continue;
        }

        // Step 12: a fail high ends the node: a quiet move teaches the killers and the history,
        // and the move is stored as a lower bound.
        updatePv(pv, childPv, move);
        if (made.quiet) {
            updateKillers(board, move, ply);
            addHistory(moved, move.to, depth);
        }
        storeTable(key, score, depth, ply, BOUND_LOWER, move);
        return score;
    }

    // Step 13: no legal move is mate or stalemate; otherwise every move failed low and the
    // best score is stored as an upper bound.
    if (legal == 0) return inCheck ? ply - MAX_SCORE : 0;

    storeTable(key, best, depth, ply, BOUND_UPPER, emptyMove);
    return best;
}
