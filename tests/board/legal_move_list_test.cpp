// The move list's capacity against the largest lists found, the legal-move list, the
// en-passant test, and the assertions on what callers of the board must keep.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/BoardChecks.h"
#include "support/TestPositions.h"

using namespace board_test;

namespace {

// The largest pseudo-legal lists found by a search over accepted FENs: queens spread so that
// few of their lines cross, the black king walled in. The largest has white in check, so that
// the king's steps onto attacked squares count too; the next is the largest found with every
// move legal; the last has the most legal moves any position has.
struct LargeList {
    const char* fen;
    uint64_t pseudoLegal;
    uint64_t legal;
};

const LargeList largestLists[] = {
    {"knQ4Q/1n2Q3/KQ4Q1/3Q4/Q4Q1Q/Q1Q4Q/4Q3/1Q4Q1 w - - 0 1", 242, 3},
    {"knQ4Q/pp2Q3/1Q4Q1/3Q4/Q4Q2/Q6Q/4Q3/KQQ1Q1Q1 w - - 0 1", 239, 239},
    {MOST_MOVES_FEN, 218, 218},
};

TEST(BoardMoveList, LargestListsFitBelowTheLastSlot) {
    for (const LargeList& c : largestLists) {
        Board board = boardFromFen(c.fen);
        const Board before = board;
        MoveIterator it;
        board.addAllMoves(it, board.sideToMove);
        // A list that reached the last slot may have dropped moves: the claim is that none does.
        EXPECT_LT(it.list->size, static_cast<uint64_t>(MAX_MOVES)) << c.fen;
        EXPECT_EQ(it.list->size, c.pseudoLegal) << c.fen;

        const std::vector<Move> moves = listMoves(it);
        std::set<MoveKey> distinct;
        for (const Move& m : moves) {
            EXPECT_TRUE(board.isPseudoLegal(m)) << c.fen << " " << moveText(m);
            distinct.emplace(m.from, m.to, m.promotion);
        }
        EXPECT_EQ(distinct.size(), moves.size()) << c.fen << ": a move generated twice";
        EXPECT_EQ(legalKeys(board, moves).size(), c.legal) << c.fen;

        MoveIterator legal;
        board.addLegalMoves(legal);
        EXPECT_EQ(legal.list->size, c.legal) << c.fen;
        EXPECT_EQ(difference(board, before), "") << c.fen;
    }
}

// The legal list is the generation order with the moves that expose the king taken out: the
// check evasions in check, every pseudo-legal move otherwise. It appends after what the list
// holds and leaves the position as it was.
TEST(BoardMoveList, LegalListKeepsTheGenerationOrder) {
    const char* const fens[] = {
        KIWIPETE_FEN,
        POSITION3_FEN,                                                       // pins along the rank
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",     // en passant
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",  // in check
        "4k3/8/8/8/8/5n2/3r4/4K3 w - - 0 1",                                 // double check
        "4k3/8/8/8/8/8/4q3/R3K2R w KQ - 0 1",  // in check, castling rights
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",      // stalemate
    };
    for (const char* fen : fens) {
        Board board = boardFromFen(fen);
        const Board before = board;
        std::vector<Move> expected;
        {
            const std::vector<Move> pseudo =
                generated(board, board.isInCheck() ? &Board::addEvasionMoves : &Board::addAllMoves);
            const Color side = board.sideToMove;
            for (const Move& m : pseudo) {
                UndoRecord undo;
                board.makeMove(m, undo);
                if (!board.isSquareAttacked(side, board.kingSquare[side])) expected.push_back(m);
                board.unmakeMove(undo);
            }
        }
        MoveIterator it;
        it.list->add(Move{8, 16, EMPTY, 7, TYPE_QUIET});  // a move already in the list stays
        board.addLegalMoves(it);
        ASSERT_EQ(it.list->size, expected.size() + 1) << fen;
        EXPECT_EQ(it.list->moves[0].score, 7) << fen;
        const std::vector<Move> legal(it.list->moves + 1, it.list->moves + it.list->size);
        EXPECT_EQ(moveTexts(legal), moveTexts(expected)) << fen;
        EXPECT_EQ(sortedKeys(legal), legalKeys(board, generated(board, &Board::addAllMoves)))
            << fen;
        EXPECT_EQ(difference(board, before), "") << fen;
    }
}

TEST(BoardMoveList, EnPassantCaptureIsTheDiagonalPawnStepOntoAnEmptySquare) {
    struct Case {
        const char* fen;
        Square from;
        Square to;
        bool enPassant;
    };
    const Case cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 36, 43, true},     // exd6
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 28, 19, true},     // exd3
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 36, 44, false},    // the push beside it
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 36, 43, false},     // no en-passant square
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 36, 43, false},  // d6 taken: no en-passant square
        {"4k3/8/5n2/3pP3/8/8/8/4K3 w - d6 0 1", 36, 45, false},  // an ordinary capture
        {"4k3/8/8/3pPB2/8/8/8/4K3 w - d6 0 1", 37, 44, false},   // a bishop's diagonal step
    };
    for (const Case& c : cases) {
        const Board board = boardFromFen(c.fen);
        const Move move{c.from, c.to, EMPTY, 0, TYPE_UNSCORED};
        EXPECT_EQ(board.isEnPassantCapture(move), c.enPassant) << c.fen << " " << moveText(move);
    }
}

#ifdef NDEBUG
TEST(BoardMoveListDeathTest, BrokenCallsStopTheCheckingBuilds) {
    GTEST_SKIP() << "assertions are off in this build";
}
#else
// In the sanitizer builds a caller that breaks what the board relies on stops at once, before
// it corrupts the record or writes past the list.
TEST(BoardMoveListDeathTest, BrokenCallsStopTheCheckingBuilds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Board board = boardFromFen(startPositionFen);
    UndoRecord undo;
    EXPECT_DEATH(board.makeMove(Move{20, 28, EMPTY, 0, TYPE_QUIET}, undo), "");  // e3 is empty
    EXPECT_DEATH(board.makeMove(Move{52, 44, EMPTY, 0, TYPE_QUIET}, undo), "");  // black's pawn
    MoveIterator it;
    EXPECT_DEATH(board.addAllMoves(it, BLACK), "");
    EXPECT_DEATH(board.addCaptureMoves(it, BLACK), "");
    EXPECT_DEATH(board.addQuietMoves(it, BLACK), "");

    MoveIterator full;
    for (int32_t i = 0; i < MAX_MOVES; ++i) full.list->add(i & 63, (i + 1) & 63, EMPTY, TYPE_QUIET);
    EXPECT_DEATH(full.list->add(0, 1, EMPTY, TYPE_QUIET), "");
}
#endif

}  // namespace
