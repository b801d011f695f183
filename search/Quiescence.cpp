// Quiescence search: outside check the side to move may stand on its static evaluation and
// only the hash move, captures and promotions are searched; in check every evasion is.
#include "search/MovePicker.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"

namespace {
constexpr int32_t DELTA_MARGIN = 950;
constexpr int32_t DELTA_MARGIN_PROMOTING = 1900;
}  // namespace

int32_t SimplePVSearch::searchQuiescence(Board& board, NodeInfo& info, int32_t alpha, int32_t beta,
                                         int32_t depth, int32_t ply, PrincipalVariation& pv,
                                         bool pvNode) {
    // Step 1: every quiescence node counts; a stopped search returns at once, drawn positions
    // score 0 and the deepest plies their static evaluation.
    ++nodes;
    if (ply > selDepth) selDepth = ply;
    if (shouldStop()) return 0;
    if (board.isDrawn()) return 0;
    if (ply > MAX_SEARCH_PLY) return evaluator.evaluate(board, alpha, beta);

    Move hashMove = emptyMove;
    const uint64_t key = board.getHashKey();
    const int32_t entryAlpha = alpha;

    // Step 2: the table: its move is tried first, and off the principal variation a bound of
    // at least this depth that settles the window ends the node.
    TableEntry entry;
    if (probeTable(key, entry, ply)) {
        hashMove = Move{entry.from, entry.to, entry.promotion, 0, TYPE_HASH};
        const int32_t score = entry.score;
        if (entry.depth >= depth && (entry.bound & BOUND_LOWER) != 0 && score >= beta) {
            if (!pvNode) return score;
        } else if (entry.depth >= depth && (entry.bound & BOUND_UPPER) != 0 &&
                   score <= entryAlpha) {
            if (!pvNode) return score;
        }
    }

    // Step 3: stand pat: outside check the side to move may keep its static evaluation, which
    // fails high at once at beta; off the principal variation, an evaluation so far below
    // alpha that no capture can make up the delta margin fails low at once.
    const bool inCheck = info.inCheck;
    // A pawn one step from promotion, of either colour, makes large swings possible: the delta
    // margin widens and losing captures are no longer passed over.
    const bool pawnOnSeventh = board.hasPawnOnSeventh();
    int32_t best;
    if (!inCheck) {
        const int32_t eval = evaluator.evaluate(board, alpha, beta);
        if (eval >= beta) return beta;
        const int32_t margin = pawnOnSeventh ? DELTA_MARGIN_PROMOTING : DELTA_MARGIN;
        if (static_cast<int64_t>(eval) < static_cast<int64_t>(alpha) - margin && !pvNode)
            return alpha;
        if (eval > alpha) alpha = eval;
        best = eval;
    } else {
        best = -MAX_SCORE;
    }

    // Step 4: the move loop over the captures and push promotions (every evasion in check).
    // Entries written below the first quiescence ply may cut only below it.
    const int32_t storedDepth = depth == 0 ? 0 : -1;
    PrincipalVariation childPv;
    childPv.length = 0;
    MovePicker picker(*this, board, hashMove, inCheck, ply, PICK_CAPTURES_ONLY);
    UndoRecord undo;
    int32_t legalCount = 0;
    Move bestMove = emptyMove;

    for (;;) {
        const Move& move = picker.next();
        if (move.from == NO_SQUARE) break;
        // Below the first quiescence ply, off the principal variation, losing captures are
        // passed over unless a pawn is about to promote. Nothing is skipped in check, the only
        // case where the count of legal moves is read, so they are passed over unmade.
        if (!inCheck && !pvNode && depth < 0 && move.type == TYPE_BAD_CAPTURE && !pawnOnSeventh)
            continue;
        NodeInfo childInfo;
        if (!makeLegalMove(board, move, undo, childInfo)) continue;
        ++legalCount;
        // A child that returns without writing its line (draw, stop, stand pat, table cut)
        // must not leave the previous sibling's continuation behind.
        childPv.length = 0;
        const int32_t score =
            -searchQuiescence(board, childInfo, -beta, -alpha, depth - 1, ply + 1, childPv, pvNode);
        board.unmakeMove(undo);
        if (shouldStop()) return 0;
        // Step 5: a fail high ends the node and is stored as a lower bound.
        if (score >= beta) {
            storeTable(key, score, storedDepth, ply, BOUND_LOWER, move);
            return score;
        }
        keepBest(score, move, childPv, best, alpha, bestMove, pv);
    }

    // Step 6: in check without a legal move the side is mated. Without a legal move outside
    // check this is no stalemate test: the stand-pat score stays. The result is stored, exact
    // when a move raised alpha.
    if (legalCount == 0 && inCheck) return ply - MAX_SCORE;
    if (best > entryAlpha) {
        storeTable(key, best, storedDepth, ply, BOUND_EXACT, bestMove);
    } else {
        storeTable(key, best, storedDepth, ply, BOUND_UPPER, emptyMove);
    }
    return best;
}
