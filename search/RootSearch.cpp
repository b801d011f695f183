// The top of the tree: one pass (or several, after a fail low) over the root moves per
// iteration, with the aspiration window widened in place, and the "info" lines that report it.
#include <cassert>
#include <string>

#include "core/Output.h"
#include "core/Squares.h"
#include "search/NodeRules.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"

namespace {

// delta << count, formed in 64 bits. Each widening at least doubles the step, so the bound
// reaches the score limit long before the count nears 32; the clamp only keeps the shift
// defined whatever the inputs.
int64_t wideningStep(int32_t delta, int32_t count) {
    const int64_t base = delta > 0 ? delta : 0;
    return base << (count < 32 ? count : 32);
}

// The score a fail high reports. A mate score beyond a beta that is no mate score is the
// distance of whichever mating line refuted the window first, often a slow one pieced together
// from table entries, not the mate the position has: the line says what was proved, that the
// score is at least beta, until a window in the mate range measures the mate itself.
// The table's stand-in for a mate of unknown length is no measure either: it is shown the same
// way, never as centipawns.
int32_t failHighReport(int32_t score, int32_t beta) {
    return isMateLike(score) && !isMateScore(beta) ? beta : score;
}

}  // namespace

std::string moveToString(const Move& move) {
    if (move.from < 0 || move.from > 63 || move.to < 0 || move.to > 63) return std::string();
    std::string text = squareNames[move.from];
    text += squareNames[move.to];
    if (move.promotion >= 0 && move.promotion < EMPTY) {
        text += pieceLetters[6 + typeOfPiece[move.promotion]];
    }
    return text;
}

int32_t SimplePVSearch::searchRoot(Board& board, bool& inCheck, int32_t& alpha, int32_t& beta,
                                   int32_t depth, int32_t ply, PrincipalVariation& pv) {
    PrincipalVariation childPv;
    childPv.clear();
    int32_t a = alpha;
    int32_t b = beta;
    const bool rootCheck = inCheck;
    int32_t failHighCount = 0;
    int32_t failLowCount = 0;
    // The driver runs no iteration without root moves (mate and stalemate are answered before
    // any); an empty list would fail low for ever.
    MoveList& list = *rootMoves.list;
    assert(list.size > 0);

    for (;;) {
        // Step 1: the order of the pass: by score, which only the moves that raised alpha keep
        // (the best first), the others by the nodes their subtrees have taken so far, the
        // likeliest alternatives first.
        rootMoves.sortByValuesThenScore(rootNodeCounts);
        list.cursor = 0;
        int32_t score = -MAX_SCORE;
        int32_t moveIndex = 0;
        int32_t quietCount = 0;
        // What a stop may keep of this pass (see the driver): only this pass's own results.
        proven.pv.length = 0;
        previousBestSearched = false;

        while (list.cursor < list.size) {
            const uint64_t slot = list.cursor;
            list.cursor++;
            Move& move = list.moves[slot];
            moveIndex++;
            if (move.type == TYPE_QUIET) quietCount++;

            if (outputEnabled && currentTimeMs() > startTimeMs + 1500) {
                writeLine("info currmove " + moveToString(move) + " currmovenumber " +
                          std::to_string(moveIndex));
            }
            const bool firstMove = moveIndex == 1;
            const bool reducible = quietCount > 2 && depth > 3;

            // Step 2: each move as in a principal-variation node: the first (and any move
            // after alpha was raised) with the full window, the others with a zero window
            // first. A fail high comes back here to search the same move again with the
            // raised beta.
            for (;;) {
                const int64_t nodesBefore = nodes;
                const Piece moved = board.squarePieces[move.from];
                UndoRecord undo;
                NodeInfo childInfo;
                // The root list holds legal moves only: the test never fails here.
                if (!makeLegalMove(board, move, undo, childInfo)) break;
                const int32_t extension = extensionFor(board, move, rootCheck);
                const int32_t newDepth = depth - 1 + extension;

                // The child line is emptied before every child search: a child that returns
                // without writing it must not leave a sibling's continuation behind.
                childPv.length = 0;
                if (firstMove || score > a) {
                    score = -searchPv(board, childInfo, -b, -a, newDepth, ply + 1, childPv);
                } else {
                    const bool reduce = extension == 0 && move.type == TYPE_QUIET &&
                                        !childInfo.inCheck &&
                                        !isPassedPawn(board, moved, move.to) && reducible;
                    const int32_t reduction = reduce ? 1 : 0;
                    score = -searchZeroWindow(board, childInfo, -a, newDepth - reduction, ply + 1,
                                              childPv, true);
                    if (score > a) {
                        childPv.length = 0;
                        score = -searchPv(board, childInfo, -b, -a, newDepth, ply + 1, childPv);
                    }
                }
                board.unmakeMove(undo);
                rootNodeCounts[slot] += nodes - nodesBefore;
                // A stopped child returns 0, which is no score: it must neither enter the line
                // nor be reported.
                if (shouldStop()) return a;
                if (sameMove(move, previousBest)) previousBestSearched = true;

                // Step 3: a fail high widens beta and searches the move again; the line and a
                // "lowerbound" score are reported first.
                // At beta 20000 no score can fail high (children stay inside the score range);
                // the bound test keeps the re-search loop finite whatever a child returns.
                if (score >= b && b < MAX_SCORE) {
                    move.score = score;
                    updatePv(pv, childPv, move);
                    keepShownLine(pv, failHighReport(score, b), depth, a, b);
                    printInfo(pv, proven.score, currentTimeMs() - startTimeMs,
                              tableFillOf(controller), depth, selDepth, a, b);
                    const int64_t raised =
                        static_cast<int64_t>(b) + wideningStep(aspirationDelta, failHighCount);
                    b = raised < MAX_SCORE ? static_cast<int32_t>(raised) : MAX_SCORE;
                    failHighCount++;
                    beta = b;
                    continue;
                }
                // Step 4: a move that raises alpha is the new best: its line is reported.
                if (score > a) {
                    move.score = score;
                    updatePv(pv, childPv, move);
                    keepShownLine(pv, score, depth, a, b);
                    printInfo(pv, score, currentTimeMs() - startTimeMs, tableFillOf(controller),
                              depth, selDepth, a, b);
                    a = score;
                } else {
                    move.score = -MAX_SCORE;
                }
                break;
            }
        }

        if (outputEnabled && currentTimeMs() > startTimeMs + 1500) {
            writeLine("info depth " + std::to_string(depth) + " seldepth " +
                      std::to_string(selDepth) + " nodes " + std::to_string(nodes));
        }

        // Step 5: a failed-low pass is searched again with a lower alpha; at -20000 there is
        // nothing left to widen, and another pass could only repeat this one.
        if (a == alpha && a > -MAX_SCORE) {
            const int64_t lowered =
                static_cast<int64_t>(a) - wideningStep(aspirationDelta, failLowCount);
            a = lowered > -MAX_SCORE ? static_cast<int32_t>(lowered) : -MAX_SCORE;
            failLowCount++;
            alpha = a;
            continue;
        }

        rootMoves.sortByValuesThenScore(rootNodeCounts);
        list.cursor = 0;
        return a;
    }
}

