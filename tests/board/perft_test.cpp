// Move generation and make/unmake checked against published perft totals, and, at every node
// of smaller trees, against each other: keys, restoration, evasions, captures plus quiet moves,
// and the stored-move test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BoardChecks.h"
#include "support/TestPositions.h"

using namespace board_test;

namespace {

// Counts the legal move sequences of the given length by playing out the whole tree. The generator
// also offers moves that leave the mover's own king attacked, so each one is played first and
// counted only if that king is not attacked afterwards. The last ply adds one per legal move
// without recursing; a depth of zero or less counts like depth 1.
int64_t perft(Board& board, int32_t depth) {
    MoveIterator it;
    board.addAllMoves(it, board.sideToMove);
    // Taken before any move is played, because the legality test below asks about the side that
    // has just moved, not the side to move next.
    const Color side = board.sideToMove;
    int64_t total = 0;
    for (uint64_t i = 0; i < it.list->size; ++i) {
        UndoRecord undo;
        board.makeMove(it.list->moves[i], undo);
        if (!board.isSquareAttacked(side, board.kingSquare[side]))
            total += depth <= 1 ? 1 : perft(board, depth - 1);
        // Illegal moves are taken back too: the next move in the list is only valid in the
        // position it was generated for.
        board.unmakeMove(undo);
    }
    return total;
}

TEST(BoardPerft, PublishedTotals) {
    struct Case {
        std::string fen;
        int32_t depth;
        int64_t leaves;
    };
    // The smallest total can be checked by hand: from the start position sixteen pawn moves and
    // four knight moves make 20.
    const std::vector<Case> cases = {
        {startPositionFen, 1, 20},         {startPositionFen, 4, 197281}, {KIWIPETE_FEN, 1, 48},
        {KIWIPETE_FEN, 3, 97862},          {POSITION3_FEN, 4, 43238},     {POSITION4_FEN, 3, 9467},
        {POSITION4_MIRRORED_FEN, 3, 9467}, {POSITION5_FEN, 3, 62379},     {POSITION6_FEN, 3, 89890},
    };
    for (const Case& c : cases) {
        Board board = boardFromFen(c.fen);
        // One copy for the whole tree: a single undo that failed to restore something would show
        // up here, even if the leaf total came out right.
        const Board before = board;
        EXPECT_EQ(perft(board, c.depth), c.leaves) << c.fen << " depth " << c.depth;
        EXPECT_EQ(difference(board, before), "") << c.fen;
    }
}

TEST(BoardPerft, MostMovesPositionHasAll218) {
    Board board = boardFromFen(MOST_MOVES_FEN);
    MoveIterator it;
    board.addAllMoves(it, WHITE);
    // The total is reached in two ways, by filtering the generated list and by playing the moves
    // in perft, so an error in one of the helpers does not pass unnoticed.
    EXPECT_EQ(legalKeys(board, listMoves(it)).size(), 218u);
    EXPECT_EQ(perft(board, 1), 218);
}

// The list never grows past its last slot, whatever is appended (Release; the checking builds
// stop at the first move too many, see the move list tests).
TEST(BoardPerft, ListStopsAtItsLastSlot) {
#ifndef NDEBUG
    GTEST_SKIP() << "assertions are on in this build";
#endif
    MoveIterator it;
    for (int32_t i = 0; i < MAX_MOVES + 40; ++i)
        it.list->add(i & 63, (i + 1) & 63, EMPTY, TYPE_QUIET);
    EXPECT_EQ(it.list->size, static_cast<uint64_t>(MAX_MOVES));
    // The surplus moves must be dropped, not written over the last slot: the final append has a
    // from value 40 further on modulo 64, so an overwritten slot would not match.
    EXPECT_EQ(it.list->moves[MAX_MOVES - 1].from, (MAX_MOVES - 1) & 63);
}

// Counters added up over a walk. The three move counters are raised before the legality test, so
// they also include moves that turn out to leave the king attacked.
struct WalkStats {
    int64_t nodes = 0;
    int64_t checkNodes = 0;
    int64_t enPassantMoves = 0;
    int64_t castlingMoves = 0;
    int64_t promotions = 0;
};

// Every promotion field that a stored move could carry.
const int32_t PROMOTION_FIELDS[] = {
    EMPTY,      WHITE_PAWN,   WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK,  WHITE_QUEEN, WHITE_KING,
    BLACK_PAWN, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK,   BLACK_QUEEN, BLACK_KING};

// Cross-checks the generators, the stored-move test and make/unmake in one position, then recurses
// into each legal successor while depth lasts. The board must come back unchanged. ASSERT leaves
// only the function it stands in, so callers have to ask for a fatal failure themselves.
void checkNode(Board& board, int32_t depth, bool exhaustive, WalkStats& stats) {
    ++stats.nodes;
    ASSERT_EQ(inconsistency(board), "");
    const Board before = board;
    const Color side = board.sideToMove;
    const std::vector<Move> all = generated(board, &Board::addAllMoves);
    const std::vector<Move> captures = generated(board, &Board::addCaptureMoves);
    const std::vector<Move> quiet = generated(board, &Board::addQuietMoves);
    ASSERT_EQ(difference(board, before), "") << "a generator changed the board";

    // Captures and quiet moves split the full list exactly.
    std::vector<Move> joined = captures;
    joined.insert(joined.end(), quiet.begin(), quiet.end());
    // The generators list moves in different orders, so sorted keys are compared.
    ASSERT_EQ(sortedKeys(joined), sortedKeys(all));
    for (const Move& m : captures) {
        ASSERT_TRUE(m.type != TYPE_PROMOTION && m.type != TYPE_QUIET && m.type != TYPE_CASTLE)
            << moveText(m);
    }
    for (const Move& m : quiet) {
        // The matching rule is not asserted for captures, since an en-passant capture also lands
        // on an empty square.
        ASSERT_EQ(board.squarePieces[m.to], EMPTY) << moveText(m);
        ASSERT_NE(m.type, TYPE_PROMOTION_CAPTURE);
    }

    if (board.isInCheck()) {
        ++stats.checkNodes;
        const std::vector<Move> evasions = generated(board, &Board::addEvasionMoves);
        for (const Move& m : evasions) ASSERT_NE(m.type, TYPE_CASTLE);
        // Only the legal moves can be compared: the full list holds moves that ignore the check,
        // and the evasion list may hold king steps onto attacked squares.
        ASSERT_EQ(legalKeys(board, evasions), legalKeys(board, all)) << "evasions differ";
    }

    for (const Move& m : all) ASSERT_TRUE(board.isPseudoLegal(m)) << moveText(m);
    // This asks 64 * 64 * 13 = 53248 questions per position, so the recursion below always
    // switches it off.
    if (exhaustive) {
        // A stored move is playable exactly when the generator produces it.
        const std::vector<MoveKey> keys = sortedKeys(all);
        for (Square from = 0; from < 64; ++from)
            for (Square to = 0; to < 64; ++to)
                for (int32_t promotion : PROMOTION_FIELDS) {
                    // Type and score are left at zero; from, to and promotion alone identify the
                    // move in the key list.
                    const Move m = {from, to, promotion, 0, 0};
                    const bool listed =
                        std::binary_search(keys.begin(), keys.end(), MoveKey(from, to, promotion));
                    ASSERT_EQ(board.isPseudoLegal(m), listed)
                        << squareNames[from] << squareNames[to] << " " << promotion;
                }
    }

    // Passing the turn while in check would leave the king to be captured, so the null move is
    // tried only outside check.
    if (!board.isInCheck()) {
        UndoRecord undo;
        board.makeNullMove(undo);
        ASSERT_EQ(inconsistency(board), "") << "after a null move";
        ASSERT_EQ(board.enPassantSquare, NO_SQUARE);
        board.unmakeNullMove(undo);
        ASSERT_EQ(difference(board, before), "") << "null move not restored";
    }

    for (const Move& m : all) {
        UndoRecord undo;
        board.makeMove(m, undo);
        // En passant is the capture whose victim does not stand on the target square: e5d6 removes
        // the pawn on d5.
        if (undo.isCapture && undo.capturedSquare != m.to) ++stats.enPassantMoves;
        if (m.type == TYPE_CASTLE) ++stats.castlingMoves;
        if (m.promotion != EMPTY) ++stats.promotions;
        const bool legal = !board.isSquareAttacked(side, board.kingSquare[side]);
        if (legal) {
            ASSERT_EQ(inconsistency(board), "") << "after " << moveText(m);
            if (depth > 1) checkNode(board, depth - 1, false, stats);
            // Without this, a failure deeper in the tree would be followed by the remaining moves
            // on a board that was never restored.
            if (::testing::Test::HasFatalFailure()) return;
        }
        board.unmakeMove(undo);
        // Comparing after each single move lets the message name the move whose undo went wrong.
        ASSERT_EQ(difference(board, before), "") << "unmaking " << moveText(m);
    }
}

TEST(BoardPerft, EveryNodeKeepsItsInvariants) {
    struct Case {
        const char* fen;
        int32_t depth;
    };
    const std::vector<Case> cases = {
        {KIWIPETE_FEN, 3},
        {POSITION3_FEN, 4},
        {POSITION4_FEN, 3},
        {POSITION4_MIRRORED_FEN, 2},
        {POSITION5_FEN, 2},
        {POSITION6_FEN, 2},
        // Promotions with and without capture next to checks and en passant.
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 3},
    };
    // Shared by all the positions, so the minimum counts at the end apply to the sum and not to
    // each tree.
    WalkStats stats;
    for (const Case& c : cases) {
        Board board = boardFromFen(c.fen);
        checkNode(board, c.depth, false, stats);
        ASSERT_FALSE(HasFatalFailure()) << c.fen;
    }
    // The trees must really exercise the special moves.
    EXPECT_GT(stats.checkNodes, 100);
    EXPECT_GT(stats.enPassantMoves, 10);
    EXPECT_GT(stats.castlingMoves, 100);
    EXPECT_GT(stats.promotions, 100);
}

TEST(BoardPerft, StoredMoveTestMatchesGenerator) {
    const std::vector<const char*> fens = {
        KIWIPETE_FEN,
        POSITION3_FEN,
        POSITION4_FEN,
        POSITION5_FEN,
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    for (const char* fen : fens) {
        Board board = boardFromFen(fen);
        WalkStats stats;
        // Depth 1 still makes and unmakes each move of this position but does not descend; the
        // statistics are not evaluated here.
        checkNode(board, 1, true, stats);
        ASSERT_FALSE(HasFatalFailure()) << fen;
        // And one ply further, where the other side moves.
        MoveIterator it;
        board.addAllMoves(it, board.sideToMove);
        const Color side = board.sideToMove;
        // Every third move is enough of a sample, as each successor gets the full exhaustive
        // comparison.
        for (uint64_t i = 0; i < it.list->size; i += 3) {
            UndoRecord undo;
            board.makeMove(it.list->moves[i], undo);
            if (!board.isSquareAttacked(side, board.kingSquare[side]))
                checkNode(board, 1, true, stats);
            board.unmakeMove(undo);
            ASSERT_FALSE(HasFatalFailure()) << fen << " after " << moveText(it.list->moves[i]);
        }
    }
}

}  // namespace
