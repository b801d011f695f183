// The "info" report and the move text of the search.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "core/Output.h"
#include "search/SimplePVSearch.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Collects output lines for as long as the object lives. The installed callback holds a pointer to
// this object, so it must stay where it was built: a copy or move would leave the lines going to
// the old one.
class CapturedLines {
public:
    CapturedLines() {
        setOutputCapture([this](const std::string& line) { lines.push_back(line); });
    }
    // Uninstalls the callback before the vector it writes to is destroyed. It sets no capture at
    // all rather than an earlier one, so two of these must not overlap.
    ~CapturedLines() { setOutputCapture(nullptr); }
    std::vector<std::string> lines;
};

// Squares count from a1 = 0 along each rank, so e2 is 1 * 8 + 4 = 12 and e4 is 3 * 8 + 4 = 28.
Move makeMove(Square from, Square to, Piece promotion = EMPTY) {
    return Move{from, to, promotion, 0, 0};
}

// The clear must come first, since the length doubles as the write index. Nothing here checks the
// capacity, so callers pass short lines.
PrincipalVariation lineOf(const std::vector<Move>& moves) {
    PrincipalVariation pv;
    pv.clear();
    for (const Move& move : moves) pv.moves[pv.length++] = move;
    return pv;
}

TEST(SearchMoveText, CoordinatesAndPromotionLetters) {
    struct Case {
        Move move;
        const char* text;
    };
    // Castling is written as the king's two-square step, and the promotion letter is lower case
    // for both colours. A square outside 0 to 63 on either end gives an empty text.
    const Case cases[] = {
        {makeMove(12, 28), "e2e4"},
        {makeMove(4, 6), "e1g1"},
        {makeMove(60, 58), "e8c8"},
        {makeMove(0, 63), "a1h8"},
        {makeMove(52, 60, WHITE_QUEEN), "e7e8q"},
        {makeMove(49, 56, WHITE_KNIGHT), "b7a8n"},
        {makeMove(14, 6, BLACK_ROOK), "g2g1r"},
        {makeMove(9, 1, BLACK_BISHOP), "b2b1b"},
        {emptyMove, ""},
        {makeMove(64, 28), ""},
        {makeMove(12, 64), ""},
        {makeMove(-1, 28), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moveToString(c.move), c.text) << c.move.from << "-" << c.move.to;
    }
}

// nps is nodes per second of the time shown: nodes x 1000 / ms, 0 ms counting as 1.
TEST(SearchInfoReport, NodeRateIsNodesPerSecond) {
    struct Case {
        int64_t nodes;
        int64_t timeMs;
        int64_t nps;
    };
    // The division rounds down: 1000 * 1000 / 999 is 1001.001 and shows as 1001.
    const Case cases[] = {
        {0, 0, 0},
        {1, 0, 1000},
        {999, 1, 999000},
        {1000, 999, 1001},
        {1000, 1000, 1000},
        {2000000, 1999, 1000500},  // not twice the rate, as whole seconds would give
        {5000000, 500, 10000000},  // nor the node count, under a second
        {INT64_C(1000000000000), 3600000, 277777777},
        {INT64_C(9000000000000), 1, INT64_C(9000000000000000)},  // no overflow in 64 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.nps, nodesPerSecond(c.nodes, c.timeMs)) << c.nodes << " nodes in " << c.timeMs;
    }
}

