// Whole searches driven directly on a search object: mates, draws, positions without moves,
// depth 0, the time-control stops, the stop flag, the aspiration widening at the root, the
// grammar of every "info" line and the legality of every reported move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Clock.h"
#include "core/Output.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/EngineTables.h"
#include "support/TestPositions.h"

namespace {

SearchController* controller() {
    ensureTables();
    return SearchController::getInstance();
}

Board boardFromMoves(const std::string& moves) {
    ensureTables();
    Board board;
    std::string reason;
    EXPECT_TRUE(board.setFromMoves(moves, &reason)) << moves << ": " << reason;
    return board;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// What one search printed, with the parts the tests look at picked out.
struct SearchRun {
    std::vector<std::string> lines;
    int32_t score = 0;
    int64_t nodes = 0;
    std::string bestMove;         // the word after "bestmove", "(none)" included
    std::string ponder;           // empty when the line has no ponder part
    int32_t aspirationDelta = 0;  // the search's window half-width at its end

    // The last "info depth D score ..." line, empty when there is none.
    std::string lastScoreLine() const {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->find(" score ") != std::string::npos) return *it;
        }
        return std::string();
    }
    // Words of the last score line after "pv".
    std::vector<std::string> lastPv() const {
        const std::vector<std::string> words = wordsOf(lastScoreLine());
        std::vector<std::string> pv;
        bool inPv = false;
        for (const std::string& word : words) {
            if (inPv) pv.push_back(word);
            if (word == "pv") inPv = true;
        }
        return pv;
    }
    // "mate 3", "cp 0", "cp 12 lowerbound" ...: the words between "score" and "time".
    std::string lastScoreText() const {
        const std::string line = lastScoreLine();
        const size_t start = line.find(" score ");
        const size_t end = line.find(" time ");
        if (start == std::string::npos || end == std::string::npos) return std::string();
        return line.substr(start + 7, end - start - 7);
    }
    int32_t lastDepth() const {
        const std::vector<std::string> words = wordsOf(lastScoreLine());
        return words.size() > 2 ? std::stoi(words[2]) : -1;
    }
};

struct Limits {
    int32_t depth = 4;
    bool timed = false;
    int64_t budgetMs = 0;
    bool clearTable = false;
    std::function<void(const std::string&)> onLine;  // sees each line as it is written
};

SearchRun runSearch(const Board& board, const Limits& limits) {
    SearchController* c = controller();
    if (limits.clearTable) {
        // As at the start of a real search: the fill estimate counts the stores of this one.
        c->clearTable();
        c->table->storeCount = 0;
    }
    auto search = std::make_unique<SimplePVSearch>();
    search->controller = c;
    search->maxDepth = limits.depth;
    search->fixedDepth = !limits.timed;
    search->infinite = false;
    search->timeBudgetMs = limits.budgetMs;

    SearchRun run;
    setOutputCapture([&](const std::string& line) {
        run.lines.push_back(line);
        if (limits.onLine) limits.onLine(line);
    });
    Board copy(board);
    search->search(copy);
    setOutputCapture(nullptr);
    c->stopRequested = false;

    run.score = search->getLastScore();
    run.nodes = search->nodes;
    run.aspirationDelta = search->aspirationDelta;
    EXPECT_EQ(copy.getHashKey(), board.getHashKey()) << "the search must not change its board";
    if (!run.lines.empty()) {
        const std::vector<std::string> words = wordsOf(run.lines.back());
        if (words.size() >= 2 && words[0] == "bestmove") run.bestMove = words[1];
        if (words.size() >= 4 && words[2] == "ponder") run.ponder = words[3];
    }
    return run;
}

SearchRun runFixedDepth(const Board& board, int32_t depth) {
    Limits limits;
    limits.depth = depth;
    return runSearch(board, limits);
}

SearchRun runTimed(const Board& board, int64_t budgetMs) {
    Limits limits;
    limits.depth = 80;
    limits.timed = true;
    limits.budgetMs = budgetMs;
    return runSearch(board, limits);
}

// ---------------------------------------------------------------------------------------------
// Mates: the score line, the key move and the returned score.

struct MateCase {
    const char* name;
    const char* fen;
    int32_t depth;
    const char* scoreText;
    std::set<std::string> keys;  // every move that mates (or defends) as fast as possible
    int32_t score;
};

