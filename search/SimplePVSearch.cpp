// The search object's set-up, its stop test and clocks, and the line and per-move helpers that
// every node search shares.
#include "search/SimplePVSearch.h"

#include "core/Clock.h"
#include "search/MovePicker.h"
#include "search/NodeRules.h"
#include "search/SearchController.h"

// Constructed before main runs: the constructor must not read any table that start-up fills
// (attacks, keys, piece-square values), only constants.
SimplePVSearch globalSearch;

SimplePVSearch::SimplePVSearch()
    : maxDepth(OPEN_DEPTH_LIMIT),
      lastScore(0),
      outputEnabled(true),
      timeBudgetMs(0),
      startTimeMs(0),
      clockStartMs(0),
      fixedDepth(false),
      infinite(false),
      clockCheckMask(RARE_CLOCK_CHECK_MASK),
      currentIteration(0),
      nodes(0),
      deadline(0),
      deadlinePassed(false),
      rootMoves(),
      controller(nullptr),
      rootInCheck(false),
      selDepth(0),
      aspirationDelta(0),
      previousBest(emptyMove),
      previousBestSearched(false),
      proven() {
    proven.pv.clear();
    for (auto& slots : killers) {
        slots[0] = emptyMove;
        slots[1] = emptyMove;
    }
    for (int64_t& count : rootNodeCounts) count = 0;
    for (auto& row : history) {
        for (int32_t& entry : row) entry = 0;
    }
}

bool SimplePVSearch::shouldStop() {
    const bool stopFlag =
        controller != nullptr && controller->stopRequested.load(std::memory_order_relaxed);
    if (infinite.load(std::memory_order_acquire) || fixedDepth.load(std::memory_order_relaxed)) {
        return stopFlag;
    }
    if (deadlinePassed) return true;
    // Between clock reads only the flag can stop a search.
    if ((nodes & clockCheckMask.load(std::memory_order_relaxed)) == 0 &&
        monotonicMicros() >= deadline.load(std::memory_order_relaxed)) {
        deadlinePassed = true;
        return true;
    }
    return stopFlag;
}

bool SimplePVSearch::stopSeen() const {
    return deadlinePassed ||
           (controller != nullptr && controller->stopRequested.load(std::memory_order_relaxed));
}

bool SimplePVSearch::probeTable(uint64_t key, TableEntry& out, int32_t ply) {
    if (controller != nullptr) return controller->probeTableEntry(key, out, ply);
    out = MISSED_ENTRY;
    return false;
}

void SimplePVSearch::storeTable(uint64_t key, int32_t score, int32_t depth, int32_t ply,
                                uint8_t bound, const Move& move) {
    if (controller != nullptr) controller->storeTableEntry(key, score, depth, ply, bound, move);
}

int64_t SimplePVSearch::currentTimeMs() const { return monotonicMillis(); }

int64_t SimplePVSearch::clockElapsedMs() const {
    const int64_t elapsed = currentTimeMs() - clockStartMs.load(std::memory_order_relaxed);
    return elapsed > 0 ? elapsed : 0;
}

void SimplePVSearch::updatePv(PrincipalVariation& pv, const PrincipalVariation& childPv,
                              const Move& move) {
    int32_t length = childPv.length;
    if (length < 0) length = 0;
    if (length > PV_SIZE - 1) length = PV_SIZE - 1;
    // Copied from the back and the move written last, so that even a line handed in as its own
    // child comes out right.
    const Move first = move;
    for (int32_t i = length - 1; i >= 0; --i) pv.moves[i + 1] = childPv.moves[i];
    pv.moves[0] = first;
    pv.length = length + 1;
}

bool SimplePVSearch::makeLegalMove(Board& board, const Move& move, UndoRecord& undo,
                                   NodeInfo& child) {
    // The table is optional only for the quiescence search, which tests run on their own. The
    // move picker has already started loading the entries of the moves it generated; this
    // load is the one for the hash move and the killers, and for the castling, double-step and
    // en-passant moves whose keys the picker's hint does not give exactly.
    board.makeMove(move, undo);
    if (controller != nullptr) controller->prefetchTableEntry(board.getHashKey());
    // Positions without a king (tests of the quiescence search) have nothing to attack.
    const Color mover = board.sideToMove ^ 1;
    if (board.kingSquare[mover] != NO_SQUARE &&
        board.isSquareAttacked(mover, board.kingSquare[mover])) {
        board.unmakeMove(undo);
        return false;
    }
    const Color toMove = board.sideToMove;
    child.inCheck = board.kingSquare[toMove] != NO_SQUARE &&
                    board.isSquareAttacked(toMove, board.kingSquare[toMove]);
    child.lastMove = move;
    return true;
}

bool SimplePVSearch::makeNextMove(MovePicker& picker, Board& board, MadeMove& made) {
    for (;;) {
        made.move = picker.next();
        if (made.move.from == NO_SQUARE) return false;
        made.moved = board.squarePieces[made.move.from];
        made.quiet = isQuietForOrdering(board, made.move);
        if (makeLegalMove(board, made.move, made.undo, made.child)) return true;
    }
}

void SimplePVSearch::keepBest(int32_t score, const Move& move, const PrincipalVariation& childPv,
                              int32_t& best, int32_t& alpha, Move& bestMove,
                              PrincipalVariation& pv) {
    if (score <= best) return;
    best = score;
    if (score <= alpha) return;
    alpha = score;
    updatePv(pv, childPv, move);
    bestMove = move;
}
