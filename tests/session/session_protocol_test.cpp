// The UCI rules a GUI relies on while a search runs: pondering on the GUI's clock, infinite
// analysis that answers only when told to, commands that arrive during such a search, and a
// table that keeps what it holds when a larger one cannot be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/EngineProcess.h"
#include "support/TestPositions.h"
#include "support/UciSession.h"

namespace {

const std::string KIWIPETE = KIWIPETE_FEN;
// White mates at once with a1a8, and with nothing else.
const std::string MATE_IN_ONE = "7k/8/6K1/8/8/8/8/R7 w - - 0 1";

bool hasBestmove(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.compare(0, 8, "bestmove") == 0) return true;
    return false;
}

bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line == text) return true;
    return false;
}

// No "bestmove" within the time: the search is held (or still running). The lines read are
// kept in `lines`.
::testing::AssertionResult noBestmoveFor(UciSession& session, int64_t millis,
                                         std::vector<std::string>& lines) {
    if (session.readUntil("bestmove", lines, millis) || hasBestmove(lines))
        return ::testing::AssertionFailure() << "bestmove before its time\n"
                                             << session.transcript();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult noBestmoveFor(UciSession& session, int64_t millis) {
    std::vector<std::string> lines;
    return noBestmoveFor(session, millis, lines);
}

// ---------------------------------------------------------------------------------------------
// Pondering: "go ponder" with the GUI's clock values searches without limit; "ponderhit" turns
// it into the clock search those values ask for, its budget counted from the ponderhit.

TEST(SessionPonder, ClockValuesWaitForPonderhitThenAnswerWithinTheBudget) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position startpos moves e2e4");
    // Black to move on 2000 ms: a budget of about 60 ms once the ponder move is played.
    session.send("go ponder wtime 2000 btime 2000 winc 0 binc 0");
    ASSERT_TRUE(noBestmoveFor(session, 1200));
    session.send("ponderhit");
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(3000)));
    EXPECT_LE(answer.elapsedMillis, slowMargin(400)) << session.transcript();
    EXPECT_TRUE(session.legalAfter("position startpos moves e2e4", answer.bestmove));
}

struct HeldCase {
    const char* name;
    std::string position;
    std::string go;
    std::string release;   // "stop" or "ponderhit"
    std::string bestmove;  // empty: any legal move
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class SessionHeldSearch : public ::testing::TestWithParam<HeldCase> {};

// A search that only "stop" or "ponderhit" ends writes nothing final before it, however early
// it is done, and answers at once after it.
TEST_P(SessionHeldSearch, AnswersOnlyWhenReleasedAndThenAtOnce) {
    const HeldCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(c.position);
    session.send(c.go);
    std::vector<std::string> lines;
    ASSERT_TRUE(noBestmoveFor(session, 800, lines));
    // "isready" is answered while the search is held.
    session.send("isready");
    ASSERT_TRUE(session.readUntil("readyok", lines, slowMargin(1000)));
    EXPECT_FALSE(hasBestmove(lines)) << session.transcript();
    session.send(c.release);
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(1000)));
    EXPECT_LE(answer.elapsedMillis, slowMargin(300)) << session.transcript();
    if (!c.bestmove.empty()) {
        EXPECT_EQ(answer.bestmove, c.bestmove);
    } else {
        EXPECT_TRUE(session.legalAfter(c.position, answer.bestmove));
    }
    EXPECT_TRUE(session.expectQuietReady());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionHeldSearch,
    ::testing::Values(
        HeldCase{"InfiniteMateInOneUntilStop", "position fen " + MATE_IN_ONE, "go infinite", "stop",
                 "a1a8"},
        HeldCase{"InfiniteUntilPonderhit", "position startpos", "go infinite", "ponderhit", ""},
        HeldCase{"PonderWithClockUntilStop", "position startpos",
                 "go ponder wtime 60000 btime 60000", "stop", ""},
        HeldCase{"PonderWithoutClockEndsOnPonderhit", "position startpos", "go ponder", "ponderhit",
                 ""},
        // Done by itself before the ponderhit: after it, nothing is left to search.
        HeldCase{"PonderMateInOneThenPonderhit", "position fen " + MATE_IN_ONE,
                 "go ponder wtime 60000 btime 60000", "ponderhit", "a1a8"},
        // One legal reply; after the ponderhit a budget of about 30 ms.
        HeldCase{"PonderSingleReplyThenPonderhit", "position fen 1r5k/8/8/8/8/8/8/K6r w - - 0 1",
                 "go ponder wtime 1000 btime 1000", "ponderhit", "a1a2"}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A command that changes or uses what a search works on, sent during "go infinite", ends that
// search as "stop" would (its bestmove comes first), then takes effect; nothing hangs.

struct InterruptCase {
    const char* name;
    std::string command;
    std::string lineBeforeReady;  // a line the command itself writes, empty for none
    int64_t perftOneAfter;        // "perft 1" of the controller's position afterwards
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class SessionInterruptedAnalysis : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(SessionInterruptedAnalysis, EndsTheSearchThenTakesEffect) {
    const InterruptCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position fen " + KIWIPETE);
    session.send("go infinite");
    ASSERT_TRUE(noBestmoveFor(session, 300));
    session.send(c.command);
    session.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(session.readUntil("bestmove", lines, slowMargin(2000))) << "no bestmove";
    lines.clear();
    ASSERT_TRUE(session.readUntil("readyok", lines, slowMargin(20000))) << "no readyok";
    EXPECT_FALSE(hasBestmove(lines)) << session.transcript();
    if (!c.lineBeforeReady.empty()) {
        EXPECT_TRUE(contains(lines, c.lineBeforeReady)) << session.transcript();
    }
    int64_t count = -1;
    ASSERT_TRUE(session.perftCount(1, count));
    EXPECT_EQ(count, c.perftOneAfter);
    session.send("quit");
    EXPECT_TRUE(session.process().waitForExit(slowMargin(2000)).exitedWith(0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionInterruptedAnalysis,
    ::testing::Values(InterruptCase{"Position", "position startpos moves e2e4", "", 20},
                      InterruptCase{"NewGame", "ucinewgame", "", 20},
                      InterruptCase{"SetOptionHash", "setoption name Hash value 16", "", 48},
                      InterruptCase{"SetOptionClearHash", "setoption name Clear Hash", "", 48},
                      InterruptCase{"Perft", "perft 2", "info Finished perft: 2039", 48},
                      InterruptCase{"Test", "test", "teste -----------------------------", 48}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) {
        return std::string(info.param.name);
    });

// A new "go" during "go infinite": the first search answers, then the second one runs.
TEST(SessionInterruptedAnalysis, GoEndsTheAnalysisThenSearchesAgain) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position startpos");
    session.send("go infinite");
    ASSERT_TRUE(noBestmoveFor(session, 300));
    session.send("go depth 3");
    SearchAnswer first;
    ASSERT_TRUE(session.readSearchAnswer(first, slowMargin(2000)));
    SearchAnswer second;
    ASSERT_TRUE(session.readSearchAnswer(second, slowMargin(5000)));
    bool depthThree = false;
    for (const std::string& line : second.scoreLines())
        depthThree = depthThree || line.compare(0, 19, "info depth 3 score ") == 0;
    EXPECT_TRUE(depthThree) << session.transcript();
    EXPECT_TRUE(session.legalAfter("position startpos", second.bestmove));
}

// A search that ends by itself is waited for: the position command takes effect after it, and
// the search reaches its depth.
TEST(SessionInterruptedAnalysis, DepthSearchIsWaitedFor) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position startpos");
    session.send("go depth 7");
    session.send("position fen " + KIWIPETE);
    session.send("isready");
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(10000)));
    bool depthSeven = false;
    for (const std::string& line : answer.scoreLines())
        depthSeven = depthSeven || line.compare(0, 19, "info depth 7 score ") == 0;
    EXPECT_TRUE(depthSeven) << "the search was cut short\n" << session.transcript();
    ASSERT_TRUE(session.expect("readyok"));
    int64_t count = -1;
    ASSERT_TRUE(session.perftCount(1, count));
    EXPECT_EQ(count, 48);
}