void SimplePVSearch::keepShownLine(const PrincipalVariation& pv, int32_t score, int32_t depth,
                                   int32_t alpha, int32_t beta) {
    proven = ReportedLine{pv, score, depth, selDepth, alpha, beta};
}

void SimplePVSearch::printInfo(const PrincipalVariation& pv, int32_t score, int64_t timeMs,
                               int32_t hashfull, int32_t depth, int32_t selDepth, int32_t alpha,
                               int32_t beta) {
    if (!outputEnabled || pv.length <= 0 || pv.moves[0].from == NO_SQUARE) return;

    std::string scoreText;
    if (isMateScore(score)) {
        // Mate in n moves is MAX_SCORE - (2n - 1) for the mating side, -(MAX_SCORE - 2n) for the
        // mated one.
        const int32_t moves = score > 0 ? (MAX_SCORE + 1 - score) / 2 : (-MAX_SCORE - score) / 2;
        scoreText = "mate " + std::to_string(moves);
    } else {
        scoreText = "cp " + std::to_string(score);
    }
    if (score >= beta) {
        scoreText += " lowerbound";
    } else if (score <= alpha) {
        scoreText += " upperbound";
    }

    const int64_t nps = nodesPerSecond(nodes, timeMs);
    const std::string depthText = std::to_string(depth);
    const std::string nodesText = std::to_string(nodes);
    const std::string timeText = std::to_string(timeMs);
    const std::string npsText = std::to_string(nps);

    writeLine("info depth " + depthText + " seldepth " + std::to_string(selDepth));

    std::string line = "info depth " + depthText + " score " + scoreText + " time " + timeText +
                       " nodes " + nodesText + " nps " + npsText + " pv";
    const int32_t length = pv.length < PV_SIZE ? pv.length : PV_SIZE;
    for (int32_t i = 0; i < length; ++i) {
        line += ' ';
        line += moveToString(pv.moves[i]);
    }
    writeLine(line);

    writeLine("info nodes " + nodesText + " time " + timeText + " nps " + npsText + " hashfull " +
              std::to_string(hashfull));
}
