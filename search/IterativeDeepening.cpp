// Iterative deepening and the bestmove: one whole search, from the legal root moves (pre-ordered
// once by quiescence) through iterations 1, 2, 3 ... with aspiration windows and the time
// control between them to the "bestmove" answer.
#include <cstring>
#include <string>

#include "core/Clock.h"
#include "core/Output.h"
#include "core/Squares.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "search/TimeManager.h"

namespace {

int32_t absolute(int32_t value) { return value < 0 ? -value : value; }

// Whether `move` is a legal move of the side to move.
bool isLegalMove(Board& board, const Move& move) {
    MoveIterator moves;
    board.addLegalMoves(moves);
    const MoveList& list = *moves.list;
    for (uint64_t i = 0; i < list.size; ++i) {
        if (sameMove(list.moves[i], move)) return true;
    }
    return false;
}

// The ponder move is offered only when it is a legal reply to the best move.
bool isLegalReply(const Board& board, const Move& best, const Move& reply) {
    Board after(board);
    if (!isLegalMove(after, best)) return false;
    UndoRecord undo;
    after.makeMove(best, undo);
    return isLegalMove(after, reply);
}

}  // namespace

int32_t tableFillOf(SearchController* controller) {
    return controller != nullptr ? controller->tableFillPermill() : 0;
}

int32_t aspirationHalfWidth(int32_t lastScore, int32_t previousScore, int32_t earlierScore) {
    const int32_t d =
        absolute(lastScore - previousScore) + absolute(previousScore - earlierScore) / 2;
    return d < 16 ? 23 : d + 7;
}

void SimplePVSearch::search(Board& board) {
    startClock(monotonicMicros());
    searchOnStartedClock(board);
}

void SimplePVSearch::startClock(int64_t originMicros, int64_t floorMicros) {
    const int64_t nowMicros = monotonicMicros();
    const int64_t origin =
        originMicros >= 0 && originMicros <= nowMicros ? originMicros : nowMicros;
    startTimeMs = origin / 1000;
    clockStartMs = startTimeMs;
    deadline = flooredSearchDeadline(origin, nowMicros, timeBudgetMs, floorMicros);
    clockCheckMask = clockCheckMaskFor(timeBudgetMs);
}

void SimplePVSearch::continueOnClock(int64_t budgetMs, int64_t nowMicros) {
    // The search reads the new budget and deadline only after it sees `infinite` cleared.
    timeBudgetMs.store(budgetMs, std::memory_order_relaxed);
    clockStartMs.store(nowMicros / 1000, std::memory_order_relaxed);
    deadline.store(computeSearchDeadline(nowMicros, budgetMs), std::memory_order_relaxed);
    clockCheckMask.store(clockCheckMaskFor(budgetMs), std::memory_order_relaxed);
    infinite.store(false, std::memory_order_release);
}

bool SimplePVSearch::continueToDepth(int32_t depth) {
    // The new limit is stored before the iteration is read, and the search stores each
    // iteration before it reads the limit: either the search sees the limit before it starts a
    // deeper iteration, or this sees that iteration and the caller stops it.
    maxDepth.store(depth);
    fixedDepth.store(true, std::memory_order_relaxed);
    infinite.store(false, std::memory_order_release);
    return currentIteration.load() <= depth;
}

void SimplePVSearch::searchOnStartedClock(Board& board) {
    Board copy(board);

    std::memset(history, 0, sizeof(history));
    for (auto& slots : killers) {
        slots[0] = emptyMove;
        slots[1] = emptyMove;
    }
    for (int64_t& count : rootNodeCounts) count = 0;
    rootMoves.list->size = 0;
    rootMoves.list->cursor = 0;
    nodes = 0;
    deadlinePassed = false;

    lastScore = iterativeDeepening(copy);
}

void SimplePVSearch::buildRootMoves(Board& board) {
    MoveList& list = *rootMoves.list;
    // The list starts empty with every cursor at its start; the legal moves keep the
    // generation order (the evasions in check, otherwise pawn captures, pawn pushes, knights,
    // bishops, rooks, queens, king, castling), which the pre-ordering sort keeps among equals.
    list.size = 0;
    list.cursor = 0;
    board.addLegalMoves(rootMoves);
}

