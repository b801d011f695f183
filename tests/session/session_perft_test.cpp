// The engine's own test commands over the real program: the "perft" report and its totals on
// the published positions, the depths it reads from odd numbers, and the "test" self-test report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/EngineProcess.h"
#include "support/SessionScript.h"
#include "support/TestPositions.h"
#include "support/UciSession.h"

namespace {

const std::string WHITE_MATED_FEN = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const std::string BLACK_STALEMATED_FEN = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

// ---------------------------------------------------------------------------------------------
// The report of one "perft" line: its exact lines, the depth read from the number, and the
// position left as it was.

struct ReportCase {
    const char* name;
    std::string fen;
    std::string command;
    int64_t count;
    bool countsMoves;     // "Node count: " and "Time: " lines, for a depth of 1 or more
    int64_t perft1After;  // perft 1 of the position afterwards: the position is unchanged
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class SessionPerftReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(SessionPerftReport, ExactLinesAndPositionUnchanged) {
    const ReportCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position fen " + c.fen);
    int64_t count = -1;
    bool countsMoves = false;
    ASSERT_TRUE(session.perft(c.command, count, countsMoves));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(countsMoves, c.countsMoves);
    ASSERT_TRUE(session.expectQuietReady()) << "lines after the report";
    ASSERT_TRUE(session.perftCount(1, count));
    EXPECT_EQ(count, c.perft1After);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionPerftReport,
    ::testing::Values(
        ReportCase{"depth_1", START_FEN, "perft 1", 20, true, 20},
        ReportCase{"depth_3", START_FEN, "perft 3", 8902, true, 20},
        ReportCase{"bare_perft_is_depth_0", START_FEN, "perft", 1, false, 20},
        ReportCase{"depth_0", KIWIPETE_FEN, "perft 0", 1, false, 48},
        ReportCase{"negative_depth_is_0", KIWIPETE_FEN, "perft -1", 1, false, 48},
        ReportCase{"depth_wraps_to_1", START_FEN, "perft 4294967297", 20, true, 20},
        ReportCase{"words_after_the_depth", KIWIPETE_FEN, "perft 2 3 4", 2039, true, 48},
        ReportCase{"kiwipete_after_depth_3", KIWIPETE_FEN, "perft 3", 97862, true, 48},
        ReportCase{"checkmated", WHITE_MATED_FEN, "perft 1", 0, true, 0},
        ReportCase{"checkmated_deeper", WHITE_MATED_FEN, "perft 3", 0, true, 0},
        ReportCase{"stalemated", BLACK_STALEMATED_FEN, "perft 2", 0, true, 0},
        ReportCase{"most_moves", MOST_MOVES_FEN, "perft 1", 218, true, 218}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// The "perft" command counts the position set by "position startpos moves", too.
TEST(SessionPerftReport, CountsThePositionAfterMoves) {
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position startpos moves e2e4 e7e5");
    int64_t count = 0;
    ASSERT_TRUE(session.perftCount(2, count));
    EXPECT_EQ(count, 835);
    ASSERT_TRUE(session.perftCount(1, count));
    EXPECT_EQ(count, 29);
}

// ---------------------------------------------------------------------------------------------
// Published totals at modest depths: every depth from 1 up, for the six standard positions.

struct TotalsCase {
    const char* name;
    std::string fen;
    std::vector<int64_t> totals;  // depth 1, 2, ...
};

void PrintTo(const TotalsCase& c, std::ostream* out) { *out << c.name; }

class SessionPerftTotals : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(SessionPerftTotals, MatchPublishedCounts) {
    const TotalsCase& c = GetParam();
    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position fen " + c.fen);
    for (uint64_t i = 0; i < c.totals.size(); ++i) {
        const int32_t depth = static_cast<int32_t>(i) + 1;
        int64_t count = 0;
        ASSERT_TRUE(session.perftCount(depth, count));
        EXPECT_EQ(count, c.totals[i]) << c.name << " depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionPerftTotals,
    ::testing::Values(TotalsCase{"start", START_FEN, {20, 400, 8902, 197281}},
                      TotalsCase{"kiwipete", KIWIPETE_FEN, {48, 2039, 97862}},
                      TotalsCase{"position3", POSITION3_FEN, {14, 191, 2812, 43238}},
                      TotalsCase{"position4", POSITION4_FEN, {6, 264, 9467}},
                      TotalsCase{"position4_mirrored", POSITION4_MIRRORED_FEN, {6, 264, 9467}},
                      TotalsCase{"position5", POSITION5_FEN, {44, 1486, 62379}},
                      TotalsCase{"position6", POSITION6_FEN, {46, 2079, 89890}}),
    [](const ::testing::TestParamInfo<TotalsCase>& info) { return std::string(info.param.name); });

// The deep totals take a minute or more; the test command runs them once per program.
TEST(SessionDeepPerft, PublishedDeepTotals) {
    const char* wanted = std::getenv("ENGINE_DEEP_PERFT");
    if (wanted == nullptr || std::string(wanted) != "1")
        GTEST_SKIP() << "set ENGINE_DEEP_PERFT=1 to run";
    struct Deep {
        const char* name;
        std::string fen;
        int32_t depth;
        int64_t total;
    };
    const std::vector<Deep> cases = {
        {"start", START_FEN, 6, 119060324},        {"kiwipete", KIWIPETE_FEN, 5, 193690690},
        {"position3", POSITION3_FEN, 6, 11030083}, {"position4", POSITION4_FEN, 5, 15833292},
        {"position5", POSITION5_FEN, 5, 89941194}, {"position6", POSITION6_FEN, 5, 164075551},
    };
    UciSession session;
    ASSERT_TRUE(session.start());
    for (const Deep& c : cases) {
        session.send("position fen " + c.fen);
        int64_t count = 0;
        const int64_t started = monotonicMillis();
        ASSERT_TRUE(session.perftCount(c.depth, count, int64_t(900) * 1000)) << c.name;
        EXPECT_EQ(count, c.total) << c.name;
        const int64_t millis = monotonicMillis() - started;
        std::printf("%s perft %d: %lld leaves in %lld ms\n", c.name, static_cast<int>(c.depth),
                    static_cast<long long>(count), static_cast<long long>(millis));
    }
}

// ---------------------------------------------------------------------------------------------
// "test": the self-test report of its four boards, line by line.

struct SelfTestBoard {
    std::vector<std::string> ranks;  // rank 8 first, one letter or blank per file
    int32_t sideToMove;
    int64_t moves;  // pseudo-legal moves per pass; the report shows a million times that
    int32_t moveCounter;
};

std::string rankLine(int32_t rank, const std::string& letters) {
    std::string line = std::to_string(rank) + "|";
    for (const char letter : letters) line += std::string(" ") + letter + " |";
    return line;
}

TEST(SessionSelfTest, ReportOfTheFourBoards) {
    if (slowBuild()) GTEST_SKIP() << "four million passes take too long in a slow build";
    // The 17-move game, the start position, the 9-move game (both with black in check from the
    // queen), and the FEN after 1. e4.
    const std::vector<SelfTestBoard> boards = {
        {{"rnbqkbnN", "        ", "pppppp p", "       Q", "  PPP   ", "  N     ", "PP   PPP",
          "R B KB R"},
         1,
         19,
         18},
        {{"rnbqkbnr", "pppppppp", "        ", "        ", "        ", "        ", "PPPPPPPP",
          "RNBQKBNR"},
         0,
         20,
         1},
        {{"rnbqkbnr", "pppp    ", "    ppQp", "        ", "   PP   ", "  N     ", "PPP  PPP",
          "R B KBNR"},
         1,
         24,
         10},
        {{"rnbqkbnr", "pppppppp", "        ", "        ", "    P   ", "        ", "PPPP PPP",
          "RNBQKBNR"},
         1,
         20,
         1},
    };
    const std::string underscores(34, '_');
    const std::string fileLine = "    a   b   c   d   e   f   g   h ";
    static const std::regex number("(0|[1-9][0-9]*)");

    UciSession session;
    ASSERT_TRUE(session.start());
    session.send("position fen " + std::string(KIWIPETE_FEN));
    session.send("test");
    const int64_t timeout = int64_t(120) * 1000;
    ASSERT_TRUE(session.expect("teste -----------------------------", timeout));
    for (uint64_t b = 0; b < boards.size(); ++b) {
        const SelfTestBoard& board = boards[b];
        SCOPED_TRACE("board " + std::to_string(b + 1));
        ASSERT_TRUE(session.expect(underscores, timeout));
        for (int32_t rank = 8; rank >= 1; --rank) {
            ASSERT_TRUE(session.expect(rankLine(rank, board.ranks[static_cast<uint64_t>(8 - rank)]),
                                       timeout));
            ASSERT_TRUE(session.expect(underscores, timeout));
        }
        ASSERT_TRUE(session.expect(fileLine, timeout));

        // Label, then the number; every label is 13 characters wide.
        std::vector<std::string> values;
        for (const char* label :
             {"sideToMove:  ", "Key inc:     ", "Key gen:     ", "Time:        ", "Perft:       ",
              "MoveCounter: ", "NPS:         "}) {
            std::string line;
            ASSERT_TRUE(session.next(line, timeout));
            ASSERT_EQ(line.compare(0, 13, label), 0)
                << "expected the label \"" << label << "\": " << line;
            values.push_back(line.substr(13));
            ASSERT_TRUE(std::regex_match(values.back(), number)) << line;
        }
        EXPECT_EQ(values[0], std::to_string(board.sideToMove));
        EXPECT_EQ(values[1], values[2]) << "the incremental key differs from the computed one";
        EXPECT_EQ(values[4], std::to_string(board.moves * 1000000));
        EXPECT_EQ(values[5], std::to_string(board.moveCounter));
        const int64_t nps = std::strtoll(values[6].c_str(), nullptr, 10);
        EXPECT_GT(nps, 0);
        EXPECT_LE(nps, board.moves * 1000000) << "moves per second above the moves made";
    }
    ASSERT_TRUE(session.expectQuietReady()) << "lines after the fourth report";
    // The self-test works on boards of its own.
    int64_t count = 0;
    ASSERT_TRUE(session.perftCount(1, count));
    EXPECT_EQ(count, 48);
}

}  // namespace