TEST(SearchMates, ScoreMateAndKeyMove) {
    const MateCase cases[] = {
        {"back rank, white", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, "mate 1", {"a1a8"}, 19999},
        {"back rank, black", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 3, "mate 1", {"a8a1"}, 19999},
        {"knight check, bishop mate",
         "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
         4,
         "mate 2",
         {"d5f6"},
         19997},
        {"queen and rooks through the back rank",
         "1rr3k1/5ppp/8/8/4Q3/8/4RPPP/4R1K1 w - - 0 1",
         5,
         "mate 3",
         {"e4e8"},
         19995},
        {"mated whatever white plays",
         "8/8/8/8/8/p2q4/P1k4P/K7 w - - 0 1",
         3,
         "mate -1",
         {"h2h3", "h2h4"},
         -19998},
    };
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchRun run = runFixedDepth(boardFromFen(c.fen), c.depth);
        EXPECT_EQ(run.lastScoreText(), c.scoreText);
        EXPECT_EQ(run.lastDepth(), c.depth);
        EXPECT_EQ(c.keys.count(run.bestMove), 1u) << "bestmove " << run.bestMove;
        EXPECT_EQ(run.score, c.score);
        const std::vector<std::string> pv = run.lastPv();
        ASSERT_FALSE(pv.empty());
        EXPECT_EQ(pv[0], run.bestMove);
    }
}