void SimplePVSearch::preorderRootMoves(Board& board) {
    MoveList& list = *rootMoves.list;
    if (!infinite.load(std::memory_order_acquire) && !fixedDepth.load(std::memory_order_relaxed)) {
        orderForShortTime(board);
    }
    for (uint64_t i = 0; i < list.size; ++i) {
        Move& move = list.moves[i];
        const bool capture = board.squarePieces[move.to] != EMPTY;
        const bool exchangeValued = capture || board.isEnPassantCapture(move);
        const int32_t exchange = exchangeValued ? evaluator.evaluateExchange(board, move) : 0;
        if (move.type == TYPE_UNSCORED) {
            move.type =
                exchangeValued ? (exchange < 0 ? TYPE_BAD_CAPTURE : TYPE_GOOD_CAPTURE) : TYPE_QUIET;
        }
        // A stopped quiescence search returns 0, which is no value: such a move, and every one
        // after it, sorts below all the moves valued in full, in the order they were listed.
        if (stopSeen()) {
            move.score = UNVALUED_ROOT_SCORE;
            continue;
        }

        UndoRecord undo;
        NodeInfo childInfo;
        if (!makeLegalMove(board, move, undo, childInfo)) continue;  // never: the list is legal
        PrincipalVariation scratch;
        scratch.length = 0;
        move.score =
            -searchQuiescence(board, childInfo, -MAX_SCORE, MAX_SCORE, 0, 0, scratch, true);
        board.unmakeMove(undo);
        if (stopSeen()) move.score = UNVALUED_ROOT_SCORE;
    }
    rootMoves.sortByScore();
}

void SimplePVSearch::orderForShortTime(Board& board) {
    // A deadline may come while the root moves are valued (a single quiescence search after a
    // move of a sharp position can take thousands of nodes), and the moves valued by then are
    // what the first iteration and the answer rest on. So a timed search values first the table
    // move, then the captures that do not lose material (the largest gain first), the
    // promotions and the checks, then the quiet moves, the losing captures last; the generation
    // order within each group. The values do not depend on this order (bar what the table
    // lends); only the ties among equal values fall differently. Searches without a clock keep
    // the generation order, and with it their node counts.
    MoveList& list = *rootMoves.list;
    const int32_t count = static_cast<int32_t>(list.size);
    Move tableMove = emptyMove;
    TableEntry entry;
    if (probeTable(board.getHashKey(), entry, 0)) {
        tableMove.from = entry.from;
        tableMove.to = entry.to;
        tableMove.promotion = entry.promotion;
    }
    // The groups go to the list's stable sort as a temporary score, which the valuing
    // overwrites for every move; exchange gains stay far inside one group's span.
    constexpr int32_t GROUP_SPAN = 1 << 20;
    for (int32_t i = 0; i < count; ++i) {
        Move& move = list.moves[i];
        const bool exchangeValued =
            board.squarePieces[move.to] != EMPTY || board.isEnPassantCapture(move);
        const int32_t gain = exchangeValued ? evaluator.evaluateExchange(board, move) : 0;
        UndoRecord undo;
        NodeInfo childInfo;
        bool check = false;
        if (makeLegalMove(board, move, undo, childInfo)) {
            check = childInfo.inCheck;
            board.unmakeMove(undo);
        }
        if (sameMove(move, tableMove)) {
            move.score = 3 * GROUP_SPAN;
        } else if (check || move.promotion != EMPTY || (exchangeValued && gain >= 0)) {
            move.score = 2 * GROUP_SPAN + gain;
        } else {
            move.score = gain < 0 ? 0 : GROUP_SPAN;
        }
    }
    rootMoves.sortByScore();
}

bool SimplePVSearch::iterationEndsSearch(int32_t k, int32_t score, const Move& bestMove,
                                         IterationHistory& record) {
    // A depth limit or a search that only "stop" ends runs every iteration.
    if (infinite.load(std::memory_order_acquire) || fixedDepth.load(std::memory_order_relaxed)) {
        return false;
    }

    // A mate found is not improved by searching deeper, nor a draw score that has held for
    // 25 iterations.
    if (isMateScore(score)) return true;
    int32_t equal = 0;
    for (int32_t j = k - 1; j >= 1 && record.scores[j] == score; --j) equal++;
    if (equal > 24 && score == 0) return true;

    // The easy move stays easy only while every iteration keeps it best.
    if (k > 1 && (bestMove.from != record.easyFrom || bestMove.to != record.easyTo)) {
        record.easyFrom = NO_SQUARE;
        record.easyTo = NO_SQUARE;
    }
    // A single legal move needs no more than a few iterations for its score; the time rules
    // below start only once there are enough iterations to judge by.
    if (k > 5 && rootMoves.list->size == 1) return true;
    if (k <= 5) return false;

    // An easy move that still takes 85% of the nodes is played once half the budget is spent.
    if (k >= 8 && record.easyFrom != NO_SQUARE && bestMove.from == record.easyFrom &&
        bestMove.to == record.easyTo && rootNodeCounts[0] >= percentOf(nodes, 85)) {
        if (record.elapsedMs[k] > timeBudgetMs / 2) return true;
    }
    // The next iteration would not finish within the budget.
    return predictionStopsSearch(record.elapsedMs[k - 2], record.elapsedMs[k - 1],
                                 record.elapsedMs[k], timeBudgetMs);
}

