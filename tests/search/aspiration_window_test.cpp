// The aspiration window of the iterations: the first five search with the full window, and
// from the sixth on the root search gets a window around the last score, for every score short
// of a mate however large (a big material edge included), its half-width following how much the
// last three scores moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Output.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/EngineTables.h"

namespace {

// One "info depth D score ..." line and the half-width the root search had when it was written.
struct ShownScore {
    int32_t depth;
    int32_t score;  // centipawns; the line's kind is checked apart
    bool mate;
    bool bound;  // "lowerbound" or "upperbound"
    int32_t halfWidth;
    std::string line;
};

int32_t numberAfterWord(const std::string& line, const std::string& word) {
    const std::string key = " " + word + " ";
    const std::string::size_type at = line.find(key);
    if (at == std::string::npos) return 0;
    return static_cast<int32_t>(std::strtol(line.c_str() + at + key.size(), nullptr, 10));
}

std::vector<ShownScore> searchShowingWindows(const std::string& fen, int32_t depth) {
    SearchController* controller = SearchController::getInstance();
    controller->clearTable();
    auto search = std::make_unique<SimplePVSearch>();
    search->controller = controller;
    search->maxDepth = depth;
    search->fixedDepth = true;
    search->infinite = false;
    std::vector<ShownScore> shown;
    SimplePVSearch* const running = search.get();
    setOutputCapture([&shown, running](const std::string& line) {
        if (line.rfind("info depth ", 0) != 0 || line.find(" score ") == std::string::npos) return;
        ShownScore s;
        s.depth = numberAfterWord(line, "depth");
        s.mate = line.find(" score mate ") != std::string::npos;
        s.score = s.mate ? 0 : numberAfterWord(line, "cp");
        s.bound = line.find("bound ") != std::string::npos;
        s.halfWidth = running->aspirationDelta;
        s.line = line;
        shown.push_back(s);
    });
    Board board = boardFromFen(fen);
    search->search(board);
    setOutputCapture(nullptr);
    controller->clearTable();
    return shown;
}

struct BigScoreCase {
    const char* name;
    const char* fen;
    int32_t sign;  // of the side to move's score
};

void PrintTo(const BigScoreCase& c, std::ostream* out) { *out << c.name; }

class SearchAspirationBigScore : public ::testing::TestWithParam<BigScoreCase> {};

TEST_P(SearchAspirationBigScore, WindowFromTheSixthIterationOn) {
    const BigScoreCase& c = GetParam();
    constexpr int32_t depth = 8;
    const std::vector<ShownScore> shown = searchShowingWindows(c.fen, depth);

    // The premise: every score is a plain one, far above 1999 for the side that is ahead. An
    // iteration's score is that of the last line of its depth, when that line is exact.
    std::map<int32_t, int32_t> iterationScore;
    std::map<int32_t, bool> exactAtEnd;
    for (const ShownScore& s : shown) {
        ASSERT_FALSE(s.mate) << "a mate is in sight: " << s.line;
        EXPECT_GT(c.sign * s.score, 2000) << s.line;
        iterationScore[s.depth] = s.score;
        exactAtEnd[s.depth] = !s.bound;
    }
    for (int32_t k = 1; k <= depth; ++k) ASSERT_EQ(1u, iterationScore.count(k)) << "depth " << k;

    for (const ShownScore& s : shown) {
        if (s.depth <= 5) {
            EXPECT_EQ(0, s.halfWidth)
                << "the first five iterations use the full window: " << s.line;
            continue;
        }
        EXPECT_GT(s.halfWidth, 0) << "iteration " << s.depth << " searched with the full window "
                                  << "after a score of " << iterationScore[s.depth - 1] << ": "
                                  << s.line;
        const int32_t k = s.depth;
        if (exactAtEnd[k - 1] && exactAtEnd[k - 2] && exactAtEnd[k - 3]) {
            EXPECT_EQ(aspirationHalfWidth(iterationScore[k - 1], iterationScore[k - 2],
                                          iterationScore[k - 3]),
                      s.halfWidth)
                << s.line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchAspirationBigScore,
    ::testing::Values(
        // Two queens up, every file closed by a pawn pair: scores near +2800 and no mate within
        // the depth.
        BigScoreCase{"TwoQueensUp", "4k3/8/8/pppppppp/PPPPPPPP/8/8/2QQK3 w - - 0 1", 1},
        // The same position with the other side to move: scores near -2700.
        BigScoreCase{"TwoQueensDown", "4k3/8/8/pppppppp/PPPPPPPP/8/8/2QQK3 b - - 0 1", -1}),
    [](const ::testing::TestParamInfo<BigScoreCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
