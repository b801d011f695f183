// The start-up tables: phase blend, keys, sums, placing and removing pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BoardChecks.h"

using namespace board_test;

namespace {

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

}  // namespace
