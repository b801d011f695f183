// Start-up tables, making and unmaking the special moves, and the attack, castling and draw
// tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BoardChecks.h"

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

TEST(BoardTables, PhaseBlendAndMirroring) {
    ensureTables();
    EXPECT_EQ(interpolateByPhase(-5, 0, 1), -4);
    EXPECT_EQ(interpolateByPhase(17, -33, 0), 17);
    EXPECT_EQ(interpolateByPhase(17, -33, 32), -33);
    // A black pawn on e7 reads the white entry of e2.
    EXPECT_EQ(pieceSquareTable[0][BLACK_PAWN][52], -20);
    EXPECT_EQ(pieceSquareTable[32][BLACK_PAWN][52], -2);
    EXPECT_EQ(pieceSquareTable[0][WHITE_PAWN][12], -20);
    EXPECT_EQ(pieceSquareTable[16][WHITE_KING][4], interpolateByPhase(0, 30, 16));
    for (int32_t phase = 0; phase <= 32; ++phase)
        for (Square s = 0; s < 64; ++s) ASSERT_EQ(pieceSquareTable[phase][EMPTY][s], 0);
    Board board;
    EXPECT_EQ(board.getPieceSquareScore(BLACK_KNIGHT, 57, 10),
              pieceSquareTable[10][BLACK_KNIGHT][57]);
}

TEST(BoardTables, KeysAreTheFixedDrawsInOrder) {
    ensureTables();
    seedRandom();
    for (Piece p = 0; p < 13; ++p)
        for (Square s = 0; s < 64; ++s)
            ASSERT_EQ(zobristPieceKeys[p][s], randomUint64()) << p << " " << s;
    EXPECT_EQ(zobristSideKeys[0], randomUint64());
    EXPECT_EQ(zobristSideKeys[1], randomUint64());
    EXPECT_EQ(zobristSideKeys[2], 0u);
    for (int32_t f = 0; f < 8; ++f) EXPECT_EQ(zobristEnPassantKeys[f], randomUint64());
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(zobristCastlingKeys[i], randomUint64());
    // A second start-up call keeps the keys that positions were already set with.
    const uint64_t before = zobristPieceKeys[3][17];
    initBoardTables();
    EXPECT_EQ(zobristPieceKeys[3][17], before);
}

TEST(BoardTables, StartPositionSums) {
    Board board = boardFromFen(startPositionFen);
    const int32_t material = 8 * 100 + 2 * 415 + 2 * 420 + 2 * 640 + 1280 + 20000;
    for (Color c = WHITE; c <= BLACK; ++c) {
        EXPECT_EQ(board.materialSum[c], material);
        EXPECT_EQ(board.openingPstSum[c], -95);
        EXPECT_EQ(board.endgamePstSum[c], -73);
    }
    EXPECT_EQ(board.computeGamePhase(), 0);
    EXPECT_EQ(board.gamePhase, 0);
    // The castling key is part of every key, also without rights.
    Board bare = boardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(bare.computeGamePhase(), 48);
    EXPECT_EQ(bare.gamePhase, 32);
    EXPECT_EQ(bare.key, zobristPieceKeys[WHITE_KING][4] ^ zobristPieceKeys[BLACK_KING][60] ^
                            zobristCastlingKeys[0] ^ zobristSideKeys[WHITE]);
}

TEST(BoardTables, PlaceThenRemoveRestoresEverything) {
    Board board = boardFromFen(startPositionFen);
    const Board before = board;
    for (Piece p = 0; p < 12; ++p) {
        if (typeOfPiece[p] == KING) continue;  // a second king would take over kingSquare
        board.placePiece(p, 35);               // d5 is empty there
        EXPECT_EQ(board.squarePieces[35], p);
        board.removePiece(p, 35);
        ASSERT_EQ(difference(board, before), "") << p;
    }
    board.removePiece(BLACK_KING, 60);
    EXPECT_EQ(board.kingSquare[BLACK], NO_SQUARE);
    board.placePiece(BLACK_KING, 60);
    EXPECT_EQ(difference(board, before), "");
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
        {startPositionFen, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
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
