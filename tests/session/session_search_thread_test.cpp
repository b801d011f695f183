// The search thread in the corners: an engine that cannot start one still answers every "go"
// and keeps reading commands, also under a tight address space, and a "ponderhit" gives the
// search its whole budget from the ponderhit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/EngineProcess.h"
#include "support/UciSession.h"

namespace {

const std::string NO_THREAD_LINE =
    "info string no search thread could be started: searching on the command thread, to depth 5 "
    "at most unless a clock ends it";

int32_t countPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
    int32_t count = 0;
    for (const std::string& line : lines) count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
}

struct NoThreadCase {
    std::string go;
    std::string after;  // what a GUI sends next: "stop", "ponderhit" or nothing
    int64_t maxDepth;   // deepest score line allowed, 0 for any
};

// RLIMIT_NPROC of 1 leaves the engine no thread besides its own (the table's set-up threads
// included). Each "go" is answered by itself and within moments, since the commands behind it
// are read only once it has: an open-ended one at once from a short search, a deep one and a
// timed one cut to the same short depth (a 4-second move time used to hold "stop" for 4 s, a
// 2-minute clock "quit" for 3 s); the "stop" or "ponderhit" after it, "isready" and "quit" are
// then answered as usual.
TEST(SessionWithoutSearchThread, EveryGoIsAnsweredAndTheEngineKeepsListening) {
    EngineProcess::Options options;
    options.processLimit = 1;
    UciSession session(ENGINE_PATH, options);
    ASSERT_TRUE(session.start());
    session.send("isready");
    ASSERT_TRUE(session.expect("readyok"));
    const NoThreadCase cases[] = {
        {"go infinite", "stop", 5},
        {"go ponder", "ponderhit", 5},
        {"go ponder wtime 60000 btime 60000", "ponderhit", 5},
        {"go depth 40", "", 5},
        {"go depth 3", "", 3},
        {"go wtime 2000 btime 2000", "", 5},
        {"go movetime 100", "stop", 5},
        {"go movetime 4000", "stop", 5},
        {"go wtime 120000 btime 120000", "", 5},
    };
    for (const NoThreadCase& c : cases) {
        SCOPED_TRACE(c.go);
        session.send("position startpos moves e2e4");
        const int64_t sent = monotonicMillis();
        session.send(c.go);
        std::vector<std::string> lines;
        ASSERT_TRUE(session.readUntil("bestmove", lines, slowMargin(5000))) << session.transcript();
        EXPECT_LT(monotonicMillis() - sent, slowMargin(1000)) << session.transcript();
        EXPECT_EQ(1, countPrefixed(lines, NO_THREAD_LINE)) << session.transcript();
        if (c.maxDepth > 0) {
            EXPECT_LE(deepestScoreDepth(lines), c.maxDepth);
        }
        EXPECT_GE(deepestScoreDepth(lines), 1);
        if (!c.after.empty()) session.send(c.after);
        session.send("isready");
        lines.clear();
        ASSERT_TRUE(session.readUntil("readyok", lines, slowMargin(2000))) << session.transcript();
        EXPECT_EQ(0, countPrefixed(lines, "bestmove")) << session.transcript();
    }
    session.send("quit");
    const EngineProcess::ExitStatus status = session.process().waitForExit(slowMargin(3000));
    EXPECT_TRUE(status.exitedWith(0)) << status.describe();
}

// A process limited to about 1.2 GB that is asked for a 1 GB table (which may or may not fit)
// used to hang at the next "go infinite". Whether a thread is had or not, the search is
// answered, after "stop" or at once, and the engine goes on reading commands.
TEST(SessionWithoutSearchThread, TightAddressSpaceNeverLeavesTheEngineDeaf) {
#if ENGINE_SANITIZED
    GTEST_SKIP() << "the sanitizer runtimes need more address space than the limit allows";
#else
    EngineProcess::Options options;
    options.addressSpaceLimit = int64_t(1230000) * 1024;
    UciSession session(ENGINE_PATH, options);
    ASSERT_TRUE(session.start());
    session.send("setoption name Hash value 1");
    session.send("setoption name Hash value 1024");
    session.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(session.readUntil("readyok", lines, 20000)) << session.transcript();
    session.send("go infinite");
    EXPECT_TRUE(session.stopReadyAndQuit()) << session.transcript();
#endif
}

struct PonderhitCase {
    const char* name;
    std::string go;  // a budget of about 1000 ms once the ponderhit comes
};

void PrintTo(const PonderhitCase& c, std::ostream* out) { *out << c.name; }

class SessionPonderhitBudget : public ::testing::TestWithParam<PonderhitCase> {};

// Pondering lasts longer than the whole budget; after "ponderhit" the search still has that
// budget, counted from the ponderhit, and uses a real share of it (the time control may end
// an iteration past half of it). A budget counted from the go line would be spent already.
TEST_P(SessionPonderhitBudget, CountsFromThePonderhit) {
    const PonderhitCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position startpos");
    session.send("isready");
    ASSERT_TRUE(session.expect("readyok"));
    session.send(c.go);
    std::vector<std::string> lines;
    ASSERT_FALSE(session.readUntil("bestmove", lines, 1500)) << session.transcript();
    session.send("ponderhit");
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(3000))) << session.transcript();
    EXPECT_GE(answer.elapsedMillis, 250) << session.transcript();
    EXPECT_LE(answer.elapsedMillis, slowMargin(1500)) << session.transcript();
    EXPECT_TRUE(session.legalAfter("position startpos", answer.bestmove));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionPonderhitBudget,
    ::testing::Values(PonderhitCase{"MoveTime", "go ponder movetime 1000"},
                      // 30000 ms matches no row of the clock table: 30000 / 30.
                      PonderhitCase{"Clock", "go ponder wtime 30000 btime 30000"}),
    [](const ::testing::TestParamInfo<PonderhitCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
