// Searches of the real program as a GUI runs them: every way a "go" ends, the time it takes,
// the form of every line it prints, commands that arrive while it thinks, and the position
// commands that set up what it searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/EngineProcess.h"
#include "support/SessionScript.h"
#include "support/TestPositions.h"
#include "support/UciSession.h"

namespace {

const std::string START = "position startpos";
const std::string AFTER_E4 = "position startpos moves e2e4";
const std::string KIWIPETE = std::string("position fen ") + KIWIPETE_FEN;
const std::string MIDDLEGAME = std::string("position fen ") + POSITION6_FEN;
const std::string ROOK_ENDGAME = std::string("position fen ") + POSITION3_FEN;
const std::string BLACK_IN_CHECK =
    "position fen rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3";
const std::string PAWN_ON_SEVENTH = "position fen 8/4P1k1/8/8/8/8/5K2/8 w - - 0 1";
const std::string MATE_IN_ONE = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const std::string MATE_IN_TWO = "position fen 7k/8/8/8/8/8/R7/1R4K1 w - - 0 1";
const std::string MATED_IN_ONE = "position fen 7k/8/6K1/8/8/8/8/R7 b - - 0 1";

// Reads for the given time and fails on a "bestmove" or on any line that is no search line.
::testing::AssertionResult noAnswerFor(UciSession& session, int64_t millis) {
    const int64_t deadline = monotonicMillis() + millis;
    std::string line;
    while (true) {
        const int64_t left = deadline - monotonicMillis();
        if (left <= 0) return ::testing::AssertionSuccess();
        const EngineProcess::ReadResult r = session.process().readLine(line, left);
        if (r == EngineProcess::ReadResult::Timeout) return ::testing::AssertionSuccess();
        if (r == EngineProcess::ReadResult::EndOfOutput) return session.failure("the output ended");
        const std::string kind = uciLineKind(line);
        if (kind == "bestmove" || kind == "nomove")
            return session.failure("answered before it was stopped: \"" + line + "\"");
        if (!isSearchLineKind(kind))
            return session.failure("malformed search line \"" + printable(line) + "\"");
    }
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// The lines of a search with what depends on the clock taken out: times, speeds, and the lines
// that only appear once 1.5 seconds have passed.
std::vector<std::string> clockFree(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        const std::string kind = uciLineKind(line);
        if (kind == "currmove" || kind == "summary") continue;
        std::string text;
        std::string::size_type start = 0;
        bool skipNext = false;
        while (start <= line.size()) {
            std::string::size_type end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            const std::string word = line.substr(start, end - start);
            if (skipNext) {
                skipNext = false;
            } else if (word == "time" || word == "nps") {
                skipNext = true;
            } else {
                text += (text.empty() ? "" : " ") + word;
            }
            start = end + 1;
        }
        result.push_back(text);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Fixed depth: one answer, ending in the final report of the last iteration, whose line is the
// best move and the ponder move, and is legal.

struct DepthCase {
    const char* name;
    std::string position;
    int32_t depth;
    int32_t slowDepth;  // the depth used in sanitizer builds
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class SessionSearchFixedDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(SessionSearchFixedDepth, EndsWithTheFinalReportAndOneBestmove) {
    const DepthCase& c = GetParam();
    const int32_t depth = slowBuild() ? c.slowDepth : c.depth;
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(c.position);
    session.send("go depth " + std::to_string(depth));
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer));
    ASSERT_TRUE(session.expectQuietReady()) << "nothing may follow the bestmove line";
    ASSERT_NE(answer.bestmove, "(none)");

    // The iterations count up to the depth asked for and never past it.
    int64_t lastDepth = 0;
    for (const std::string& line : answer.lines) {
        const int64_t d = numberAfter(line, "depth");
        if (d < 0) continue;
        EXPECT_LE(d, depth) << line;
        EXPECT_GE(d, lastDepth) << line;
        lastDepth = d;
    }

    // The final report: depth line, score line, nodes line, then bestmove.
    const std::vector<std::string>& lines = answer.lines;
    ASSERT_GE(lines.size(), 4u) << session.transcript();
    const uint64_t n = lines.size();
    EXPECT_EQ(uciLineKind(lines[n - 4]), "depth") << lines[n - 4];
    EXPECT_EQ(uciLineKind(lines[n - 3]), "score") << lines[n - 3];
    EXPECT_EQ(uciLineKind(lines[n - 2]), "nodes") << lines[n - 2];
    EXPECT_EQ(numberAfter(lines[n - 4], "depth"), depth);
    EXPECT_EQ(numberAfter(lines[n - 3], "depth"), depth);
    EXPECT_EQ(numberAfter(lines[n - 3], "nodes"), numberAfter(lines[n - 2], "nodes"));

    const std::vector<std::string> pv = pvMoves(lines[n - 3]);
    ASSERT_FALSE(pv.empty());
    EXPECT_EQ(answer.bestmove, pv[0]);
    EXPECT_EQ(answer.ponder, pv.size() >= 2 ? pv[1] : "")
        << "the ponder move is the second move of the line";
    EXPECT_TRUE(session.legalAfter(c.position, joined(pv)))
        << "the principal variation is not a legal line";
}

INSTANTIATE_TEST_SUITE_P(Table, SessionSearchFixedDepth,
                         ::testing::Values(DepthCase{"start_depth_1", START, 1, 1},
                                           DepthCase{"start_depth_6", START, 6, 4},
                                           DepthCase{"black_to_move_depth_5", AFTER_E4, 5, 4},
                                           DepthCase{"kiwipete_depth_5", KIWIPETE, 5, 3},
                                           DepthCase{"middlegame_depth_5", MIDDLEGAME, 5, 3},
                                           DepthCase{"rook_endgame_depth_8", ROOK_ENDGAME, 8, 5},
                                           DepthCase{"root_in_check_depth_5", BLACK_IN_CHECK, 5, 4},
                                           DepthCase{"promotion_depth_6", PAWN_ON_SEVENTH, 6, 4}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Depth 0 or less: no iteration, no "info" line, the best move of the pre-ordering, no ponder move.

struct NoIterationCase {
    const char* name;
    std::string position;
    std::string go;
    std::string bestmove;  // the one expected answer, or empty when any legal move will do
};

void PrintTo(const NoIterationCase& c, std::ostream* out) { *out << c.name; }

class SessionSearchNoIteration : public ::testing::TestWithParam<NoIterationCase> {};

TEST_P(SessionSearchNoIteration, AnswersAtOnceWithoutInfoOrPonder) {
    const NoIterationCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(c.position);
    session.send(c.go);
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer));
    EXPECT_EQ(answer.lines.size(), 1u) << session.transcript();
    EXPECT_EQ(answer.ponder, "");
    ASSERT_NE(answer.bestmove, "(none)");
    if (!c.bestmove.empty()) {
        EXPECT_EQ(answer.bestmove, c.bestmove);
    }
    ASSERT_TRUE(session.expectQuietReady());
    EXPECT_TRUE(session.legalAfter(c.position, answer.bestmove));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSearchNoIteration,
    ::testing::Values(NoIterationCase{"depth_0", START, "go depth 0", ""},
                      NoIterationCase{"depth_missing", KIWIPETE, "go depth", ""},
                      NoIterationCase{"depth_negative", BLACK_IN_CHECK, "go depth -3", ""},
                      // The pre-ordering ranks the moves by their quiescence scores: taking the
                      // queen is far ahead of everything else.
                      NoIterationCase{"winning_capture_first",
                                      "position fen 4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1",
                                      "go depth 0", "e4d5"}),
    [](const ::testing::TestParamInfo<NoIterationCase>& info) {
        return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------------------------
// No legal move at the root: "bestmove (none)" and nothing else, at once, whatever the mode.

TEST(SessionSearchNoLegalMove, AnswersNoneAtOnceInEveryMode) {
    const std::vector<std::string> positions = {
        "position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // white
                                                                                       // mated
        "position startpos moves f2f3 e7e5 g2g4 d8h4",  // the same, by moves
        "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  // black stalemated
        "position fen k7/8/1QK5/8/8/8/8/8 b - - 0 1",   // black stalemated
    };
    const std::vector<std::string> goLines = {
        "go depth 5",
        "go",
        "go depth 0",
        "go movetime 5000",
        "go wtime 60000 btime 60000 winc 1000 binc 1000",
        "go movestogo 20",
        "go searchmoves e2e4",
        "go infinite",
        "go ponder",
        "go wtime 0 btime 0",
    };
    for (const std::string& position : positions) {
        UciSession session;
        ASSERT_TRUE(session.start());
        session.send(position);
        for (const std::string& go : goLines) {
            session.send(go);
            // Infinite analysis and pondering answer only on "stop", even with nothing to search.
            if (go == "go infinite" || go == "go ponder") {
                ASSERT_TRUE(session.expectQuietReady()) << position << " / " << go;
                session.send("stop");
            }
            EXPECT_TRUE(session.expect("bestmove (none)", slowMargin(1000)))
                << position << " / " << go;
            ASSERT_TRUE(session.expectQuietReady()) << position << " / " << go;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Mates: found and reported as "score mate N", and a timed search ends as soon as it has one.

struct MateCase {
    const char* name;
    std::string position;
    std::string go;
    std::string score;     // the score text of the final report
    std::string bestmove;  // empty when more than one move mates as fast
};

void PrintTo(const MateCase& c, std::ostream* out) { *out << c.name; }

class SessionSearchMate : public ::testing::TestWithParam<MateCase> {};

TEST_P(SessionSearchMate, FindsAndReportsTheMate) {
    const MateCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(c.position);
    session.send(c.go);
    SearchAnswer answer;
    // A timed search stops at the first iteration with a mate score, long before its budget.
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(3000)));
    const std::vector<std::string> scores = answer.scoreLines();
    ASSERT_FALSE(scores.empty());
    EXPECT_NE(scores.back().find(" score " + c.score + " time "), std::string::npos)
        << scores.back();
    if (!c.bestmove.empty()) {
        EXPECT_EQ(answer.bestmove, c.bestmove);
    }
    ASSERT_TRUE(session.expectQuietReady());
    EXPECT_TRUE(session.legalAfter(c.position, joined(pvMoves(scores.back()))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSearchMate,
    ::testing::Values(MateCase{"mate_in_1", MATE_IN_ONE, "go depth 3", "mate 1", "a1a8"},
                      MateCase{"mate_in_2", MATE_IN_TWO, "go depth 5", "mate 2", ""},
                      MateCase{"mated_in_1", MATED_IN_ONE, "go depth 3", "mate -1", "h8g8"},
                      MateCase{"mate_in_1_timed", MATE_IN_ONE, "go movetime 60000", "mate 1",
                               "a1a8"},
                      MateCase{"mate_in_2_on_the_clock", MATE_IN_TWO,
                               "go wtime 600000 btime 600000", "mate 2", ""}),
    [](const ::testing::TestParamInfo<MateCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Timed searches answer within their time: the move time, the share of the clock, and never
// later than the clock itself allows.

struct TimedCase {
    const char* name;
    std::string position;
    std::string go;
    int64_t maxMillis;  // latest answer in a Release build, from the "go" line
    int64_t minMillis;  // earliest answer
};

void PrintTo(const TimedCase& c, std::ostream* out) { *out << c.name; }

class SessionSearchTimed : public ::testing::TestWithParam<TimedCase> {};

TEST_P(SessionSearchTimed, AnswersWithinItsTime) {
    const TimedCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(c.position);
    ASSERT_TRUE(session.expectQuietReady());
    const int64_t sent = monotonicMillis();
    session.send(c.go);
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer));
    const int64_t elapsed = monotonicMillis() - sent;
    const int64_t limit = c.maxMillis + (slowBuild() ? 4000 : 0);
    EXPECT_LE(elapsed, limit) << session.transcript();
    EXPECT_GE(elapsed, c.minMillis) << session.transcript();
    ASSERT_NE(answer.bestmove, "(none)");
    ASSERT_TRUE(session.expectQuietReady());
    EXPECT_TRUE(session.legalAfter(c.position, answer.bestmove));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSearchTimed,
    ::testing::Values(
        // A search uses at least 80 % of a move time unless its easy move has half of it.
        TimedCase{"movetime_500", START, "go movetime 500", 500 + 400, 250},
        TimedCase{"movetime_300_kiwipete", KIWIPETE, "go movetime 300", 300 + 400, 150},
        // 3000 ms in the opening: a budget of 3000 / 33 ms.
        TimedCase{"clock_3000", START, "go wtime 3000 btime 3000", 90 + 400, 0},
        // Black's clock of 1000 ms gives 30 ms; white's 100 s would give over 2.5 s.
        TimedCase{"black_uses_its_own_clock", AFTER_E4, "go wtime 100000 btime 1000 winc 0 binc 0",
                  30 + 400, 0},
        TimedCase{"white_uses_its_own_clock", START, "go wtime 1000 btime 100000 winc 0 binc 0",
                  30 + 400, 0},
        // An increment above the clock, or one move to go, would spend all that is left or more;
        // a tenth of the clock at least stays for the GUI.
        TimedCase{"increment_above_clock", START, "go wtime 400 btime 400 winc 3000 binc 3000", 360,
                  0},
        TimedCase{"one_move_to_go", START, "go wtime 1000 btime 1000 movestogo 1", 900, 0},
        TimedCase{"moves_to_go", KIWIPETE, "go wtime 8000 btime 8000 winc 0 binc 0 movestogo 40",
                  200 + 400, 0},
        TimedCase{"empty_clock", START, "go wtime 0 btime 0", 400, 0},
        TimedCase{"mate_ends_a_long_move_time", MATE_IN_ONE, "go movetime 60000", 1500, 0}),
    [](const ::testing::TestParamInfo<TimedCase>& info) { return std::string(info.param.name); });

// A clock too short for any budget: the search keeps to a short floor from its first node and
// stops for good at the first clock read past it, in the root ordering too. Kiwipete's root
// moves alone take a quarter of a million nodes to order; a search that stopped only at each
// 4096th node ran every root move on to the next clock read (tens of thousands of nodes, 20 ms
// and more). The bounds hold on a loaded machine and under the sanitizers.

struct LowClockCase {
    const char* name;
    std::string go;
    bool clearTable;
};

void PrintTo(const LowClockCase& c, std::ostream* out) { *out << c.name; }

class SessionSearchLowClock : public ::testing::TestWithParam<LowClockCase> {};

// The largest node count any line of the search shows, 0 when none does.
int64_t mostNodesShown(const std::vector<std::string>& lines) {
    int64_t most = 0;
    for (const std::string& line : lines) most = std::max(most, numberAfter(line, "nodes"));
    return most;
}

TEST_P(SessionSearchLowClock, AnswersALegalMoveAtOnce) {
    const LowClockCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    // A first search fills the table, as in a game.
    session.send(KIWIPETE);
    session.send("go depth 1");
    SearchAnswer first;
    ASSERT_TRUE(session.readSearchAnswer(first));
    if (c.clearTable) session.send("ucinewgame");
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        session.send(KIWIPETE);  // the legality test below plays the answer
        ASSERT_TRUE(session.expectQuietReady());
        const int64_t sent = monotonicMillis();
        session.send(c.go);
        SearchAnswer answer;
        ASSERT_TRUE(session.readSearchAnswer(answer));
        const int64_t elapsed = monotonicMillis() - sent;
        EXPECT_LE(elapsed, 300 + (slowBuild() ? 4000 : 0)) << session.transcript();
        EXPECT_LE(mostNodesShown(answer.lines), 4 * 4096) << session.transcript();
        ASSERT_NE(answer.bestmove, "(none)");
        EXPECT_TRUE(session.legalAfter(KIWIPETE, answer.bestmove)) << answer.bestmove;
        ASSERT_TRUE(session.expectQuietReady());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSearchLowClock,
    ::testing::Values(LowClockCase{"clock_5", "go wtime 5 btime 5", false},
                      LowClockCase{"clock_5_cleared_table", "go wtime 5 btime 5", true},
                      LowClockCase{"clock_1", "go wtime 1 btime 1", true},
                      LowClockCase{"movetime_1", "go movetime 1", true},
                      LowClockCase{"clock_10_increment_1", "go wtime 10 btime 10 winc 1 binc 1",
                                   false}),
    [](const ::testing::TestParamInfo<LowClockCase>& info) {
        return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------------------------
// A timed search cut inside an iteration ends with a line it reported before, with the depth
// and score that line was reported with.

TEST(SessionSearchLastLine, ShowsTheDepthOfItsOwnIteration) {
    UciSession session;
    ASSERT_TRUE(session.start());
    // Kiwipete's first iteration takes about 100 ms in a Release build and seconds under the
    // sanitizers, and a move time holds from the first node: the slow builds search a position
    // whose first iterations are cheap, for ten times the time.
    const std::string position = slowBuild() ? MIDDLEGAME : KIWIPETE;
    for (const int64_t movetime : {200, 350, 500, 700}) {
        SCOPED_TRACE(movetime);
        session.send("ucinewgame");
        session.send(position);
        ASSERT_TRUE(session.expectQuietReady());
        session.send("go movetime " + std::to_string(slowMargin(movetime)));
        SearchAnswer answer;
        ASSERT_TRUE(session.readSearchAnswer(answer));
        const std::vector<std::string> scores = answer.scoreLines();
        ASSERT_GE(scores.size(), 2u) << session.transcript();
        const ShownLine last = shownLine(scores.back());
        // The seldepth line before the last score line carries the same depth.
        const auto at = std::find(answer.lines.rbegin(), answer.lines.rend(), scores.back());
        ASSERT_TRUE(at != answer.lines.rend() && at + 1 != answer.lines.rend());
        EXPECT_EQ((at + 1)->rfind("info depth " + last.depth + " seldepth ", 0), 0u) << *(at + 1);
        // The last line reported at that depth during the search is the same line.
        std::string earlier;
        for (size_t i = 0; i + 1 < scores.size(); ++i) {
            const ShownLine r = shownLine(scores[i]);
            if (r.depth == last.depth) earlier = r.scoreAndPv;
        }
        EXPECT_EQ(earlier, last.scoreAndPv) << session.transcript();
    }
}

// ---------------------------------------------------------------------------------------------
// Searches without a limit run until they are told to end, then answer once.

struct StopCase {
    const char* name;
    std::vector<std::string> before;  // lines sent before the "go"
    std::string go;
    std::string end;  // "stop", "ponderhit", "quit", or "" to close the input
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class SessionSearchUntilStopped : public ::testing::TestWithParam<StopCase> {};

TEST_P(SessionSearchUntilStopped, AnswersOnceWhenEnded) {
    const StopCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    for (const std::string& line : c.before) session.send(line);
    session.send(START);
    session.send(c.go);
    ASSERT_TRUE(noAnswerFor(session, 400));
    if (c.end.empty()) {
        session.process().closeInput();
    } else {
        session.send(c.end);
    }
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(1500)));
    ASSERT_NE(answer.bestmove, "(none)");
    if (c.end == "stop" || c.end == "ponderhit") {
        ASSERT_TRUE(session.expectQuietReady())
            << "a second answer or stray lines after the bestmove";
        EXPECT_TRUE(session.legalAfter(START, answer.bestmove));
        session.send("quit");
    }
    const EngineProcess::ExitStatus status = session.process().waitForExit(sessionTimeoutMillis);
    EXPECT_TRUE(status.exitedWith(0)) << status.describe();
    std::string rest;
    session.process().readToEnd(rest, 1000);
    EXPECT_EQ(rest, "") << "lines after the answer";
    EXPECT_EQ(session.newErrorText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSearchUntilStopped,
    ::testing::Values(
        StopCase{"infinite_stop", {}, "go infinite", "stop"},
        StopCase{"ponder_ponderhit", {}, "go ponder", "ponderhit"},
        StopCase{"ponder_stop", {}, "go ponder", "stop"},
        StopCase{"deep_fixed_depth_stop", {}, "go depth 60", "stop"},
        StopCase{"long_movetime_stop", {}, "go movetime 600000", "stop"},
        StopCase{"long_clock_stop", {}, "go wtime 3600000 btime 3600000", "stop"},
        // A stop while idle is not remembered by the next search.
        StopCase{"stop_while_idle_then_infinite", {"stop", "ponderhit"}, "go infinite", "stop"},
        StopCase{"infinite_quit", {}, "go infinite", "quit"},
        StopCase{"ponder_quit", {}, "go ponder", "quit"},
        StopCase{"infinite_end_of_input", {}, "go infinite", ""},
        StopCase{"deep_fixed_depth_end_of_input", {}, "go depth 60", ""}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// "isready" is answered while a search runs, before its answer.
TEST(SessionSearchWhileThinking, IsReadyIsAnsweredAtOnce) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(KIWIPETE);
    session.send("go infinite");
    ASSERT_TRUE(noAnswerFor(session, 200));
    for (int32_t round = 0; round < 3; ++round) {
        session.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(session.readUntil("readyok", lines, slowMargin(500)));
        for (const std::string& line : lines) {
            const std::string kind = uciLineKind(line);
            if (line == "readyok") continue;
            ASSERT_TRUE(isSearchLineKind(kind) && kind != "bestmove" && kind != "nomove")
                << "before readyok: " << line << "\n"
                << session.transcript();
        }
    }
    session.send("stop");
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(1500)));
    ASSERT_TRUE(session.expectQuietReady());
}

// A "position" sent while a search runs waits for its answer; the search keeps the position it
// started with.
TEST(SessionSearchWhileThinking, PositionWaitsForTheRunningSearch) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(START);
    session.send("go movetime 300");
    session.send(KIWIPETE);
    int64_t count = 0;
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer));
    ASSERT_TRUE(session.perftCount(1, count));
    EXPECT_EQ(count, 48);
    EXPECT_TRUE(session.legalAfter(START, answer.bestmove))
        << "the answer belongs to the start position";
}

// ---------------------------------------------------------------------------------------------
// After "ucinewgame" the same fixed-depth search prints the same lines, node counts included,
// as in a fresh program: nothing of an earlier search is left to change it.

std::vector<std::string> newGameSearch(UciSession& session, int32_t depth) {
    session.send("ucinewgame");
    session.send(KIWIPETE);
    session.send("go depth " + std::to_string(depth));
    SearchAnswer answer;
    EXPECT_TRUE(session.readSearchAnswer(answer));
    return clockFree(answer.lines);
}

TEST(SessionSearchNewGame, SameSearchSameNodeCounts) {
    const int32_t depth = slowBuild() ? 4 : 6;
    UciSession first;
    ASSERT_TRUE(first.start());
    const std::vector<std::string> fresh = newGameSearch(first, depth);
    // Other searches fill the table, the history and the killers.
    first.send(MIDDLEGAME);
    first.send("go depth " + std::to_string(depth - 1));
    SearchAnswer other;
    ASSERT_TRUE(first.readSearchAnswer(other));
    first.send(KIWIPETE);
    first.send("go depth " + std::to_string(depth));
    ASSERT_TRUE(first.readSearchAnswer(other));
    const std::vector<std::string> again = newGameSearch(first, depth);
    EXPECT_EQ(fresh, again);

    UciSession second;
    ASSERT_TRUE(second.start());
    EXPECT_EQ(newGameSearch(second, depth), fresh) << "a fresh program searches differently";
    ASSERT_FALSE(fresh.empty());
}

// ---------------------------------------------------------------------------------------------
// 200 rounds of a search and its end: each answered exactly once with well-formed lines, first
// one round at a time, then with every command sent at once (the start signal and the stop flag
// racing the end of the previous search).

struct Round {
    std::string position;
    std::string go;
    std::string end;
};

std::vector<Round> rounds(int32_t count) {
    const std::vector<std::string> positions = {START, KIWIPETE, AFTER_E4, MIDDLEGAME,
                                                BLACK_IN_CHECK};
    const std::vector<std::string> goLines = {"go infinite",
                                              "go ponder",
                                              "go depth 60",
                                              "go movetime 600000",
                                              "go wtime 600000 btime 600000 winc 1000 binc 1000",
                                              "go depth 2"};
    const std::vector<std::string> ends = {"stop", "ponderhit", "stop"};
    std::vector<Round> result;
    for (int32_t i = 0; i < count; ++i) {
        result.push_back({positions[static_cast<uint64_t>(i) % positions.size()],
                          goLines[static_cast<uint64_t>(i) % goLines.size()],
                          ends[static_cast<uint64_t>(i / 7) % ends.size()]});
    }
    return result;
}

TEST(SessionSearchRounds, TwoHundredGoStopRoundsAnswerOnceEach) {
    UciSession session;
    ASSERT_TRUE(session.start());
    const std::vector<Round> lockstep = rounds(100);
    for (uint64_t i = 0; i < lockstep.size(); ++i) {
        session.send(lockstep[i].position);
        session.send(lockstep[i].go);
        session.send(lockstep[i].end);
        SearchAnswer answer;
        ASSERT_TRUE(session.readSearchAnswer(answer)) << "round " << i;
        ASSERT_NE(answer.bestmove, "(none)") << "round " << i;
        ASSERT_TRUE(session.expectQuietReady()) << "round " << i;
        ASSERT_TRUE(session.legalAfter(lockstep[i].position, answer.bestmove)) << "round " << i;
    }

    const std::vector<Round> burst = rounds(100);
    std::string text;
    for (const Round& r : burst) text += r.position + "\n" + r.go + "\n" + r.end + "\n";
    session.sendRaw(text);
    std::vector<SearchAnswer> answers(burst.size());
    for (uint64_t i = 0; i < burst.size(); ++i) {
        ASSERT_TRUE(session.readSearchAnswer(answers[i])) << "burst round " << i;
        ASSERT_NE(answers[i].bestmove, "(none)") << "burst round " << i;
    }
    ASSERT_TRUE(session.expectQuietReady()) << "more answers than searches";
    for (uint64_t i = 0; i < burst.size(); ++i) {
        ASSERT_TRUE(session.legalAfter(burst[i].position, answers[i].bestmove))
            << "burst round " << i;
    }
    session.send("quit");
    EXPECT_TRUE(session.process().waitForExit(sessionTimeoutMillis).exitedWith(0));
    EXPECT_EQ(session.newErrorText(), "");
}

// ---------------------------------------------------------------------------------------------
// The three forms of "position" and its refusals. Each refusal is one "info string" line; a
// refused FEN leaves the position as it was, a refused move leaves the moves before it played.

struct PositionCase {
    const char* name;
    std::vector<std::string> lines;
    int32_t refusals;
    int64_t perft2;  // perft 2 of the position afterwards
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class SessionSearchPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(SessionSearchPosition, SetsOrRefuses) {
    const PositionCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    for (const std::string& line : c.lines) session.send(line);
    session.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(session.readUntil("readyok", lines));
    lines.pop_back();
    int32_t refusals = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(uciLineKind(line), "string") << line;
        ++refusals;
    }
    EXPECT_EQ(refusals, c.refusals) << session.transcript();
    int64_t count = 0;
    ASSERT_TRUE(session.perftCount(2, count));
    EXPECT_EQ(count, c.perft2);
    // The position also serves a search.
    session.send("go depth 2");
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSearchPosition,
    ::testing::Values(
        PositionCase{"startpos", {KIWIPETE, "position startpos"}, 0, 400},
        PositionCase{"startpos_moves", {"position startpos moves e2e4 e7e5"}, 0, 835},
        PositionCase{"startpos_empty_list", {KIWIPETE, "position startpos moves "}, 0, 400},
        PositionCase{
            "startpos_en_passant", {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6"}, 0, 874},
        PositionCase{"fen", {"position fen " + std::string(KIWIPETE_FEN)}, 0, 2039},
        PositionCase{"fen_moves",
                     {"position fen " + std::string(KIWIPETE_FEN) + " moves e1c1 h3g2"},
                     0,
                     2241},
        PositionCase{"fen_en_passant_target",
                     {"position fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
                     0,
                     707},
        PositionCase{"fen_castling_moves",
                     {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8"},
                     0,
                     492},
        PositionCase{"fen_promotion_move", {PAWN_ON_SEVENTH + " moves e7e8n"}, 0, 84},
        PositionCase{"position_alone_changes_nothing", {KIWIPETE, "position"}, 0, 2039},
        PositionCase{"unknown_form_changes_nothing", {KIWIPETE, "position kiwipete"}, 0, 2039},
        PositionCase{"refused_fen", {KIWIPETE, "position fen garbage"}, 1, 2039},
        PositionCase{
            "refused_side", {KIWIPETE, "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1"}, 1, 2039},
        PositionCase{
            "refused_fen_with_moves", {KIWIPETE, "position fen garbage moves e2e4"}, 1, 2039},
        PositionCase{"refused_move_keeps_earlier_moves",
                     {KIWIPETE, "position startpos moves e2e4 e7e5 e1e3"},
                     1,
                     835},
        PositionCase{"refused_move_after_fen",
                     {"position fen " + std::string(KIWIPETE_FEN) + " moves a2a3 a3a4 e8g8"},
                     1,
                     2186},
        PositionCase{"promotion_needs_its_letter", {PAWN_ON_SEVENTH + " moves e7e8"}, 1, 77},
        PositionCase{"two_refusals",
                     {KIWIPETE, "position fen garbage", "position startpos moves e2e5"},
                     2,
                     400}),
    [](const ::testing::TestParamInfo<PositionCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
