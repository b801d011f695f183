// The read-only tests of a position: attacked squares, castling and draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BoardChecks.h"

using namespace board_test;

namespace {

TEST(BoardAttacks, AttackedSquares) {
    Board board = boardFromFen("4k3/8/8/3P4/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(board.isSquareAttacked(WHITE, NO_SQUARE));
    EXPECT_FALSE(board.isSquareAttacked(BLACK, NO_SQUARE));
    EXPECT_TRUE(board.isSquareAttacked(BLACK, 44));   // d5 pawn on e6
    EXPECT_FALSE(board.isSquareAttacked(BLACK, 43));  // but not d6
    Board e5 = boardFromFen("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(e5.isSquareAttacked(BLACK, 44));

    // A bishop behind a blocker of either colour does not attack; without it it does.
    for (const char* fen : {"7k/8/8/8/8/2N5/1B6/K7 w - - 0 1", "7k/8/8/8/8/2n5/1B6/K7 w - - 0 1"}) {
        Board blocked = boardFromFen(fen);
        EXPECT_FALSE(blocked.isSquareAttacked(BLACK, 27)) << fen;  // d4
        blocked.removePiece(blocked.squarePieces[18], 18);
        EXPECT_TRUE(blocked.isSquareAttacked(BLACK, 27)) << fen;
    }
    // Each kind of attacker on e4 (square 28), seen from White's side.
    struct Case {
        const char* fen;
        bool attacked;
    };
    const std::vector<Case> cases = {
        {"k7/8/8/3p4/8/8/8/K7 w - - 0 1", true},    // black pawn d5
        {"k7/8/8/4p3/8/8/8/K7 w - - 0 1", false},   // black pawn e5 only pushes
        {"k7/8/8/8/8/8/3p4/K7 w - - 0 1", false},   // black pawn d2 attacks downwards
        {"k7/8/8/8/8/8/5n2/K7 w - - 0 1", true},    // knight f2
        {"k7/8/8/8/8/5n2/8/K7 w - - 0 1", false},   // knight f3
        {"k7/8/8/8/8/8/8/K3r3 w - - 0 1", true},    // rook e1
        {"k7/8/8/8/8/8/8/K6q w - - 0 1", true},     // queen h1 on the diagonal
        {"k7/8/8/8/8/8/8/K6b w - - 0 1", true},     // bishop h1
        {"k7/8/8/8/8/8/6P1/K6q w - - 0 1", false},  // queen h1 behind a pawn
        {"k7/8/8/8/8/8/8/K3q3 w - - 0 1", true},    // queen e1 on the file
        {"k7/8/8/8/8/8/8/K3b3 w - - 0 1", false},   // bishop e1 is not on a diagonal
        {"k7/8/8/5K2/8/8/8/8 w - - 0 1", false},    // own king
    };
    for (const Case& c : cases) {
        Board b = boardFromFen(c.fen);
        EXPECT_EQ(b.isSquareAttacked(WHITE, 28), c.attacked) << c.fen;
    }
}

TEST(BoardAttacks, MayCastle) {
    struct Case {
        const char* fen;
        Color side;
        CastlingRights wing;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WHITE, KING_SIDE, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WHITE, QUEEN_SIDE, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WHITE, BOTH_SIDES, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", WHITE, KING_SIDE,
         false},  // only the queen-side right
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", WHITE, BOTH_SIDES, false},
        {"r3k2r/8/8/8/8/8/8/R3KN1R w KQkq - 0 1", WHITE, KING_SIDE, false},   // f1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", WHITE, KING_SIDE, false},   // g1 occupied
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", WHITE, KING_SIDE, false},  // f1 attacked
        {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", WHITE, KING_SIDE, false},  // g1 attacked
        {"r3k2r/8/8/8/8/8/7r/R3K2R w KQkq - 0 1", WHITE, KING_SIDE, true},    // only h1 attacked
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", WHITE, KING_SIDE, false},  // in check
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", WHITE, QUEEN_SIDE, false},
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", WHITE, QUEEN_SIDE,
         true},  // b1 attacked but empty
        {"r3k2r/8/8/8/8/8/2r5/R3K2R w KQkq - 0 1", WHITE, QUEEN_SIDE, false},  // c1 attacked
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", WHITE, QUEEN_SIDE, false},  // d1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", WHITE, QUEEN_SIDE, false},   // b1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BLACK, KING_SIDE, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BLACK, QUEEN_SIDE, true},
        {"r3k2r/6R1/8/8/8/8/8/R3K2R b KQkq - 0 1", BLACK, KING_SIDE, false},  // g8 attacked
        {"rn2k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BLACK, QUEEN_SIDE, false},  // b8 occupied
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQq - 0 1", BLACK, KING_SIDE, false},
    };
    for (const Case& c : cases) {
        Board board = boardFromFen(c.fen);
        EXPECT_EQ(board.mayCastle(c.side, c.wing), c.allowed) << c.fen << " wing " << c.wing;
    }
}

TEST(BoardDraws, MaterialAndFiftyMoves) {
    struct Case {
        const char* fen;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},     {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", true},    {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},  // 40830 > 40420
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false},  {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 99 80", false}, {"4k3/8/8/8/8/8/8/4KR2 w - - 100 80", true},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 3 80", false},
    };
    for (const Case& c : cases) {
        Board board = boardFromFen(c.fen);
        EXPECT_EQ(board.isDrawn(), c.drawn) << c.fen;
    }
}

TEST(BoardDraws, Repetition) {
    struct Case {
        const char* fen;
        const char* moves;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {startPositionFen.c_str(), "g1f3 g8f6 f3g1 f6g8", true},
        {startPositionFen.c_str(), "g1f3 g8f6 f3g1", false},
        // Two plies back is never a repetition (it cannot be one with the same side to move).
        {startPositionFen.c_str(), "g1f3 g8f6 f3g1 f6g8 g1f3", true},
        // The en-passant pawn is part of the key, so the position after e7e5 does not come back.
        {startPositionFen.c_str(), "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8", false},
        {startPositionFen.c_str(), "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", true},
        // The look-back never passes the position that was set, whatever the FEN's clock says.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 40 1", "g1f3", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 40 1", "g1f3 g8f6 f3g1 f6g8", true},
        // Across the wrap of the history ring.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1022", "g1f3 g8f6 f3g1 f6g8",
         true},
    };
    for (const Case& c : cases) {
        Board board = boardFromFen(c.fen);
        ASSERT_TRUE(board.playMoves(c.moves)) << c.moves;
        EXPECT_EQ(board.isDrawn(), c.drawn) << c.fen << " / " << c.moves;
    }
    // The clock bounds the look-back: at 3 no earlier position is compared.
    Board board = boardFromFen(startPositionFen);
    ASSERT_TRUE(board.playMoves("g1f3 g8f6 f3g1 f6g8"));
    ASSERT_TRUE(board.isDrawn());
    board.halfMoveClock = 3;
    EXPECT_FALSE(board.isDrawn());
}

}  // namespace