void SimplePVSearch::writeBestMove(const Board& board, const Move& bestMove,
                                   const Move& ponderMove) {
    if (!outputEnabled) return;
    if (bestMove.from == NO_SQUARE) {
        writeLine("bestmove (none)");
        return;
    }
    std::string line = "bestmove " + moveToString(bestMove);
    if (ponderMove.from != NO_SQUARE && isLegalReply(board, bestMove, ponderMove)) {
        line += " ponder " + moveToString(ponderMove);
    }
    writeLine(line);
}

int32_t SimplePVSearch::iterativeDeepening(Board& board) {
    const Color side = board.sideToMove;
    rootInCheck = board.isSquareAttacked(side, board.kingSquare[side]);
    aspirationDelta = 0;
    int32_t alpha = -MAX_SCORE;
    int32_t beta = MAX_SCORE;
    Move bestMove = emptyMove;
    Move ponderMove = emptyMove;
    PrincipalVariation currentPv;
    currentPv.clear();
    IterationHistory record = {};
    record.easyFrom = NO_SQUARE;
    record.easyTo = NO_SQUARE;

    // Step 1: the legal root moves, each valued by a quiescence search after it, best first.
    buildRootMoves(board);
    MoveList& list = *rootMoves.list;

    // The last line reports the line played, with the depth, selective depth and window it was
    // found with, not those of an iteration cut short after it.
    ReportedLine played{currentPv, 0, 0, 0, alpha, beta};
    auto play = [&](const ReportedLine& line) {
        played = line;
        bestMove = line.pv.moves[0];
        ponderMove = line.pv.length >= 2 ? line.pv.moves[1] : emptyMove;
    };
    currentIteration = 0;
    if (list.size > 0) {
        preorderRootMoves(board);

        // Step 2: a move that the quiescence values 500 above any other is an easy move: while
        // it stays best and takes most of the nodes, the search ends early.
        if (list.size >= 2 && list.moves[0].score > list.moves[1].score + 500) {
            record.easyFrom = list.moves[0].from;
            record.easyTo = list.moves[0].to;
        }

        // Step 3: the iterations. The iteration histories hold iterations 1..98, so deeper
        // limits are clamped. The limit is read before each iteration: a ponderhit may set it.
        for (int32_t k = 1;; ++k) {
            currentIteration = k;
            const int32_t limit = maxDepth;
            if (k > limit || k > MAX_ITERATIONS) break;
            currentPv.clear();
            selDepth = 0;

            // Step 3a: from the sixth iteration on, a window around the last score whose width
            // follows how much the scores have moved; mate scores get the full window.
            if (k > 5 && isMateScore(record.scores[k - 1])) {
                aspirationDelta = 0;
                alpha = -MAX_SCORE;
                beta = MAX_SCORE;
            } else if (k > 5) {
                const int32_t last = record.scores[k - 1];
                aspirationDelta =
                    aspirationHalfWidth(last, record.scores[k - 2], record.scores[k - 3]);
                alpha = last - aspirationDelta > -MAX_SCORE ? last - aspirationDelta : -MAX_SCORE;
                beta = last + aspirationDelta < MAX_SCORE ? last + aspirationDelta : MAX_SCORE;
            }

            // Step 3b: the root search, which widens the window itself until the score is
            // inside it.
            previousBest = bestMove;
            const int32_t score = searchRoot(board, rootInCheck, alpha, beta, k, 0, currentPv);
            record.elapsedMs[k] = clockElapsedMs();

            // A stopped iteration is only a partial tree; the first one is all there is. Of a
            // later one, the line shown last is played when it proves its move better than the
            // move in hand: its search ended, with an exact score or a fail high, and either
            // the move in hand was searched to its end in the same pass (and scored no more) or
            // that line's score is above the move in hand's.
            if (shouldStop() && k > 1) {
                if (proven.pv.length > 0 && (previousBestSearched || proven.score > played.score)) {
                    play(proven);
                }
                break;
            }

            if (currentPv.length > 0) {
                play(ReportedLine{currentPv, currentPv.moves[0].score, k, selDepth, alpha, beta});
            }
            record.scores[k] = score;

            // Step 3c: the time control decides whether another iteration is worth starting.
            if (iterationEndsSearch(k, score, bestMove, record)) break;
        }

        if (bestMove.from == NO_SQUARE) {
            bestMove = list.moves[0];
            ponderMove = emptyMove;
            played.score = bestMove.score;
        }
    }

    // Step 4: the last line, then "bestmove". Infinite analysis and pondering answer only when
    // told to, however the search ended.
    printInfo(played.pv, played.score, currentTimeMs() - startTimeMs, tableFillOf(controller),
              played.depth, played.selDepth, played.alpha, played.beta);
    if (controller != nullptr) controller->waitForRelease();
    writeBestMove(board, bestMove, ponderMove);
    return bestMove.from == NO_SQUARE ? 0 : played.score;
}