// King and queen against king mate in at most ten moves from anywhere. Deep searches of it
// meet mating lines pieced together from table entries of earlier visits, far slower than the
// mate: they must neither pass for the position's mate in a fail-high line nor leave the mate
// range as plain scores. Once the mate is found, the next iteration searches it with the full
// window (half-width 0).
TEST(SearchMates, KingAndQueenShowNoMateLongerThanTen) {
    struct Case {
        const char* fen;
        int32_t depth;
    };
    const Case cases[] = {
        {"k7/8/8/8/8/8/8/6QK w - - 0 1", 23},
        {"8/2k5/8/8/8/5Q2/8/6K1 w - - 0 1", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Limits limits;
        limits.depth = c.depth;
        limits.clearTable = true;
        const SearchRun run = runSearch(boardFromFen(c.fen), limits);
        for (const std::string& line : run.lines) {
            const std::vector<std::string> words = wordsOf(line);
            const auto score = std::find(words.begin(), words.end(), "score");
            if (score == words.end() || score + 2 >= words.end()) continue;
            if (score[1] == "mate") {
                const int32_t moves = std::stoi(score[2]);
                EXPECT_TRUE(moves >= 1 && moves <= 10) << line;
            } else {
                EXPECT_LT(std::stoi(score[2]), 19000) << line;
            }
        }
        const std::string last = run.lastScoreText();
        ASSERT_EQ(last.rfind("mate ", 0), 0u) << last;
        EXPECT_LE(std::stoi(last.substr(5)), 10);
        EXPECT_EQ(run.aspirationDelta, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Promotions: a queen promotion that the table holds for a node does not hide the
// underpromotions there. Black's one move lets g7g8n mate; g7g8q (like the rook and the bishop)
// stalemates, and looks best to the shallow searches, which keep it as the node's table move.

TEST(SearchPromotions, QueenPromotionTableMoveLeavesTheKnightPromotion) {
    const Board root = boardFromFen("rb6/p1p3Pp/P1P1pK1k/7p/4P2P/8/8/8 b - - 0 1");
    const Board promoting = boardFromFen("rb6/p1p3Pp/P1P2K1k/4p2p/4P2P/8/8/8 w - - 0 1");
    SearchController* c = controller();
    c->clearTable();
    c->table->storeCount = 0;
    // Bound 0 permits no cut-off: the entry gives only the move to try first.
    Move queen = Move{54, 62, WHITE_QUEEN, 0, TYPE_HASH};
    c->storeTableEntry(promoting.getHashKey(), 0, 0, 1, 0, queen);

    const SearchRun run = runFixedDepth(root, 3);
    EXPECT_EQ(run.lastScoreText(), "mate -1");
    EXPECT_EQ(run.lastPv(), (std::vector<std::string>{"e6e5", "g7g8n"}));
}

// A search object without a controller (as tests of single node searches build it) searches
// without a table, every node search alike.
TEST(SearchWithoutController, FindsTheMateWithoutATable) {
    auto search = std::make_unique<SimplePVSearch>();
    search->maxDepth = 5;
    search->fixedDepth = true;
    ASSERT_EQ(search->controller, nullptr);
    std::vector<std::string> lines;
    setOutputCapture([&](const std::string& line) { lines.push_back(line); });
    Board board = boardFromFen("1rr3k1/5ppp/8/8/4Q3/8/4RPPP/4R1K1 w - - 0 1");
    search->search(board);
    setOutputCapture(nullptr);
    EXPECT_EQ(search->getLastScore(), 19995);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove e4e8 ponder c8e8");
}

// ---------------------------------------------------------------------------------------------
// Draws the side to move must find to save itself.

TEST(SearchDraws, PerpetualCheckAndStalemateDefenceScoreZero) {
    struct Case {
        const char* name;
        const char* fen;
        int32_t depth;
        std::set<std::string> keys;
    };
    const Case cases[] = {
        // Black queens and rooks win unless White checks forever: Qh5+ Kg8 Qe8+ Kh7 ...
        {"perpetual check", "4Q3/6pk/8/8/8/7K/1r6/q7 w - - 0 1", 5, {"e8h5"}},
        // Black's king has no move: the queen gives itself up with check (Qg3+ Kxg3 stalemate).
        {"desperado queen",
         "7k/5Q2/8/8/PPPP4/8/7K/4q3 b - - 0 1",
         5,
         {"e1g3", "e1g1", "e1h4", "e1e5", "e1f2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchRun run = runFixedDepth(boardFromFen(c.fen), c.depth);
        EXPECT_EQ(run.lastScoreText(), "cp 0");
        EXPECT_EQ(run.score, 0);
        EXPECT_EQ(c.keys.count(run.bestMove), 1u) << "bestmove " << run.bestMove;
    }
}

// ---------------------------------------------------------------------------------------------
// Roots without a legal move answer "bestmove (none)" and nothing else, in every mode.

TEST(SearchNoLegalMove, BestmoveNoneInEveryMode) {
    const char* fens[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // checkmated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                 // stalemated
    };
    struct Mode {
        const char* name;
        int32_t depth;
        bool timed;
        int64_t budgetMs;
    };
    const Mode modes[] = {
        {"depth 3", 3, false, 0},
        {"depth 0", 0, false, 0},
        {"timed", 80, true, 1000},
        {"timed, no time left", 80, true, 0},
    };
    for (const char* fen : fens) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(fen) + " / " + mode.name);
            Limits limits;
            limits.depth = mode.depth;
            limits.timed = mode.timed;
            limits.budgetMs = mode.budgetMs;
            const SearchRun run = runSearch(boardFromFen(fen), limits);
            EXPECT_EQ(run.lines, std::vector<std::string>{"bestmove (none)"});
            EXPECT_EQ(run.score, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Depth 0 (and below): no iteration, no "info" line, the best move of the pre-ordering alone.

TEST(SearchDepthZero, PreorderingAnswersWithoutInfoOrPonder) {
    struct Case {
        const char* fen;
        int32_t depth;
        const char* line;
    };
    const Case cases[] = {
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 0, "bestmove e4d5"},
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", -7, "bestmove e4d5"},
        {"4k3/8/8/8/8/8/1r6/K7 w - - 0 1", 0, "bestmove a1b2"},     // the one legal move
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, "bestmove a1a8"},  // mates at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        const SearchRun run = runFixedDepth(boardFromFen(c.fen), c.depth);
        EXPECT_EQ(run.lines, std::vector<std::string>{c.line});
    }
}

// ---------------------------------------------------------------------------------------------
// Depth limits above the iteration histories are clamped; a dead draw keeps every iteration
// cheap, so all 98 of them run.

TEST(SearchDepthLimit, DeepLimitsStopAtTheLastRecordedIteration) {
    const Board board = boardFromFen("8/8/4k3/8/8/3NK3/8/8 w - - 0 1");
    for (const int32_t depth : {98, 99, 1000, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(depth);
        const SearchRun run = runFixedDepth(board, depth);
        EXPECT_EQ(run.lastDepth(), 98);
        EXPECT_EQ(run.lastScoreText(), "cp 0");
    }
}

// ---------------------------------------------------------------------------------------------
// Timed searches: the rules that end them between iterations.

TEST(SearchTimedSearch, StopsBetweenIterations) {
    struct Case {
        const char* name;
        const char* fen;
        int64_t budgetMs;
        int32_t lastDepth;
    };
    const Case cases[] = {
        // A mate score ends the search after the iteration that found it.
        {"mate found", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 60000, 1},
        {"mate found, huge budget", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
         std::numeric_limits<int64_t>::max(), 1},
        {"mate found, negative budget", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
         std::numeric_limits<int64_t>::min(), 1},
        // One legal move (Kxb2, then a bare-king draw): at most six iterations.
        {"single legal move", "4k3/8/8/8/8/8/1r6/K7 w - - 0 1", 60000, 6},
        // Every iteration scores 0: the 26th is the last.
        {"dead draw", "8/8/4k3/8/8/3NK3/8/8 w - - 0 1", 60000, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchRun run = runTimed(boardFromFen(c.fen), c.budgetMs);
        EXPECT_EQ(run.lastDepth(), c.lastDepth);
        EXPECT_NE(run.bestMove, "");
        EXPECT_NE(run.bestMove, "(none)");
    }
}

TEST(SearchTimedSearch, SpentBudgetStillAnswersWithALegalMove) {
    // Kiwipete's root moves take a quarter of a million nodes to order: a search that did not
    // stay stopped would run each of them on to the next clock read.
    for (const char* fen : {startPositionFen.c_str(), KIWIPETE_FEN}) {
        const Board board = boardFromFen(fen);
        for (const int64_t budget : {INT64_C(0), INT64_C(10), INT64_C(-1000)}) {
            SCOPED_TRACE(testing::Message() << fen << ", budget " << budget);
            const SearchRun run = runTimed(board, budget);
            Board after(board);
            EXPECT_TRUE(after.playMoveText(run.bestMove)) << run.bestMove;
            // The search ends at the first clock read past its short floor (1 ms): a few
            // thousand nodes at most.
            EXPECT_LT(run.nodes, 3 * 4096);
        }
    }
}

// A deadline already past when the search begins (set here after the search's own set-up, which
// would give it a short floor): the first clock read ends the ordering and the iterations alike.
// A budget under a second reads the clock every 256 nodes, a larger one every 4096. Kiwipete's
// first root move takes more than 256 nodes to value: then the answer is the first move of the
// order for short time (the table move, then the captures that do not lose material).
TEST(SearchTimedSearch, PastDeadlineStopsEverythingAtTheFirstClockRead) {
    struct Case {
        int64_t budgetMs;
        int64_t firstRead;
        bool someMoveValued;
    };
    for (const Case& t : {Case{0, 256, false}, Case{999, 256, false}, Case{5000, 4096, true}}) {
        SCOPED_TRACE(t.budgetMs);
        SearchController* c = controller();
        c->clearTable();
        auto search = std::make_unique<SimplePVSearch>();
        search->controller = c;
        search->fixedDepth = false;
        search->infinite = false;
        search->timeBudgetMs = t.budgetMs;
        search->clockCheckMask = clockCheckMaskFor(t.budgetMs);
        search->startTimeMs = monotonicMillis();
        search->clockStartMs = search->startTimeMs;
        search->deadline = monotonicMicros() - 1000 * 1000;
        search->nodes = 0;
        search->deadlinePassed = false;

        std::vector<std::string> lines;
        setOutputCapture([&](const std::string& line) { lines.push_back(line); });
        Board board = boardFromFen(KIWIPETE_FEN);
        search->iterativeDeepening(board);
        setOutputCapture(nullptr);

        EXPECT_GE(search->nodes, t.firstRead);
        EXPECT_LE(search->nodes, t.firstRead + 64);
        ASSERT_FALSE(lines.empty());
        const std::vector<std::string> words = wordsOf(lines.back());
        ASSERT_EQ(words.size() >= 2 ? words[0] : "", "bestmove") << lines.back();
        Board after = boardFromFen(KIWIPETE_FEN);
        EXPECT_TRUE(after.playMoveText(words[1])) << words[1];
        // No root move was searched to the end: the answer is one that the ordering valued in
        // full, when it valued any.
        const MoveList& list = *search->rootMoves.list;
        bool found = false;
        for (uint64_t i = 0; i < list.size; ++i) {
            if (moveToString(list.moves[i]) != words[1]) continue;
            found = true;
            if (t.someMoveValued) {
                EXPECT_NE(list.moves[i].score, UNVALUED_ROOT_SCORE) << words[1];
            } else {
                EXPECT_EQ(i, 0u) << words[1];
            }
        }
        EXPECT_TRUE(found) << words[1];
    }
}

// ---------------------------------------------------------------------------------------------
// The root ordering cut short by the deadline.

namespace {

// A check, a promotion or a capture that does not lose material: the moves that a timed search
// values first (after the table move).
bool isForcingMove(SimplePVSearch& search, const Board& board, const Move& move) {
    if (move.promotion != EMPTY) return true;
    if (board.squarePieces[move.to] != EMPTY || board.isEnPassantCapture(move)) {
        if (search.evaluator.evaluateExchange(board, move) >= 0) return true;
    }
    Board after(board);
    UndoRecord undo;
    after.makeMove(move, undo);
    return after.isSquareAttacked(after.sideToMove, after.kingSquare[after.sideToMove]);
}

}  // namespace

// Without a table every root move's value is its own quiescence search, whatever the order the
// moves are valued in. A deadline seen halfway through the ordering: the moves valued by then
// keep their full values and all rank above the rest, and the forcing moves come first.
TEST(SearchPreordering, CutShortValuesNeverOutrankFullOnes) {
    const char* const fens[] = {
        KIWIPETE_FEN,
        // Kiwipete without white's queen: every full value is negative, below the 0 that a
        // stopped quiescence search returns.
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N4p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board board = boardFromFen(fen);
        auto full = std::make_unique<SimplePVSearch>();
        full->fixedDepth = true;
        full->buildRootMoves(board);
        full->preorderRootMoves(board);
        const MoveList& fullList = *full->rootMoves.list;
        const int64_t fullNodes = full->nodes;
        ASSERT_GT(fullNodes, 64);

        auto timed = std::make_unique<SimplePVSearch>();
        timed->fixedDepth = false;
        timed->infinite = false;
        timed->deadline = monotonicMicros() - 1000 * 1000;
        const int64_t cut = fullNodes / 2 < 4096 ? fullNodes / 2 : 4096;
        timed->nodes = 4096 - cut;
        timed->buildRootMoves(board);
        timed->preorderRootMoves(board);
        const MoveList& list = *timed->rootMoves.list;
        ASSERT_EQ(list.size, fullList.size);
        EXPECT_TRUE(timed->deadlinePassed);

        uint64_t valued = 0;
        bool quietValued = false;
        for (uint64_t i = 0; i < list.size; ++i) {
            const Move& move = list.moves[i];
            const std::string text = moveToString(move);
            if (move.score == UNVALUED_ROOT_SCORE) continue;
            EXPECT_EQ(valued, i) << text << " valued in full after a move cut short";
            valued++;
            for (uint64_t j = 0; j < fullList.size; ++j) {
                if (fullList.moves[j].from == move.from && fullList.moves[j].to == move.to &&
                    fullList.moves[j].promotion == move.promotion) {
                    EXPECT_EQ(move.score, fullList.moves[j].score) << text;
                }
            }
            quietValued = quietValued || !isForcingMove(*timed, board, move);
        }
        if (quietValued) {
            for (uint64_t i = valued; i < list.size; ++i) {
                EXPECT_FALSE(isForcingMove(*timed, board, list.moves[i]))
                    << moveToString(list.moves[i]) << " cut short while a quiet move was valued";
            }
        }
        EXPECT_GT(valued, 0u);
        EXPECT_LT(valued, list.size);
    }
}

// ---------------------------------------------------------------------------------------------
// The stop flag.

TEST(SearchStop, RaisedBeforeTheSearchReportsNoScoreAndStillAnswers) {
    const Board board = boardFromFen(startPositionFen);
    controller()->stopRequested = true;
    const SearchRun run = runFixedDepth(board, 10);
    // Every child was stopped: a stopped child's 0 is no score, so no line reports one, and
    // the best move of the pre-sorted root list is played.
    EXPECT_EQ(run.lastDepth(), -1);
    EXPECT_EQ(run.lastScoreText(), "");
    Board after(board);
    EXPECT_TRUE(after.playMoveText(run.bestMove)) << run.bestMove;
    EXPECT_FALSE(controller()->stopRequested);
}

// A stop that cuts an iteration short plays the line shown last when its search had ended:
// raised just after the last line of iteration 3 (the rest of iteration 3 is cut), or just after
// the first line of iteration 4, the final report is that line, with its depth, score and pv,
// and the bestmove and ponder move are its first two moves. Throwing the cut iteration away
// whole reported iteration 2 and iteration 3 instead.
TEST(SearchStop, DuringAnIterationPlaysTheLineShownLast) {
    const Board board =
        boardFromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    auto scoreAndPv = [](const std::string& line) {
        const std::vector<std::string> words = wordsOf(line);
        std::vector<std::string> kept;
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "time" || words[i] == "nodes" || words[i] == "nps") {
                ++i;  // skip the value that changes
                continue;
            }
            kept.push_back(words[i]);
        }
        return kept;
    };
    // The last line of iteration 3, from a search that ends there (the same tree, the table
    // cleared for both).
    Limits three;
    three.depth = 3;
    three.clearTable = true;
    const SearchRun complete = runSearch(board, three);
    const std::string lastOfIteration3 = complete.lastScoreLine();
    ASSERT_EQ(complete.lastDepth(), 3);

    for (const bool inIteration4 : {false, true}) {
        SCOPED_TRACE(inIteration4 ? "stop after the first line of iteration 4"
                                  : "stop after the last line of iteration 3");
        Limits limits;
        limits.depth = 10;
        limits.clearTable = true;
        std::string shown;  // the score line after which the stop was raised
        bool stopNext = false;
        limits.onLine = [&](const std::string& line) {
            if (controller()->stopRequested) return;
            if (stopNext && line.rfind("info depth 4 score ", 0) == 0) {
                shown = line;
                controller()->stopRequested = true;
            }
            if (inIteration4 && line.rfind("info depth 4 seldepth ", 0) == 0) stopNext = true;
            if (!inIteration4 && line.rfind("info depth 3 score ", 0) == 0 &&
                scoreAndPv(line) == scoreAndPv(lastOfIteration3)) {
                shown = line;
                controller()->stopRequested = true;
            }
        };
        const SearchRun run = runSearch(board, limits);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(scoreAndPv(run.lastScoreLine()), scoreAndPv(shown));
        const std::vector<std::string> pv = wordsOf(shown.substr(shown.find(" pv ") + 4));
        ASSERT_FALSE(pv.empty());
        EXPECT_EQ(run.bestMove, pv[0]);
        if (pv.size() >= 2) {
            EXPECT_EQ(run.ponder, pv[1]);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The root widens an aspiration window that the score falls outside of.

TEST(SearchAspirationWindow, HalfWidthFromTheLastThreeScores) {
    struct Case {
        int32_t last, previous, earlier;
        int32_t halfWidth;
    };
    const Case cases[] = {
        {100, 30, 10, 87},             // d = 70 + 10
        {5, 5, 5, 23},                 // steady scores
        {20, 5, 5, 23},                // d = 15
        {21, 5, 5, 23},                // d = 16: 16 + 7
        {22, 5, 5, 24},                // d = 17
        {-40, 0, -30, 62},             // d = 40 + 15
        {0, 3, 0, 23},                 // d = 3 + 1
        {1999, -19990, 19990, 41986},  // earlier mate scores widen the window far
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aspirationHalfWidth(c.last, c.previous, c.earlier), c.halfWidth)
            << c.last << " " << c.previous << " " << c.earlier;
    }
}

class SearchRootWindow : public ::testing::Test {
protected:
    // A search object whose root list is built and pre-ordered for `board` (a depth-0 search).
    std::unique_ptr<SimplePVSearch> preparedSearch(const Board& board) {
        auto search = std::make_unique<SimplePVSearch>();
        search->controller = controller();
        search->fixedDepth = true;
        search->maxDepth = 0;
        setOutputCapture([](const std::string&) {});
        Board copy(board);
        search->search(copy);
        setOutputCapture(nullptr);
        return search;
    }
};

TEST_F(SearchRootWindow, FailHighRaisesBetaInGrowingSteps) {
    const Board board = boardFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    auto search = preparedSearch(board);
    search->aspirationDelta = 10;
    int32_t alpha = 0;
    int32_t beta = 10;
    PrincipalVariation pv;
    pv.clear();
    Board copy(board);
    std::vector<std::string> lines;
    setOutputCapture([&](const std::string& line) { lines.push_back(line); });
    const int32_t score = search->searchRoot(copy, search->rootInCheck, alpha, beta, 3, 0, pv);
    setOutputCapture(nullptr);

    EXPECT_EQ(score, 19999);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(beta, 20000);  // 10, 20, 40, ... 10240, then capped
    // Each fail high reports the beta it reached: a mate beyond a beta that is no mate score
    // is not measured yet. The mate itself is reported once the window reaches it.
    std::vector<std::string> lowerBounds;
    int32_t exact = 0;
    for (const std::string& line : lines) {
        const size_t at = line.find(" score ");
        const size_t end = line.find(" lowerbound ");
        if (at != std::string::npos && end != std::string::npos)
            lowerBounds.push_back(line.substr(at + 7, end - at - 7));
        if (line.find(" score mate 1 time ") != std::string::npos) exact++;
    }
    const std::vector<std::string> betas = {"cp 10",   "cp 20",   "cp 40",   "cp 80",
                                            "cp 160",  "cp 320",  "cp 640",  "cp 1280",
                                            "cp 2560", "cp 5120", "cp 10240"};
    EXPECT_EQ(lowerBounds, betas);
    EXPECT_EQ(exact, 1);
    ASSERT_GE(pv.length, 1);
    EXPECT_EQ(moveToString(pv.moves[0]), "a1a8");
    EXPECT_EQ(pv.moves[0].score, 19999);
}

TEST_F(SearchRootWindow, FailLowLowersAlphaAndSearchesAgain) {
    const Board board = boardFromFen(startPositionFen);
    auto search = preparedSearch(board);
    search->aspirationDelta = 10;
    int32_t alpha = 1500;
    int32_t beta = 1510;
    PrincipalVariation pv;
    pv.clear();
    Board copy(board);
    setOutputCapture([](const std::string&) {});
    const int32_t score = search->searchRoot(copy, search->rootInCheck, alpha, beta, 2, 0, pv);
    setOutputCapture(nullptr);

    EXPECT_EQ(beta, 1510);
    EXPECT_LT(alpha, score);
    EXPECT_LT(score, beta);
    // alpha = 1500 - 10 * (1 + 2 + 4 + ...): some number of widenings, each twice the last.
    bool matched = false;
    for (int32_t n = 1; n < 16 && !matched; ++n) {
        const int32_t expected = 1500 - 10 * ((1 << n) - 1);
        matched = alpha == (expected > -20000 ? expected : -20000);
    }
    EXPECT_TRUE(matched) << "alpha " << alpha;
    EXPECT_GE(pv.length, 1);
}

// ---------------------------------------------------------------------------------------------
// Determinism: a search from a fresh object and a cleared table repeats itself exactly.

TEST(SearchDeterminism, SameSearchSameNodesAndLines) {
    const Board boards[] = {
        boardFromFen(startPositionFen),
        boardFromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"),
    };
    auto withoutClock = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            const std::vector<std::string> words = wordsOf(line);
            std::string kept;
            for (size_t i = 0; i < words.size(); ++i) {
                if (words[i] == "time" || words[i] == "nps") {
                    ++i;
                    continue;
                }
                kept += words[i] + " ";
            }
            out.push_back(kept);
        }
        return out;
    };
    for (const Board& board : boards) {
        Limits limits;
        limits.depth = 5;
        limits.clearTable = true;
        const SearchRun first = runSearch(board, limits);
        const SearchRun second = runSearch(board, limits);
        EXPECT_GT(first.nodes, 0);
        EXPECT_EQ(first.nodes, second.nodes);
        EXPECT_EQ(withoutClock(first.lines), withoutClock(second.lines));
    }
}

// ---------------------------------------------------------------------------------------------
// Every line of a search follows the UCI grammar, and every move it names is legal where it
// is played: the pv from the root, the best move, and the ponder move after the best move.

struct Position {
    const char* name;
    const char* fen;  // nullptr: the start position followed by `moves`
    const char* moves;
    int32_t depth;
};

const Position kPositions[] = {
    {"start", START_FEN, "", 6},
    {"kiwipete", KIWIPETE_FEN, "", 5},
    {"rook endgame", POSITION3_FEN, "", 8},
    {"promotions", POSITION4_FEN, "", 6},
    {"middlegame", POSITION5_FEN, "", 6},
    {"symmetric", POSITION6_FEN, "", 4},
    {"in check", "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "", 7},
    {"double check", "4k3/8/8/4r3/8/3n4/8/4K3 w - - 0 1", "", 7},
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "", 8},
    {"en passant pin", "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 1", "", 8},
    {"pawn races", "8/6P1/8/8/8/8/1p6/K6k w - - 0 1", "", 8},
    {"underpromotion", "8/5P1k/8/8/8/8/8/K5q1 w - - 0 1", "", 7},
    {"black promotes", "8/8/8/8/8/7k/p7/2K5 b - - 0 1", "", 8},
    {"castling both", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", 6},
    {"castling black", "r3k2r/pppq1ppp/2n1bn2/4p3/4P3/2N1BN2/PPPQ1PPP/R3K2R b KQkq - 3 9", "", 6},
    {"knight endgame", "8/8/3k4/8/3N4/3K4/3P4/8 w - - 0 1", "", 8},
    {"queen vs rook", "8/8/8/3k4/8/8/3r4/KQ6 w - - 0 1", "", 7},
    {"bare kings", "8/8/3k4/8/8/3K4/8/8 w - - 0 1", "", 8},
    {"fifty moves near", "8/8/3k4/8/8/3K4/3R4/8 w - - 98 120", "", 7},
    {"perpetual", "4Q3/6pk/8/8/8/7K/1r6/q7 w - - 0 1", "", 8},
    {"mate in 3", "1rr3k1/5ppp/8/8/4Q3/8/4RPPP/4R1K1 w - - 0 1", "", 7},
    {"many queens", "k7/8/8/8/8/8/8/1QQQQQQK w - - 0 1", "", 5},
    {"repeated knights", nullptr, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", 7},
    {"repeated once", nullptr, "g1f3 g8f6 f3g1 f6g8", 7},
    {"open game repeated", nullptr, "e2e4 e7e5 g1f3 b8c6 f3g1 c6b8 g1f3 b8c6", 6},
    {"black to move repeated", nullptr, "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 g1f3", 6},
    {"sicilian", nullptr, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", 6},
    {"queens gambit", nullptr, "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8", 6},
    {"rook shuffle", "8/8/4k3/8/8/4K3/R7/r7 w - - 20 60", "", 8},
    {"stalemate trap", "7k/5Q2/8/8/PPPP4/8/7K/4q3 b - - 0 1", "", 7},
};

const std::regex kMoveText("[a-h][1-8][a-h][1-8][qrbn]?");
const std::regex kSelDepthLine("info depth (\\d+) seldepth (\\d+)");
const std::regex kScoreLine(
    "info depth (\\d+) score (cp -?\\d+|mate -?\\d+)( lowerbound| upperbound)? time \\d+ "
    "nodes \\d+ nps \\d+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+");
const std::regex kNodesLine("info nodes \\d+ time \\d+ nps \\d+ hashfull \\d+");
const std::regex kSummaryLine("info depth \\d+ seldepth \\d+ nodes \\d+");
const std::regex kCurrMoveLine("info currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber \\d+");
const std::regex kBestMoveLine(
    "bestmove ([a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?|\\(none\\))");

void PrintTo(const Position& position, std::ostream* out) { *out << position.name; }

class SearchLines : public ::testing::TestWithParam<Position> {};

TEST_P(SearchLines, GrammarAndLegalMoves) {
    const Position& p = GetParam();
    const Board root = p.fen != nullptr ? boardFromFen(p.fen) : boardFromMoves(p.moves);
    const SearchRun run = runFixedDepth(root, p.depth);

    ASSERT_FALSE(run.lines.empty());
    EXPECT_TRUE(std::regex_match(run.lines.back(), kBestMoveLine)) << run.lines.back();
    ASSERT_NE(run.bestMove, "(none)");

    int32_t scoreLines = 0;
    for (size_t i = 0; i + 1 < run.lines.size(); ++i) {
        const std::string& line = run.lines[i];
        std::smatch match;
        if (std::regex_match(line, match, kSelDepthLine)) {
            // One report: depth and seldepth, the score line of the same depth, the node line.
            ASSERT_LT(i + 2, run.lines.size() - 1) << line;
            std::smatch score;
            ASSERT_TRUE(std::regex_match(run.lines[i + 1], score, kScoreLine)) << run.lines[i + 1];
            EXPECT_EQ(score[1].str(), match[1].str());
            EXPECT_TRUE(std::regex_match(run.lines[i + 2], kNodesLine)) << run.lines[i + 2];
            EXPECT_LE(std::stoi(match[2].str()), 100);

            Board board(root);
            const std::vector<std::string> words = wordsOf(run.lines[i + 1]);
            bool inPv = false;
            for (const std::string& word : words) {
                if (inPv) {
                    ASSERT_TRUE(board.playMoveText(word))
                        << "illegal pv move " << word << " in: " << run.lines[i + 1];
                }
                if (word == "pv") inPv = true;
            }
            scoreLines++;
            i += 2;
            continue;
        }
        EXPECT_TRUE(std::regex_match(line, kSummaryLine) || std::regex_match(line, kCurrMoveLine))
            << "unexpected line: " << line;
    }
    EXPECT_GT(scoreLines, 0);

    Board board(root);
    ASSERT_TRUE(board.playMoveText(run.bestMove)) << "illegal bestmove " << run.bestMove;
    if (!run.ponder.empty()) {
        EXPECT_TRUE(board.playMoveText(run.ponder)) << "illegal ponder " << run.ponder;
    }
    // The answer is the line of the final report.
    const std::vector<std::string> pv = run.lastPv();
    ASSERT_FALSE(pv.empty());
    EXPECT_EQ(pv[0], run.bestMove);
    if (pv.size() >= 2) {
        EXPECT_EQ(run.ponder, pv[1]);
    } else {
        EXPECT_EQ(run.ponder, "");
    }
}

std::string positionName(const ::testing::TestParamInfo<Position>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Search, SearchLines, ::testing::ValuesIn(kPositions), positionName);

}  // namespace
