// Static exchange evaluation of captures.
#include <gtest/gtest.h>

#include <string>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "eval/Evaluator.h"
#include "support/EngineTables.h"
#include "support/TestPositions.h"

namespace {

Square squareOf(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

class EvalExchangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTables(); }
    Evaluator evaluator;
};

struct ExchangeCase {
    const char* fen;
    const char* from;
    const char* to;
    int32_t promotion;
    int32_t expected;
    const char* why;
};

const ExchangeCase exchangeCases[] = {
    {START_FEN, "e2", "e4", EMPTY, 0, "quiet move"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", EMPTY, 0,
     "en passant: the target square is empty"},
    {"4k3/8/8/8/8/8/8/4QK2 b - - 0 1", "e1", "e8", EMPTY, 12800, "capture of the black king"},
    {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "a1", "e1", EMPTY, 12800, "capture of the white king"},
    {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", "d1", "d5", EMPTY, 1280, "undefended queen"},
    {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1", "d5", EMPTY, 100 - 1280,
     "queen takes a defended pawn"},
    {"4k3/8/4p3/3n4/8/2N5/8/4K3 w - - 0 1", "c3", "d5", EMPTY, 0,
     "knight for knight, pawn retakes"},
    {"4k3/8/3p4/4n3/8/8/1B6/4K3 w - - 0 1", "b2", "e5", EMPTY, 415 - 420, "bishop for knight"},
    {"5b1k/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", "e2", "e7", EMPTY, 420,
     "Rxe7, Bxe7, the rook from e1 joins through the opened file: 640 - 640 + 420"},
    {"4k3/8/3p4/4n3/8/8/1B6/Q3K3 w - - 0 1", "b2", "e5", EMPTY, 95,
     "the queen behind the bishop joins: BxN, PxB, QxP leaves black best off stopping: 415 - 420 + "
     "100"},
    {"4k3/8/3p4/4n3/8/8/1B6/R3K3 w - - 0 1", "b2", "e5", EMPTY, 415 - 420,
     "a rook behind the bishop on the diagonal never joins"},
    {"5b1k/4r3/8/8/8/8/4R3/4B1K1 w - - 0 1", "e2", "e7", EMPTY, 0,
     "a bishop behind the rook on the file never joins: Rxe7, Bxe7 and white is out of attackers"},
    {"3qk3/8/8/3p4/8/2N5/8/3RK3 w - - 0 1", "c3", "d5", EMPTY, 100,
     "the queen declines to retake, since the rook behind the knight would win her: +100"},
    {"7k/8/1n2b3/3p4/5N2/2N5/8/7K w - - 0 1", "c3", "d5", EMPTY, 100 - 415,
     "black retakes with the knight before the bishop (bishop first would give -310)"},
    {"r3k3/1P6/1n6/8/8/8/8/4K3 w - - 0 1", "b7", "a8", WHITE_QUEEN, 640 - 100,
     "promoting capture valued with the pawn: 640, knight retakes the pawn (-100)"},
    {START_FEN, "e4", "e7", EMPTY, 0, "no piece on the from square: nothing to exchange"},
};

TEST_F(EvalExchangeTest, EvalExchangeValues) {
    for (const ExchangeCase& c : exchangeCases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to + ": " + c.why);
        Board board;
        std::string reason;
        if (!board.setFromFen(c.fen, &reason)) {
            ADD_FAILURE() << "FEN refused: " << reason;
            continue;
        }
        const Move move{squareOf(c.from), squareOf(c.to), c.promotion, 0, TYPE_PENDING_CAPTURE};
        EXPECT_EQ(evaluator.evaluateExchange(board, move), c.expected);
    }
}

TEST_F(EvalExchangeTest, EvalExchangeIgnoresMovesOffTheBoard) {
    Board board;
    EXPECT_EQ(evaluator.evaluateExchange(board, emptyMove), 0);
    EXPECT_EQ(evaluator.evaluateExchange(board, Move{-1, 52, EMPTY, 0, 0}), 0);
    EXPECT_EQ(evaluator.evaluateExchange(board, Move{12, 64, EMPTY, 0, 0}), 0);
}

// A composed board (more pieces than any FEN may hold) where all 35 squares that can attack d4
// are filled: queens on the 27 line squares, colours alternating outward along each line, and
// knights on the 8 knight squares, colours alternating by square. Every piece takes part, so the
// exchange runs 35 captures, beyond any swap list sized for the 32 pieces of a legal game.
// White has 18 attackers and black 17, so white makes the last capture; every black recapture
// can be answered, and black does best not to recapture the first one: white nets the pawn. An
// exchange cut short after 32 captures would end on a black capture and give -315 instead.
TEST_F(EvalExchangeTest, EvalExchangeLongestSequenceOnComposedBoard) {
    Board board;
    ASSERT_TRUE(board.setFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    struct Placement {
        const char* square;
        Piece piece;
    };
    const Placement placements[] = {
        // target
        {"d4", BLACK_PAWN},
        // knights, by ascending square: white, black, white, ...
        {"c2", WHITE_KNIGHT},
        {"e2", BLACK_KNIGHT},
        {"b3", WHITE_KNIGHT},
        {"f3", BLACK_KNIGHT},
        {"b5", WHITE_KNIGHT},
        {"f5", BLACK_KNIGHT},
        {"c6", WHITE_KNIGHT},
        {"e6", BLACK_KNIGHT},
        // diagonals, nearest square first
        {"e5", WHITE_QUEEN},
        {"f6", BLACK_QUEEN},
        {"g7", WHITE_QUEEN},
        {"h8", BLACK_QUEEN},
        {"e3", WHITE_QUEEN},
        {"f2", BLACK_QUEEN},
        {"g1", WHITE_QUEEN},
        {"c5", WHITE_QUEEN},
        {"b6", BLACK_QUEEN},
        {"a7", WHITE_QUEEN},
        {"c3", WHITE_QUEEN},
        {"b2", BLACK_QUEEN},
        {"a1", WHITE_QUEEN},
        // rank and file, nearest square first
        {"e4", BLACK_QUEEN},
        {"f4", WHITE_QUEEN},
        {"g4", BLACK_QUEEN},
        {"h4", WHITE_QUEEN},
        {"c4", BLACK_QUEEN},
        {"b4", WHITE_QUEEN},
        {"a4", BLACK_QUEEN},
        {"d5", BLACK_QUEEN},
        {"d6", WHITE_QUEEN},
        {"d7", BLACK_QUEEN},
        {"d8", WHITE_QUEEN},
        {"d3", BLACK_QUEEN},
        {"d2", WHITE_QUEEN},
        {"d1", BLACK_QUEEN},
    };
    for (const Placement& p : placements) {
        ASSERT_EQ(board.squarePieces[squareOf(p.square)], EMPTY) << p.square;
        board.placePiece(p.piece, squareOf(p.square));
    }
    ASSERT_EQ(popCount(board.colorOccupancy[WHITE]), 18 + 1);  // attackers and the king
    ASSERT_EQ(popCount(board.colorOccupancy[BLACK]), 17 + 2);  // attackers, target and the king

    const Move capture{squareOf("c2"), squareOf("d4"), EMPTY, 0, TYPE_PENDING_CAPTURE};
    EXPECT_EQ(evaluator.evaluateExchange(board, capture), 100);
}

}  // namespace