TEST(SearchInfoReport, ScoreTextBoundsAndNodeRate) {
    struct Case {
        int32_t score;
        int64_t timeMs;
        int32_t alpha;
        int32_t beta;
        const char* scoreText;
        int64_t nps;
    };
    // nodes = 12345 throughout.
    const Case cases[] = {
        {35, 0, -20000, 20000, "cp 35", 12345000},  // under a millisecond counts as one
        {-35, 1000, -20000, 20000, "cp -35", 12345},
        {19700, 1001, -20000, 20000, "cp 19700", 12332},
        {-19700, 1999, -20000, 20000, "cp -19700", 6175},
        // Mate scores are those within the mate range of 20000, the rule of the whole search.
        {19899, 2000, -20000, 20000, "cp 19899", 6172},
        {-19899, 2000, -20000, 20000, "cp -19899", 6172},
        {19900, 2000, -20000, 20000, "mate 50", 6172},
        {-19900, 2000, -20000, 20000, "mate -50", 6172},
        {19999, 2999, -20000, 20000, "mate 1", 4116},
        {19997, 10000, -20000, 20000, "mate 2", 1234},
        {-19998, 1, -20000, 20000, "mate -1", 12345000},
        {-19996, 7, -20000, 20000, "mate -2", 1763571},
        {-20000, 0, -20000, 20000, "mate 0 upperbound", 12345000},
        {50, 0, 10, 50, "cp 50 lowerbound", 12345000},
        {60, 0, 10, 50, "cp 60 lowerbound", 12345000},
        {10, 0, 10, 50, "cp 10 upperbound", 12345000},
        {11, 0, 10, 50, "cp 11", 12345000},
        {19999, 0, 100, 150, "mate 1 lowerbound", 12345000},
    };
    auto search = std::make_unique<SimplePVSearch>();
    // No search runs; the report takes its node count from this field.
    search->nodes = 12345;
    const PrincipalVariation pv = lineOf({makeMove(12, 28), makeMove(52, 36), makeMove(6, 21)});
    for (const Case& c : cases) {
        // A new capture for each case, so the comparison sees the lines of one call only.
        CapturedLines out;
        search->printInfo(pv, c.score, c.timeMs, 17, 7, 11, c.alpha, c.beta);
        const std::string time = std::to_string(c.timeMs);
        const std::string nps = std::to_string(c.nps);
        // Comparing the whole vector also fixes the number and order of the lines. Hashfull 17,
        // depth 7 and seldepth 11 all differ, so swapped arguments would show.
        const std::vector<std::string> expected = {
            "info depth 7 seldepth 11",
            "info depth 7 score " + std::string(c.scoreText) + " time " + time +
                " nodes 12345 nps " + nps + " pv e2e4 e7e5 g1f3",
            "info nodes 12345 time " + time + " nps " + nps + " hashfull 17",
        };
        EXPECT_EQ(out.lines, expected) << "score " << c.score;
    }
}

TEST(SearchInfoReport, NothingForAnEmptyLineOrDisabledOutput) {
    auto search = std::make_unique<SimplePVSearch>();
    PrincipalVariation empty;
    empty.clear();
    {
        // Output keeps its default setting here, with which the other tests do get lines, so the
        // silence comes from the empty line alone. The braces end this capture before the next
        // begins.
        CapturedLines out;
        search->printInfo(empty, 10, 5, 0, 3, 3, -20000, 20000);
        EXPECT_TRUE(out.lines.empty());
    }
    {
        CapturedLines out;
        search->outputEnabled = false;
        // The line holds a move this time, leaving the switch as the one reason for silence.
        search->printInfo(lineOf({makeMove(12, 28)}), 10, 5, 0, 3, 3, -20000, 20000);
        EXPECT_TRUE(out.lines.empty());
    }
}

TEST(SearchInfoReport, NodeCountsBeyond32Bits) {
    auto search = std::make_unique<SimplePVSearch>();
    // Above 2^32 = 4294967296: cut to 32 bits, the count would show as 1705032704.
    search->nodes = INT64_C(6000000000);
    CapturedLines out;
    search->printInfo(lineOf({makeMove(12, 28)}), 0, 3000, 999, 40, 60, -20000, 20000);
    // Stops the test on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[1],
              "info depth 40 score cp 0 time 3000 nodes 6000000000 nps 2000000000 pv e2e4");
    EXPECT_EQ(out.lines[2], "info nodes 6000000000 time 3000 nps 2000000000 hashfull 999");
}

}  // namespace