// ---------------------------------------------------------------------------------------------
// The table: a new size that cannot be had leaves the old table in place with what it holds.

#if !ENGINE_SANITIZED
std::vector<int64_t> nodeCountsOf(const std::vector<std::string>& commands,
                                  const EngineProcess::Options& options) {
    UciSession session(ENGINE_PATH, options);
    std::vector<int64_t> counts;
    if (!session.start()) return counts;
    for (const std::string& command : commands) {
        session.send(command);
        if (command.compare(0, 9, "setoption") == 0) {
            // A refused size says so in one line; the table stays.
            std::vector<std::string> lines;
            session.send("isready");
            if (!session.readUntil("readyok", lines)) return counts;
            counts.push_back(static_cast<int64_t>(lines.size()) - 1);
        }
        if (command.compare(0, 2, "go") != 0) continue;
        SearchAnswer answer;
        if (!session.readSearchAnswer(answer)) return counts;
        int64_t nodes = -1;
        for (const std::string& line : answer.lines) {
            const int64_t n = numberAfter(line, "nodes");
            if (n >= 0) nodes = n;
        }
        counts.push_back(nodes);
    }
    session.send("quit");
    return counts;
}
#endif

TEST(SessionTable, RefusedResizeKeepsTheOldTableAndItsContents) {
#if ENGINE_SANITIZED
    GTEST_SKIP() << "the sanitizer runtimes need more address space than the limit allows";
#else
    EngineProcess::Options limited;
    limited.addressSpaceLimit = int64_t(1) << 30;  // room for 128 MB, not for 2 GB
    const std::string position = "position fen " + KIWIPETE;
    // The second search profits from what the first left in the table; with the refused
    // resize between them it must profit just the same.
    const std::vector<int64_t> warm =
        nodeCountsOf({position, "go depth 7", "go depth 7"}, EngineProcess::Options());
    const std::vector<int64_t> kept = nodeCountsOf(
        {position, "go depth 7", "setoption name Hash value 2048", "go depth 7"}, limited);
    const std::vector<int64_t> cleared =
        nodeCountsOf({position, "go depth 7", "setoption name Clear Hash", "go depth 7"},
                     EngineProcess::Options());
    ASSERT_EQ(warm.size(), 2u);
    ASSERT_EQ(kept.size(), 3u);
    ASSERT_EQ(cleared.size(), 3u);
    EXPECT_EQ(kept[1], 1) << "one refusal line";
    EXPECT_EQ(kept[0], warm[0]);
    EXPECT_EQ(kept[2], warm[1]);
    EXPECT_NE(cleared[2], warm[1]) << "the test cannot tell a kept table from an empty one";
#endif
}

}  // namespace
