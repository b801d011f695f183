// What a GUI is shown is what is played, in the order GUIs rely on: a stopped search plays the
// line it showed last, its bestmove comes before any later reply, every "setoption" ends a held
// search first, "ponderhit" turns a pondering search into the one its go line asks for, and no
// score of the mate zone is shown as centipawns.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/TestPositions.h"
#include "support/UciSession.h"

namespace {

const std::string MIDDLEGAME = std::string("position fen ") + POSITION6_FEN;
// King and queen against king: the mate is found at depth 19 to 21.
const std::string KQ_K = "position fen 8/8/8/4k3/8/8/3QK3/8 w - - 0 1";

bool hasBoundWord(const std::string& line) {
    return line.find(" lowerbound ") != std::string::npos ||
           line.find(" upperbound ") != std::string::npos;
}

struct StopAtLineCase {
    const char* name;
    std::string position;
    int64_t depth;        // stop right after the first exact score line at this depth or deeper
    bool mateOnly;        // ... that shows a mate
    bool fastBuildsOnly;  // the sanitizer builds take minutes to get there
};

void PrintTo(const StopAtLineCase& c, std::ostream* out) { *out << c.name; }

class SessionStoppedSearchPlaysWhatItShowed : public ::testing::TestWithParam<StopAtLineCase> {};

// "stop" sent the moment a line of a new iteration is shown: that iteration is cut short, and
// the move played and the last line are those of the line shown last, not of the iteration
// before it (KQ v K used to show "depth 21 score mate 8 ... pv d2a5" and play d2e3 from the
// "depth 20 score cp 1428" line).
TEST_P(SessionStoppedSearchPlaysWhatItShowed, LastLineAndBestmoveAreTheLineShownLast) {
    const StopAtLineCase& c = GetParam();
    if (c.fastBuildsOnly && slowBuild()) GTEST_SKIP() << "too deep for this build";
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(c.position);
    ASSERT_TRUE(session.expectQuietReady());
    session.send("go infinite");
    std::vector<std::string> lines;
    bool stopped = false;
    const int64_t deadline = monotonicMillis() + slowMargin(30000);
    while (!stopped && monotonicMillis() < deadline) {
        std::string line;
        ASSERT_TRUE(session.next(line, slowMargin(30000))) << session.transcript();
        lines.push_back(line);
        ASSERT_NE(line.rfind("bestmove", 0), 0u) << "bestmove before stop\n"
                                                 << session.transcript();
        if (uciLineKind(line) != "score" || hasBoundWord(line)) continue;
        if (numberAfter(line, "depth") < c.depth) continue;
        if (c.mateOnly && line.find(" score mate ") == std::string::npos) continue;
        session.send("stop");
        stopped = true;
    }
    ASSERT_TRUE(stopped) << "no line to stop at\n" << session.transcript();
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(5000))) << session.transcript();
    lines.insert(lines.end(), answer.lines.begin(), answer.lines.end());

    std::vector<std::string> scores;
    for (const std::string& line : lines) {
        if (uciLineKind(line) == "score") scores.push_back(line);
    }
    ASSERT_GE(scores.size(), 2u) << session.transcript();
    const std::string& last = scores.back();  // the final report
    const std::string& shown = scores[scores.size() - 2];
    EXPECT_EQ(shownLine(last).scoreAndPv, shownLine(shown).scoreAndPv) << session.transcript();
    EXPECT_EQ(shownLine(last).depth, shownLine(shown).depth) << session.transcript();
    const std::vector<std::string> pv = pvMoves(shown);
    ASSERT_FALSE(pv.empty());
    EXPECT_EQ(answer.bestmove, pv[0]) << session.transcript();
    if (pv.size() >= 2 && !answer.ponder.empty()) {
        EXPECT_EQ(answer.ponder, pv[1]) << session.transcript();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionStoppedSearchPlaysWhatItShowed,
    ::testing::Values(StopAtLineCase{"kq_k_first_mate", KQ_K, 12, true, true},
                      StopAtLineCase{"middlegame_depth_7", MIDDLEGAME, 7, false, false},
                      StopAtLineCase{"middlegame_depth_9", MIDDLEGAME, 9, false, false}),
    [](const ::testing::TestParamInfo<StopAtLineCase>& info) {
        return std::string(info.param.name);
    });

// A line that ends a held search, then "isready" at once, as scid sends them: the stopped
// search's bestmove comes first, every time, and nothing follows the readyok.
struct EndThenReadyCase {
    const char* name;
    std::string go;
    std::string end;  // the command that ends the held search
};

