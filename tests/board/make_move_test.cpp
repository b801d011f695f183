// Making and unmaking the special moves and the null move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BoardChecks.h"
#include "support/TestPositions.h"

using namespace board_test;

namespace {

Move moveOf(const Board& board, const std::string& text) {
    // Finds the generated move with that text, so the record carries what the generator gives.
    MoveIterator it;
    board.addAllMoves(it, board.sideToMove);
    for (const Move& m : listMoves(it))
        if (moveText(m) == text) return m;
    ADD_FAILURE() << "no move " << text;
    return emptyMove;
}

struct MoveCase {
    std::string fen;
    std::string move;
    std::string after;  // FEN of the position the move reaches
};

// Each special move reaches the same record as setting its result from FEN (apart from the
// history and castled flag), and unmaking restores every field.
TEST(BoardMakeMove, SpecialMovesReachTheRightPosition) {
    const std::vector<MoveCase> cases = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 0 2"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 0 2"},
        // A king move without castling loses both rights and counts as reversible.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1f1", "r3k2r/8/8/8/8/8/8/R4K1R b kq - 6 1"},
        // A rook leaving a1 loses only the queen side.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "a1a2", "r3k2r/8/8/8/8/8/R7/4K2R b Kkq - 6 1"},
        // Capturing the rook on h8 takes Black's king-side right; leaving h1 White's.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "h1h8", "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", "a8a1", "4k2r/8/8/8/8/8/8/r3K2R w Kk - 0 2"},
        // The double push marks the pawn itself, capturable or not.
        {startPositionFen, "e2e4", AFTER_E2E4_FEN},
        // En passant takes the pawn beside, not a piece on the destination.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 1", "e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 3 1", "e4d3", "4k3/8/8/8/8/3p4/8/4K3 w - - 0 2"},
        // Promotions by push and by capture, every piece.
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "rQ2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "rN2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8r", "R3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8b", "B3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", "g2h1q", "4k3/8/8/8/8/8/8/4K2q w - - 0 2"},
    };
    for (const MoveCase& c : cases) {
        Board board = boardFromFen(c.fen);
        const Board before = board;
        const Move move = moveOf(board, c.move);
        UndoRecord undo;
        board.makeMove(move, undo);
        EXPECT_EQ(inconsistency(board), "") << c.move;
        Board expected = boardFromFen(c.after);
        expected.moveCounter = board.moveCounter;
        expected.startMoveCounter = board.startMoveCounter;
        expected.keyHistory[keyHistoryIndex(board.startMoveCounter)] =
            board.keyHistory[keyHistoryIndex(board.startMoveCounter)];
        expected.keyHistory[keyHistoryIndex(board.moveCounter)] = board.key;
        expected.hasCastled[0] = board.hasCastled[0];
        expected.hasCastled[1] = board.hasCastled[1];
        expected.gamePhase = board.gamePhase;  // stepped, checked separately
        EXPECT_EQ(difference(board, expected), "") << c.fen << " " << c.move;
        EXPECT_EQ(board.moveCounter, before.moveCounter + 1);
        board.unmakeMove(undo);
        EXPECT_EQ(difference(board, before), "") << "unmaking " << c.move;
    }
}

TEST(BoardMakeMove, CastlingMarksTheSideUntilUnmade) {
    Board board = boardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1");
    UndoRecord undo;
    board.makeMove(moveOf(board, "e1g1"), undo);
    EXPECT_TRUE(undo.castledWhiteKingSide);
    EXPECT_TRUE(board.hasCastled[WHITE]);
    EXPECT_FALSE(board.hasCastled[BLACK]);
    UndoRecord reply;
    board.makeMove(moveOf(board, "a8b8"), reply);
    board.unmakeMove(reply);
    EXPECT_FALSE(board.mayCastle(WHITE, KING_SIDE));
    EXPECT_FALSE(board.mayCastle(WHITE, QUEEN_SIDE));
    board.unmakeMove(undo);
    EXPECT_FALSE(board.hasCastled[WHITE]);
    EXPECT_TRUE(board.mayCastle(WHITE, KING_SIDE));
    EXPECT_EQ(board.squarePieces[7], WHITE_ROOK);
}

TEST(BoardMakeMove, EnPassantRecordAndReplacement) {
    Board board = boardFromFen(startPositionFen);
    UndoRecord first;
    board.makeMove(moveOf(board, "e2e4"), first);
    EXPECT_EQ(board.enPassantSquare, 28);
    EXPECT_EQ(board.key, board.computeHashKey());
    UndoRecord second;
    board.makeMove(moveOf(board, "d7d5"), second);
    EXPECT_EQ(board.enPassantSquare, 35);
    UndoRecord third;
    board.makeMove(moveOf(board, "g1f3"), third);
    EXPECT_EQ(board.enPassantSquare, NO_SQUARE);
    EXPECT_EQ(inconsistency(board), "");

    Board capture = boardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    UndoRecord undo;
    capture.makeMove(moveOf(capture, "e5d6"), undo);
    EXPECT_TRUE(undo.isCapture);
    EXPECT_EQ(undo.capturedPiece, BLACK_PAWN);
    EXPECT_EQ(undo.capturedSquare, 35);
    EXPECT_EQ(capture.squarePieces[35], EMPTY);
    capture.unmakeMove(undo);
    EXPECT_EQ(capture.squarePieces[35], BLACK_PAWN);
    EXPECT_EQ(capture.enPassantSquare, 35);
}

TEST(BoardMakeMove, PhaseStepsClampAtEachStep) {
    // Full material: the phase is 0. Promoting to a queen keeps 0; capturing that queen adds 8
    // although the position's own formula then still gives 0.
    Board board = boardFromFen("r1bqkbnr/pPpppppp/n7/8/8/8/P1PPPPPP/RNBQKBNR w KQkq - 0 1");
    ASSERT_EQ(board.gamePhase, 0);
    UndoRecord promote;
    board.makeMove(moveOf(board, "b7b8q"), promote);
    EXPECT_EQ(board.gamePhase, 0);
    UndoRecord capture;
    board.makeMove(moveOf(board, "a8b8"), capture);
    EXPECT_EQ(board.gamePhase, 8);
    EXPECT_EQ(board.computeGamePhase(), 0);
    board.unmakeMove(capture);
    board.unmakeMove(promote);
    EXPECT_EQ(board.gamePhase, 0);

    // Capture first, promotion after: 30 + 4 clamps to 32, then 32 - 2 for a knight.
    Board late = boardFromFen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(late.gamePhase, 32);
    UndoRecord undo;
    late.makeMove(moveOf(late, "b7a8n"), undo);
    EXPECT_EQ(late.gamePhase, 30);
}

TEST(BoardMakeMove, NullMovePassesTheTurn) {
    Board board = boardFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 4 7");
    const Board before = board;
    UndoRecord undo;
    board.makeNullMove(undo);
    EXPECT_EQ(board.sideToMove, WHITE);
    EXPECT_EQ(board.enPassantSquare, NO_SQUARE);
    EXPECT_EQ(board.halfMoveClock, 5);
    EXPECT_EQ(board.moveCounter, 8);
    EXPECT_EQ(board.key,
              before.key ^ zobristSideKeys[0] ^ zobristSideKeys[1] ^ zobristEnPassantKeys[4]);
    EXPECT_EQ(board.key, board.computeHashKey());
    board.unmakeNullMove(undo);
    EXPECT_EQ(difference(board, before), "");
}

}  // namespace
