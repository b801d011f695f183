// The legality test without making a move against make + king test.
#include "board/Legality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/MoveIterator.h"
#include "core/Attacks.h"
#include "eval/Evaluator.h"
#include "search/SimplePVSearch.h"
#include "support/EngineTables.h"
#include "support/TestPositions.h"

namespace {

// A small fixed-seed generator: the cases stay the same from run to run.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
        state = state * 1664525U + 1013904223U;
        // With an odd multiplier and an odd increment the lowest bit of the state simply
        // alternates. The caller takes the result modulo a small list size, so the low eight bits
        // are dropped first.
        return state >> 8;
    }
};

// Every pseudo-legal move the test decides gets the answer of make + king test; the positions
// are walked by random legal moves from starts full of pins, checks, en-passant and castling.
TEST(BoardLegality, AgreesWithMakeAndKingTest) {
    const char* starts[] = {
        START_FEN,
        KIWIPETE_FEN,
        POSITION3_FEN,
        POSITION4_FEN,
        "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
        "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1",
        "4k3/8/8/1b6/8/3N4/8/5K2 w - - 0 1",
        "3k4/8/8/8/3q4/8/3R4/3K4 w - - 0 1",
        "4k3/8/8/8/8/5n2/3r4/4K3 w - - 0 1",  // double check
        "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
    };
    Lcg rng{777};
    int64_t decided = 0;
    for (const char* fen : starts) {
        Board board = boardFromFen(fen);
        for (int32_t ply = 0; ply < 60; ++ply) {
            const Color side = board.sideToMove;
            // Read afresh at each ply, because the move played at the end of the loop changes the
            // position it describes.
            KingSafety safety{0, 0, 0};
            ASSERT_TRUE(readKingSafety(board, side, safety)) << fen;
            EXPECT_EQ(safety.checkers != 0, board.isInCheck());
            MoveIterator it;
            if (safety.checkers != 0)
                board.addEvasionMoves(it, side);
            else
                board.addAllMoves(it, side);
            std::vector<Move> legal;
            for (uint64_t i = 0; i < it.list->size; ++i) {
                const Move move = it.list->moves[i];
                UndoRecord undo;
                board.makeMove(move, undo);
                // The side was saved before the move, since making it passes the turn. The king's
                // square is read afterwards, so a king move is tested on its destination.
                const bool safe = !board.isSquareAttacked(side, board.kingSquare[side]);
                board.unmakeMove(undo);
                // Must come before the skip below: castling and en-passant moves are not compared,
                // but the walk should still be able to play them.
                if (safe) legal.push_back(move);
                if (needsMakeToJudge(board, move, safety)) continue;
                ++decided;
                EXPECT_EQ(safe, keepsKingSafe(board, move, safety))
                    << fen << " ply " << ply << " move " << move.from << "-" << move.to;
            }
            // Mate or stalemate ends this walk; it also keeps the modulo below from dividing by
            // zero.
            if (legal.empty()) break;
            UndoRecord undo;
            board.makeMove(legal[rng.next() % legal.size()], undo);
        }
    }
    // Keeps the test from passing emptily if needsMakeToJudge held back nearly everything. Eleven
    // starts of at most 60 plies give up to 660 positions, so about eight decided moves in each
    // are enough.
    EXPECT_GT(decided, 5000);
}

TEST(BoardLegality, CastlingAndEnPassantAreLeftToMakeAndWeirdKingsRefused) {
    const Board board = boardFromFen("r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1");
    KingSafety safety{0, 0, 0};
    ASSERT_TRUE(readKingSafety(board, BLACK, safety));
    // The king goes two files, e8 to g8, which marks castling; the single step to f8 below is
    // decided without making it.
    EXPECT_TRUE(needsMakeToJudge(board, Move{60, 62, EMPTY, 0, 0}, safety));
    EXPECT_TRUE(needsMakeToJudge(board, Move{60, 58, EMPTY, 0, 0}, safety));
    EXPECT_TRUE(needsMakeToJudge(board, Move{27, 20, EMPTY, 0, 0}, safety));   // d4xe3
    EXPECT_FALSE(needsMakeToJudge(board, Move{27, 19, EMPTY, 0, 0}, safety));  // d4d3
    EXPECT_FALSE(needsMakeToJudge(board, Move{60, 61, EMPTY, 0, 0}, safety));
    Board noKing = board;
    // Removing the king leaves no king square to read from, so the call must return false.
    noKing.removePiece(BLACK_KING, 60);
    EXPECT_FALSE(readKingSafety(noKing, BLACK, safety));
}

}  // namespace
