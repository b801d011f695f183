// Perft through the staged selection: the published totals at small depths, the bounds of the
// depth, positions without moves, the report lines and the board left as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Output.h"
#include "search/SimplePVSearch.h"
#include "support/MoveSets.h"
#include "support/TestPositions.h"

using namespace move_sets;

namespace {

struct PerftCase {
    const char* fen;
    int32_t depth;
    int64_t leaves;
};

// Lines written while the object lives; standard output is restored afterwards.
class OutputRecorder {
public:
    OutputRecorder() {
        setOutputCapture([this](const std::string& line) { lines.push_back(line); });
    }
    ~OutputRecorder() { setOutputCapture(nullptr); }
    std::vector<std::string> lines;
};

int64_t quietPerft(Board& board, int32_t depth, int32_t ply = 1) {
    auto search = std::make_unique<SimplePVSearch>();
    search->outputEnabled = false;
    return search->perft(board, depth, ply);
}

void expectSameBoard(const Board& before, const Board& after) {
    EXPECT_EQ(before.key, after.key);
    EXPECT_EQ(0, std::memcmp(before.squarePieces, after.squarePieces, sizeof(before.squarePieces)));
    EXPECT_EQ(
        0, std::memcmp(before.pieceBitboards, after.pieceBitboards, sizeof(before.pieceBitboards)));
    EXPECT_EQ(before.sideToMove, after.sideToMove);
    EXPECT_EQ(before.castlingRights[0], after.castlingRights[0]);
    EXPECT_EQ(before.castlingRights[1], after.castlingRights[1]);
    EXPECT_EQ(before.enPassantSquare, after.enPassantSquare);
    EXPECT_EQ(before.halfMoveClock, after.halfMoveClock);
    EXPECT_EQ(before.moveCounter, after.moveCounter);
    EXPECT_EQ(before.gamePhase, after.gamePhase);
}

}  // namespace

TEST(SearchPerft, PublishedTotalsAtSmallDepths) {
    const PerftCase cases[] = {
        {START_FEN, 1, 20},
        {START_FEN, 2, 400},
        {START_FEN, 3, 8902},
        {START_FEN, 4, 197281},
        {KIWIPETE_FEN, 1, 48},
        {KIWIPETE_FEN, 2, 2039},
        {KIWIPETE_FEN, 3, 97862},
        {POSITION3_FEN, 4, 43238},
        {POSITION4_FEN, 3, 9467},
        {POSITION5_FEN, 3, 62379},
        {POSITION6_FEN, 3, 89890},
        {MOST_MOVES_FEN, 1, 218},
        // Checkmated and stalemated: no legal move at all.
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1, 0},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1, 0},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, 0},
    };
    for (const PerftCase& c : cases) {
        Board board = boardFromFen(c.fen);
        const Board before = board;
        EXPECT_EQ(c.leaves, quietPerft(board, c.depth)) << c.fen << " depth " << c.depth;
        expectSameBoard(before, board);
    }
}

TEST(SearchPerft, DepthBounds) {
    Board board = boardFromFen(START_FEN);
    // Depth 0 is the position itself; a negative depth counts as 0.
    for (int32_t depth : {0, -1, -7, INT32_MIN}) {
        OutputRecorder recorder;
        auto search = std::make_unique<SimplePVSearch>();
        EXPECT_EQ(1, search->perft(board, depth, 1)) << depth;
        EXPECT_TRUE(recorder.lines.empty()) << depth;
    }
    // Each level indexes the killers by its ply: from ply 100 only one more level is counted.
    EXPECT_EQ(20, quietPerft(board, 3, MAX_PLY));
    EXPECT_EQ(400, quietPerft(board, 5, MAX_PLY - 1));
    EXPECT_EQ(1, quietPerft(board, 3, MAX_PLY + 1));
}

TEST(SearchPerft, ReportLinesOnlyAtTheTopLevel) {
    Board board = boardFromFen(START_FEN);
    {
        OutputRecorder recorder;
        auto search = std::make_unique<SimplePVSearch>();
        EXPECT_EQ(400, search->perft(board, 2, 1));
        ASSERT_EQ(2u, recorder.lines.size());
        EXPECT_EQ("Node count: 400", recorder.lines[0]);
        const std::string time = recorder.lines[1];
        ASSERT_EQ(0u, time.rfind("Time: ", 0)) << time;
        const std::string number = time.substr(6);
        ASSERT_FALSE(number.empty());
        EXPECT_EQ(std::string::npos, number.find_first_not_of("0123456789")) << time;
    }
    {
        OutputRecorder recorder;
        auto search = std::make_unique<SimplePVSearch>();
        search->outputEnabled = false;
        EXPECT_EQ(20, search->perft(board, 1, 1));
        EXPECT_TRUE(recorder.lines.empty());
    }
    {
        OutputRecorder recorder;
        auto search = std::make_unique<SimplePVSearch>();
        EXPECT_EQ(20, search->perft(board, 1, 2));  // not the top level
        EXPECT_TRUE(recorder.lines.empty());
    }
}

TEST(SearchPerft, KillersAndHistoryLeftByASearchChangeNoTotal) {
    // A search object that has searched before holds killers and history; the selection must
    // still hand out every move once, whatever they are.
    Board board = boardFromFen(KIWIPETE_FEN);
    auto search = std::make_unique<SimplePVSearch>();
    search->outputEnabled = false;
    std::mt19937 random(7);
    for (auto& slots : search->killers) {
        for (Move& killer : slots) {
            killer = Move{static_cast<int32_t>(random() % 64), static_cast<int32_t>(random() % 64),
                          EMPTY, 0, TYPE_KILLER1};
        }
    }
    // Killers that are quiet moves of the position and of its children, and killers whose
    // target is occupied here: losing captures (f3xf6, b6xd5), which come out last.
    search->killers[1][0] = Move{squareAt("f3"), squareAt("f6"), EMPTY, 0, TYPE_KILLER1};
    search->killers[1][1] = Move{squareAt("e1"), squareAt("d1"), EMPTY, 0, TYPE_KILLER2};
    search->killers[2][0] = Move{squareAt("b6"), squareAt("d5"), EMPTY, 0, TYPE_KILLER1};
    search->killers[2][1] = Move{squareAt("a6"), squareAt("b7"), EMPTY, 0, TYPE_KILLER2};
    search->killers[3][0] = Move{squareAt("a2"), squareAt("a3"), EMPTY, 0, TYPE_KILLER1};
    for (auto& row : search->history) {
        for (int32_t& entry : row) entry = static_cast<int32_t>(random() % 100000);
    }
    EXPECT_EQ(97862, search->perft(board, 3, 1));
}
