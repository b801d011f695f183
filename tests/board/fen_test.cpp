// Setting positions from FEN text and from move lists sent by the interface: what is refused,
// what is repaired, and that a refusal leaves a sound board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BoardChecks.h"
#include "support/TestPositions.h"

using namespace board_test;

namespace {

// A position with play behind it, so that a refusal that touched anything would show.
Board playedBoard() {
    ensureTables();
    Board board;
    EXPECT_TRUE(board.setFromMoves("e2e4 c7c5 g1f3 d7d6"));
    return board;
}

TEST(BoardFen, RefusedTextLeavesTheBoardUntouched) {
    struct Case {
        std::string fen;
        std::string reason;  // part of the reason text
    };
    const std::vector<Case> cases = {
        {"", "rank 8"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "fewer than 8 ranks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "more than 8 ranks"},
        {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", "more than 8 ranks"},
        {"rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rank 6"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "'9'"},
        {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         ""},  // 8 squares: accepted below
        {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rank 8"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1R w KQkq - 0 1", "rank 1"},
        {"4k3/8/8/8/08/8/8/4K3 w - - 0 1", "'0'"},
        {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "'x'"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "missing side"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", "missing side"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "w or b"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1", "w or b"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1", "no white king"},
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "no black king"},
        {"rnbqkknr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "more than one black king"},
        {"rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 16 white"},
        {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKB1R w KQkq - 0 1", "more than 8 white pawns"},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "rank 1 or 8"},
        {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", "rank 1 or 8"},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "not to move (white) is in check"},
        {"8/8/8/8/8/8/8/3Kk3 w - - 0 1", "not to move (black) is in check"},
    };
    for (const Case& c : cases) {
        if (c.reason.empty()) continue;
        Board board = playedBoard();
        const Board before = board;
        std::string reason;
        EXPECT_FALSE(board.setFromFen(c.fen, &reason)) << c.fen;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.fen << ": " << reason;
        EXPECT_EQ(difference(board, before), "") << c.fen;
        EXPECT_EQ(inconsistency(board), "") << c.fen;
        EXPECT_FALSE(board.setFromFen(c.fen)) << "without a reason to fill: " << c.fen;
    }
}

TEST(BoardFen, AcceptedAndRepairedFields) {
    struct Case {
        std::string fen;
        Color side;
        int32_t whiteRights;
        int32_t blackRights;
        Square enPassant;
        int32_t halfMoves;
        int32_t moveCounter;
    };
    const std::vector<Case> cases = {
        {startPositionFen, WHITE, 3, 3, NO_SQUARE, 0, 1},
        {AFTER_E2E4_FEN, BLACK, 3, 3, 28, 0, 1},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", WHITE, 3, 3, 36, 0, 2},
        // Castling letters are found anywhere in the field; only KQ and kq must be adjacent.
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", WHITE, 1, 2, NO_SQUARE, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", WHITE, 2, 1, NO_SQUARE, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", WHITE, 0, 0, NO_SQUARE, 0, 1},
        // Rights whose king or rook is not at home are dropped.
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", WHITE, 1, 2, NO_SQUARE, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", WHITE, 0, 3, NO_SQUARE, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WHITE, 3, 3, NO_SQUARE, 0, 1},
        {"1r2k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WHITE, 3, 0, NO_SQUARE, 0, 1},
        // An en-passant target that is not behind a pawn that has just advanced is dropped.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", WHITE, 3, 3, NO_SQUARE, 0, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", WHITE, 3, 3, NO_SQUARE, 0, 1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", WHITE, 3, 3, NO_SQUARE, 0,
         1},
        {"rnbqkbnr/pppp2pp/4p3/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", WHITE, 3, 3, NO_SQUARE,
         0, 2},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1", WHITE, 3, 3, NO_SQUARE, 0, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 1", WHITE, 3, 3, NO_SQUARE, 0, 1},
        // Missing fields after the side to move: no rights, no en passant, counters 0.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", WHITE, 3, 3, NO_SQUARE, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 b", BLACK, 0, 0, NO_SQUARE, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12", WHITE, 0, 0, NO_SQUARE, 12, 0},
        // Clocks out of range are clamped; the number after the full-move count is ignored.
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 -7", WHITE, 0, 0, NO_SQUARE, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999 4294967297", WHITE, 0, 0, NO_SQUARE, 1000000000,
         1000000000},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7 30 moves e1e2", WHITE, 0, 0, NO_SQUARE, 7, 30},
        // The side to move may be in check.
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", WHITE, 0, 0, NO_SQUARE, 0, 1},
        {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", WHITE, 3, 3, NO_SQUARE, 0, 1},
    };
    for (const Case& c : cases) {
        Board board = playedBoard();
        std::string reason;
        ASSERT_TRUE(board.setFromFen(c.fen, &reason)) << c.fen << ": " << reason;
        EXPECT_EQ(board.sideToMove, c.side) << c.fen;
        EXPECT_EQ(board.castlingRights[WHITE], c.whiteRights) << c.fen;
        EXPECT_EQ(board.castlingRights[BLACK], c.blackRights) << c.fen;
        EXPECT_EQ(board.enPassantSquare, c.enPassant) << c.fen;
        EXPECT_EQ(board.halfMoveClock, c.halfMoves) << c.fen;
        EXPECT_EQ(board.moveCounter, c.moveCounter) << c.fen;
        EXPECT_EQ(board.startMoveCounter, c.moveCounter) << c.fen;
        EXPECT_FALSE(board.hasCastled[WHITE] || board.hasCastled[BLACK]) << c.fen;
        EXPECT_EQ(inconsistency(board), "") << c.fen;
        // The history holds only the set position.
        for (int32_t i = 0; i < KEY_HISTORY_SIZE; ++i) {
            if (i != keyHistoryIndex(board.moveCounter)) {
                ASSERT_EQ(board.keyHistory[i], 0u) << c.fen;
            }
        }
        // Whatever the clocks, play goes on soundly.
        UndoRecord undo;
        MoveIterator it;
        board.addAllMoves(it, board.sideToMove);
        ASSERT_GT(it.list->size, 0u);
        board.makeMove(it.list->moves[0], undo);
        EXPECT_EQ(inconsistency(board), "") << c.fen;
        board.isDrawn();
        board.unmakeMove(undo);
    }
}

TEST(BoardMoveList, RefusedMoveStopsTheList) {
    struct Case {
        std::string moves;
        std::string played;  // the moves that stay played
        std::string refused;
    };
    const std::vector<Case> cases = {
        {"0000", "", "0000"},
        {"e2e9", "", "e2e9"},
        {"e2e2", "", "e2e2"},
        {"e2", "", "e2"},
        {"e2e", "", "e2e"},
        {"e2e4x", "", "e2e4x"},
        {"e2e4qq", "", "e2e4qq"},
        {"e2e4q", "", "e2e4q"},  // a promotion letter on a move that promotes nothing
        {"E2E4", "", "E2E4"},
        {"e3e4", "", "e3e4"},  // empty from-square
        {"e7e5", "", "e7e5"},  // the other side's pawn
        {"e2e5", "", "e2e5"},
        {"e1g1", "", "e1g1"},  // castling through pieces
        {"e2e4 e7e5 e1e3", "e2e4 e7e5", "e1e3"},
        {"e2e4 e7e5 e2e4", "e2e4 e7e5", "e2e4"},
        // Leaves the king in check: White is mated and a2a3 does not help.
        {"f2f3 e7e5 g2g4 d8h4 a2a3 a7a6", "f2f3 e7e5 g2g4 d8h4", "a2a3"},
        // A pinned piece may not move off the line.
        {"e2e4 e7e5 g1f3 b8c6 f1b5 d7d6 e1g1 c6e7", "e2e4 e7e5 g1f3 b8c6 f1b5 d7d6 e1g1", "c6e7"},
        // A pawn reaching the last rank needs a lower-case piece letter.
        {"a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8", "a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2",
         "b7a8"},
        {"a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8K", "a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2",
         "b7a8K"},
        {"a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8k", "a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2",
         "b7a8k"},
        {"a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8p", "a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2",
         "b7a8p"},
    };
    for (const Case& c : cases) {
        ensureTables();
        Board board;
        std::string reason;
        EXPECT_FALSE(board.setFromMoves(c.moves, &reason)) << c.moves;
        EXPECT_EQ(reason, "illegal move " + c.refused) << c.moves;
        Board expected;
        ASSERT_TRUE(expected.setFromMoves(c.played)) << c.played;
        EXPECT_EQ(difference(board, expected), "") << c.moves;
        EXPECT_EQ(inconsistency(board), "") << c.moves;
    }
}

TEST(BoardMoveList, ListsThatPlay) {
    ensureTables();
    // Blanks: runs collapse, leading and trailing blanks add nothing.
    Board spaced;
    ASSERT_TRUE(spaced.setFromMoves("  e2e4    e7e5  "));
    Board plain;
    ASSERT_TRUE(plain.setFromMoves("e2e4 e7e5"));
    EXPECT_EQ(difference(spaced, plain), "");

    // Some interfaces write the promotion letter in upper case.
    Board upper;
    ASSERT_TRUE(upper.setFromMoves("a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8Q"));
    Board lower;
    ASSERT_TRUE(lower.setFromMoves("a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8q"));
    EXPECT_EQ(difference(upper, lower), "");
    EXPECT_EQ(upper.squarePieces[56], WHITE_QUEEN);

    // The same position as its FEN, with the history of the two earlier positions on top.
    const Board fen = boardFromFen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_EQ(plain.key, fen.key);
    EXPECT_EQ(plain.enPassantSquare, 36);
    EXPECT_EQ(plain.halfMoveClock, 0);
    EXPECT_EQ(plain.moveCounter, 3);
    EXPECT_EQ(fen.moveCounter, 2);
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(plain.squarePieces[s], fen.squarePieces[s]);
    const Board start = boardFromFen(startPositionFen);
    EXPECT_EQ(plain.keyHistory[1], start.key);
    EXPECT_NE(plain.keyHistory[2], 0u);
    EXPECT_EQ(plain.keyHistory[3], plain.key);

    Board empty;
    ASSERT_TRUE(empty.setFromMoves(""));
    EXPECT_EQ(difference(empty, start), "");

    // Promotion letters in lower case, each piece.
    const std::string toSeventh = "a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 ";
    const std::vector<std::pair<std::string, Piece>> promotions = {{"b7a8q", WHITE_QUEEN},
                                                                   {"b7a8r", WHITE_ROOK},
                                                                   {"b7a8b", WHITE_BISHOP},
                                                                   {"b7a8n", WHITE_KNIGHT}};
    for (const auto& p : promotions) {
        Board board;
        ASSERT_TRUE(board.setFromMoves(toSeventh + p.first + " g2h1q")) << p.first;
        EXPECT_EQ(board.squarePieces[56], p.second);
        EXPECT_EQ(board.squarePieces[7], BLACK_QUEEN);
        EXPECT_EQ(inconsistency(board), "");
    }

    // Moves after a FEN, castling and en passant among them.
    Board board = boardFromFen("r3k2r/8/8/8/3p4/8/4P3/R3K2R w KQkq - 0 1");
    ASSERT_TRUE(board.playMoves("e2e4 d4e3 e1g1 e8c8"));
    EXPECT_EQ(board.squarePieces[5], WHITE_ROOK);
    EXPECT_EQ(board.squarePieces[59], BLACK_ROOK);
    EXPECT_EQ(board.squarePieces[20], BLACK_PAWN);
    EXPECT_EQ(board.squarePieces[28], EMPTY);
    EXPECT_EQ(inconsistency(board), "");
}

// A game of any length: the history ring wraps and repetitions are still seen.
TEST(BoardMoveList, VeryLongGame) {
    ensureTables();
    std::string moves;
    for (int32_t i = 0; i < 700; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
    Board board;
    ASSERT_TRUE(board.setFromMoves(moves));
    EXPECT_EQ(board.moveCounter, 1 + 2800);
    EXPECT_EQ(board.halfMoveClock, 2800);
    EXPECT_EQ(board.key, boardFromFen(startPositionFen).key);
    EXPECT_EQ(inconsistency(board), "");
    EXPECT_TRUE(board.isDrawn());
    board.halfMoveClock = 10;  // as if only the last moves were reversible
    EXPECT_TRUE(board.isDrawn());
    ASSERT_TRUE(board.playMoves("e2e4"));
    EXPECT_FALSE(board.isDrawn());
}

}  // namespace
