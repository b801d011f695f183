// The board grid and the self-test report.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/BoardChecks.h"
#include "support/TestPositions.h"

using namespace board_test;

namespace {

// Splits captured output at the line breaks. A final line break adds no empty entry, so the size
// is the number of printed lines; blank lines in between are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    return result;
}

TEST(BoardSelfTest, GridShowsOnlyAgreeingSquares) {
    Board board = boardFromFen(startPositionFen);
    // Only one of the two piece representations is changed, so they disagree about this square,
    // and the grid must leave it blank.
    board.squarePieces[28] = WHITE_QUEEN;  // e4 without the bitboard bit
    ::testing::internal::CaptureStdout();
    board.print("> ");
    const std::vector<std::string> grid = lines(::testing::internal::GetCapturedStdout());
    // Eight ranks with a bar above each make 16 lines; the closing bar and the file letters make
    // 18. Rank r is therefore at index 1 + 2 * (8 - r), which puts rank 4 at 9.
    ASSERT_EQ(grid.size(), 18u);
    // As wide as a rank row: two characters for the number and its border, then four for each of
    // eight squares.
    const std::string bar = "> " + std::string(34, '_');
    EXPECT_EQ(grid[0], bar);
    EXPECT_EQ(grid[1], "> 8| r | n | b | q | k | b | n | r |");
    EXPECT_EQ(grid[2], bar);
    EXPECT_EQ(grid[5], "> 6|   |   |   |   |   |   |   |   |");
    EXPECT_EQ(grid[9], "> 4|   |   |   |   |   |   |   |   |");
    EXPECT_EQ(grid[13], "> 2| P | P | P | P | P | P | P | P |");
    EXPECT_EQ(grid[15], "> 1| R | N | B | Q | K | B | N | R |");
    EXPECT_EQ(grid[16], bar);
    EXPECT_EQ(grid[17], ">     a   b   c   d   e   f   g   h ");
}

TEST(BoardSelfTest, ReportOnTwoPositions) {
    struct Case {
        const char* fen;
        const char* side;
        int32_t moveCounter;
    };
    const int64_t passes = 2000;
    for (const Case& c : {Case{START_FEN, "0", 1}, Case{AFTER_E2E4_FEN, "1", 1}}) {
        Board board = boardFromFen(c.fen);
        const Board before = board;
        ::testing::internal::CaptureStdout();
        board.runSelfTest(passes);
        const std::vector<std::string> out = lines(::testing::internal::GetCapturedStdout());
        // The report is the 18-line grid, here without a prefix, followed by seven labelled
        // values.
        ASSERT_EQ(out.size(), 18u + 7u) << c.fen;
        EXPECT_EQ(out[1], "8| r | n | b | q | k | b | n | r |");
        // Each label is padded to 13 characters, so the value starts at the same column in each
        // line.
        const std::vector<std::string> labels = {
            "sideToMove:  ", "Key inc:     ", "Key gen:     ", "Time:        ",
            "Perft:       ", "MoveCounter: ", "NPS:         "};
        std::vector<std::string> values;
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::string& line = out[18 + i];
            ASSERT_EQ(line.substr(0, 13), labels[i]) << line;
            // The label comparison above guarantees at least 13 characters; substr would throw on
            // a shorter line.
            values.push_back(line.substr(13));
            ASSERT_FALSE(values.back().empty());
            // Digits only, which rules out signs and stray spaces and lets the time be parsed as a
            // number below.
            ASSERT_EQ(values.back().find_first_not_of("0123456789"), std::string::npos) << line;
        }
        EXPECT_EQ(values[0], c.side);
        EXPECT_EQ(values[1], std::to_string(before.key));
        // Both printed keys must equal the key the board had before the run.
        EXPECT_EQ(values[2], values[1]);
        // Both positions have 20 legal moves, so 2000 passes give 40000.
        EXPECT_EQ(values[4], std::to_string(20 * passes));
        EXPECT_EQ(values[5], std::to_string(c.moveCounter));
        // Under a second the rate shows the count itself.
        if (std::stoll(values[3]) < 1000) {
            EXPECT_EQ(values[6], values[4]);
        }
        EXPECT_EQ(difference(board, before), "");
    }
}

}  // namespace