void PrintTo(const EndThenReadyCase& c, std::ostream* out) { *out << c.name; }

class SessionEndThenReady : public ::testing::TestWithParam<EndThenReadyCase> {};

TEST_P(SessionEndThenReady, BestmoveComesBeforeReadyok) {
    const EndThenReadyCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position startpos moves e2e4 e7e5");
    ASSERT_TRUE(session.expectQuietReady());
    const int32_t rounds = slowBuild() ? 4 : 12;
    for (int32_t round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        session.send(c.go);
        // Under way for a moment (some rounds at once), so that the end meets a running search.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 == 0 ? 0 : 20));
        session.sendRaw(c.end + "\nisready\n");
        std::vector<std::string> lines;
        ASSERT_TRUE(session.readUntil("readyok", lines, slowMargin(5000))) << session.transcript();
        int32_t bestmoves = 0;
        for (const std::string& line : lines) bestmoves += line.rfind("bestmove ", 0) == 0;
        EXPECT_EQ(1, bestmoves) << "readyok came before the stopped search's bestmove\n"
                                << session.transcript();
        session.send("isready");
        lines.clear();
        ASSERT_TRUE(session.readUntil("readyok", lines, slowMargin(2000))) << session.transcript();
        EXPECT_EQ(1u, lines.size()) << session.transcript();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionEndThenReady,
    ::testing::Values(
        EndThenReadyCase{"infinite_stop", "go infinite", "stop"},
        EndThenReadyCase{"ponder_stop", "go ponder wtime 60000 btime 60000", "stop"},
        EndThenReadyCase{"ponder_without_limit_ponderhit", "go ponder", "ponderhit"},
        EndThenReadyCase{"timed_stop", "go wtime 60000 btime 60000", "stop"},
        EndThenReadyCase{"setoption_ponder", "go infinite", "setoption name Ponder value false"},
        EndThenReadyCase{"setoption_threads", "go infinite", "setoption name Threads value 2"},
        EndThenReadyCase{"setoption_unknown", "go infinite", "setoption name NoSuchOption value 1"},
        EndThenReadyCase{"setoption_clear_hash", "go infinite", "setoption name Clear Hash"},
        EndThenReadyCase{"setoption_hash", "go infinite", "setoption name Hash value 16"}),
    [](const ::testing::TestParamInfo<EndThenReadyCase>& info) {
        return std::string(info.param.name);
    });

// "go ponder depth N" and "ponderhit": the search goes on to depth N and answers by itself; it
// neither ends at the ponderhit nor runs past N. Pondering that is already deeper than N when the
// ponderhit comes answers at once.
TEST(SessionPonderhitWithADepth, SearchesOnToThatDepth) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(MIDDLEGAME);
    ASSERT_TRUE(session.expectQuietReady());
    const int64_t depth = slowBuild() ? 8 : 10;
    session.send("go ponder depth " + std::to_string(depth));
    session.send("ponderhit");
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(20000))) << session.transcript();
    EXPECT_EQ(depth, deepestScoreDepth(answer.lines)) << session.transcript();
    EXPECT_TRUE(session.legalAfter(MIDDLEGAME, answer.bestmove));

    session.send(MIDDLEGAME);
    ASSERT_TRUE(session.expectQuietReady());
    session.send("go ponder depth 2");
    std::vector<std::string> lines;
    ASSERT_FALSE(session.readUntil("bestmove", lines, slowMargin(300))) << session.transcript();
    ASSERT_GT(deepestScoreDepth(lines), 2) << session.transcript();
    session.send("ponderhit");
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(1000))) << session.transcript();
    EXPECT_TRUE(session.legalAfter(MIDDLEGAME, answer.bestmove));
}

// KQ v K a few moves in: the table hands back mates whose distance the root's ply takes out of the
// mate range, as the largest score short of a mate. A bound from such a value is shown as a mate
// bound is, by the window's own bound, never as "cp 19899".
TEST(SessionMateZoneScores, NeverShownAsCentipawns) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send(KQ_K + " moves d2d3 e5e6");
    ASSERT_TRUE(session.expectQuietReady());
    session.send("go depth 19");
    SearchAnswer answer;
    ASSERT_TRUE(session.readSearchAnswer(answer, slowMargin(20000))) << session.transcript();
    for (const std::string& line : answer.scoreLines()) {
        const int64_t cp = numberAfter(line, "cp");
        if (line.find(" score cp ") == std::string::npos) continue;
        EXPECT_LE(cp < 0 ? -cp : cp, 19700) << line;
    }
}

}  // namespace
