// One whole search: the legal root moves, pre-ordered once by quiescence; iterations 1, 2, 3 ...
// with aspiration windows; the time control between iterations; the "bestmove" answer.
#include <cmath>
#include <cstring>
#include <string>

#include "core/Arithmetic.h"
#include "core/Clock.h"
#include "core/Output.h"
#include "core/Squares.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"

namespace {

int32_t absolute(int32_t value) { return value < 0 ? -value : value; }

// value * 80 / 100 (and similar shares) without forming the possibly overflowing product.
int64_t percentOf(int64_t value, int64_t percent) {
    return value / 100 * percent + value % 100 * percent / 100;
}

// The root list starts empty with every cursor at its start; the legal moves keep the
// generation order (the evasions in check, otherwise pawn captures, pawn pushes, knights,
// bishops, rooks, queens, king, castling), which the pre-ordering sort keeps among equal scores.
void buildRootMoves(Board& board, MoveIterator& rootMoves) {
    MoveList& list = *rootMoves.list;
    list.size = 0;
    list.cursor = 0;
    list.savedCursor = 0;
    list.stage = 0;
    board.addLegalMoves(rootMoves);
}

// Whether `move` is a legal move of the side to move (from, to and promotion all equal).
bool isLegalMove(Board& board, const Move& move) {
    MoveIterator moves;
    board.addLegalMoves(moves);
    const MoveList& list = *moves.list;
    for (uint64_t i = 0; i < list.size; ++i) {
        const Move& candidate = list.moves[i];
        if (candidate.from == move.from && candidate.to == move.to &&
            candidate.promotion == move.promotion) {
            return true;
        }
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

int64_t computeSearchDeadline(int64_t nowMicros, int64_t budgetMs) {
    const int64_t usable = saturatingAdd(budgetMs, -10);
    return saturatingAdd(nowMicros, saturatingMultiply(usable, 1000));
}

int32_t aspirationHalfWidth(int32_t lastScore, int32_t previousScore, int32_t earlierScore) {
    const int32_t d =
        absolute(lastScore - previousScore) + absolute(previousScore - earlierScore) / 2;
    return d < 16 ? 23 : d + 7;
}

bool predictionStopsSearch(int64_t earlierMs, int64_t previousMs, int64_t lastMs,
                           int64_t budgetMs) {
    if (previousMs == 0 || lastMs == 0) return false;
    const double earlier = static_cast<double>(earlierMs);
    const double previous = static_cast<double>(previousMs);
    const double last = static_cast<double>(lastMs);
    const double budget = static_cast<double>(budgetMs);
    const double x = 0.3 * earlier / previous + 0.7 * previous / last;
    const double predicted = last * std::exp((last / budget) * std::exp(x));
    // 2^63 is exactly representable; anything at or above it (or not a number) cannot be held.
    if (!std::isfinite(predicted) || !(predicted < 9223372036854775808.0) ||
        !(predicted >= -9223372036854775808.0)) {
        return false;
    }
    const int64_t predictedMs = static_cast<int64_t>(predicted);
    return budgetMs < predictedMs && lastMs > percentOf(budgetMs, 80);
}

void SimplePVSearch::search(Board& board) {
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

    // The budget runs from the moment the go line was read, so that waiting for the table
    // (or for the thread to start) is spent from it and not on top of it.
    const int64_t nowMicros = monotonicMicros();
    const int64_t origin = originMicros >= 0 && originMicros <= nowMicros ? originMicros : nowMicros;
    startTimeMs = origin / 1000;
    clockStartMs = startTimeMs;
    deadline = computeSearchDeadline(origin, timeBudgetMs);
    lastScore = iterativeDeepening(copy);
    elapsedMs = currentTimeMs() - startTimeMs;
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
    PrincipalVariation completedPv;
    currentPv.clear();
    completedPv.clear();
    Square easyFrom = NO_SQUARE;
    Square easyTo = NO_SQUARE;
    int64_t iterationTimes[MAX_ITERATIONS + 1] = {};
    int32_t iterationScores[MAX_ITERATIONS + 1] = {};

    MoveList& list = *rootMoves.list;
    buildRootMoves(board, rootMoves);

    int32_t lastStarted = 0;
    if (list.size > 0) {
        for (uint64_t i = 0; i < list.size; ++i) {
            Move& move = list.moves[i];
            const bool capture = board.squarePieces[move.to] != EMPTY;
            const bool exchangeValued = capture || board.isEnPassantCapture(move);
            const int32_t exchange = exchangeValued ? evaluator.evaluateExchange(board, move) : 0;

            UndoRecord undo;
            board.makeMove(move, undo);
            const Color toMove = board.sideToMove;
            NodeInfo childInfo{board.isSquareAttacked(toMove, board.kingSquare[toMove]), move};
            PrincipalVariation scratch;
            scratch.length = 0;
            move.score =
                -searchQuiescence(board, childInfo, -MAX_SCORE, MAX_SCORE, 0, 0, scratch, true);
            if (move.type == TYPE_UNSCORED) {
                move.type = exchangeValued ? (exchange < 0 ? TYPE_BAD_CAPTURE : TYPE_GOOD_CAPTURE)
                                           : TYPE_QUIET;
            }
            board.unmakeMove(undo);
        }
        rootMoves.sortByScore();

        if (list.size >= 2 && list.moves[0].score > list.moves[1].score + 500) {
            easyFrom = list.moves[0].from;
            easyTo = list.moves[0].to;
        }

        // The iteration histories hold iterations 1..98, so deeper limits are clamped.
        const int32_t lastIteration = maxDepth < MAX_ITERATIONS ? maxDepth : MAX_ITERATIONS;
        for (int32_t k = 1; k <= lastIteration; ++k) {
            lastStarted = k;
            currentPv.clear();
            selDepth = 0;

            if (k > 5 && iterationScores[k - 1] >= -1999 && iterationScores[k - 1] <= 1999) {
                const int32_t last = iterationScores[k - 1];
                aspirationDelta =
                    aspirationHalfWidth(last, iterationScores[k - 2], iterationScores[k - 3]);
                alpha = last - aspirationDelta > -MAX_SCORE ? last - aspirationDelta : -MAX_SCORE;
                beta = last + aspirationDelta < MAX_SCORE ? last + aspirationDelta : MAX_SCORE;
            }

            const int32_t score = searchRoot(board, rootInCheck, alpha, beta, k, 0, currentPv);
            iterationTimes[k] = clockElapsedMs();

            // A stopped iteration is only a partial tree; the first one is all there is.
            if (shouldStop() && k > 1) break;

            if (currentPv.length > 0) {
                bestMove = currentPv.moves[0];
                ponderMove = currentPv.length >= 2 ? currentPv.moves[1] : emptyMove;
                completedPv = currentPv;
            }
            iterationScores[k] = score;

            int32_t equal = 0;
            for (int32_t j = k - 1; j >= 1 && iterationScores[j] == score; --j) equal++;

            if (fixedDepth || infinite.load(std::memory_order_acquire)) continue;

            if (absolute(score) > MATE_BOUND) break;
            if (equal > 24 && score == 0) break;
            if (k > 1 && (bestMove.from != easyFrom || bestMove.to != easyTo)) {
                easyFrom = NO_SQUARE;
                easyTo = NO_SQUARE;
            }
            if (k > 5 && list.size == 1) break;
            if (k <= 5) continue;

            if (k >= 8 && easyFrom != NO_SQUARE && bestMove.from == easyFrom &&
                bestMove.to == easyTo && rootNodeCounts[0] >= percentOf(nodes, 85)) {
                if (iterationTimes[k] > timeBudgetMs / 2) break;
            }
            if (predictionStopsSearch(iterationTimes[k - 2], iterationTimes[k - 1],
                                      iterationTimes[k], timeBudgetMs)) {
                break;
            }
        }

        if (bestMove.from == NO_SQUARE) {
            bestMove = list.moves[0];
            ponderMove = emptyMove;
        }
    }

    printInfo(completedPv, bestMove.score, currentTimeMs() - startTimeMs, tableFillOf(controller),
              lastStarted, selDepth, alpha, beta);
    // Infinite analysis and pondering answer only when told to, however the search ended.
    if (controller != nullptr) controller->waitForRelease();

    if (outputEnabled) {
        if (bestMove.from == NO_SQUARE) {
            writeLine("bestmove (none)");
        } else {
            std::string line = "bestmove " + moveToString(bestMove);
            if (ponderMove.from != NO_SQUARE && isLegalReply(board, bestMove, ponderMove)) {
                line += " ponder " + moveToString(ponderMove);
            }
            writeLine(line);
        }
    }
    return bestMove.from == NO_SQUARE ? 0 : bestMove.score;
}
