// Quiescence search: stand pat, the delta margins, mates and the ply limit, the skipping of
// losing captures, the line it reports and what it leaves in the transposition table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/MoveSets.h"

using namespace move_sets;

namespace {

// A search object without a table whose stop test only reads the (absent) stop flag.
std::unique_ptr<SimplePVSearch> freshSearch() {
    ensureTables();
    auto search = std::make_unique<SimplePVSearch>();
    search->fixedDepth = true;
    return search;
}

struct QuiescenceRun {
    int32_t score;
    int64_t nodes;
    PrincipalVariation pv;
};

QuiescenceRun runQuiescence(SimplePVSearch& search, Board& board, int32_t alpha, int32_t beta,
                            int32_t depth, int32_t ply, bool pvNode) {
    NodeInfo info;
    info.inCheck = board.isInCheck();
    info.lastMove = emptyMove;
    QuiescenceRun run;
    run.pv.clear();
    search.nodes = 0;
    const uint64_t keyBefore = board.getHashKey();
    run.score = search.searchQuiescence(board, info, alpha, beta, depth, ply, run.pv, pvNode);
    run.nodes = search.nodes;
    EXPECT_EQ(keyBefore, board.getHashKey()) << "the board is not restored";
    return run;
}

}  // namespace

TEST(SearchQuiescence, StandPatReturnsBetaItself) {
    // White is a queen up and could take a rook as well: a fail-soft result would exceed beta.
    Board board = boardFromFen("4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    for (bool pvNode : {false, true}) {
        auto search = freshSearch();
        const QuiescenceRun run = runQuiescence(*search, board, -100, 0, 0, 1, pvNode);
        EXPECT_EQ(0, run.score) << "pvNode " << pvNode;
        EXPECT_EQ(1, run.nodes) << "no move may be searched after a stand-pat cut";
        EXPECT_EQ(0, run.pv.length);
    }
}

namespace {
struct DeltaCase {
    const char* name;
    const char* fen;  // no captures and no promotions for the side to move
    bool pvNode;
    bool cut;
};
}  // namespace

TEST(SearchQuiescence, DeltaMarginsAndTheirPromotionWidening) {
    const DeltaCase cases[] = {
        {"no pawn near promotion", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false, true},
        {"no pawn near promotion, PV node", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", true, false},
        {"white pawn on rank 7, white to move", "n3k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, false},
        {"white pawn on rank 7, black to move", "n3k3/P7/8/8/8/8/8/4K3 b - - 0 1", false, false},
        {"black pawn on rank 2, white to move", "4k3/8/8/8/8/8/p7/N3K3 w - - 0 1", false, false},
    };
    for (const DeltaCase& c : cases) {
        Board board = boardFromFen(c.fen);
        auto search = freshSearch();
        // A window whose alpha lies between 950 and 1900 above the stand-pat score.
        const int32_t alpha = search->evaluator.evaluate(board, -MAX_SCORE, MAX_SCORE) + 1400;
        const int32_t beta = alpha + 1;
        const int32_t standPat = search->evaluator.evaluate(board, alpha, beta);
        ASSERT_LT(standPat, alpha - 950) << c.name;
        ASSERT_GE(standPat, alpha - 1900) << c.name;
        const QuiescenceRun run = runQuiescence(*search, board, alpha, beta, 0, 2, c.pvNode);
        if (c.cut) {
            EXPECT_EQ(alpha, run.score) << c.name;
        } else {
            // Nothing to search: the stand-pat score comes back, fail-soft below alpha.
            EXPECT_EQ(standPat, run.score) << c.name;
        }
    }
}

TEST(SearchQuiescence, MatesStalematesAndThePlyLimit) {
    const std::string foolsMate = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
    {
        Board board = boardFromFen(foolsMate);
        auto search = freshSearch();
        for (bool pvNode : {false, true}) {
            EXPECT_EQ(3 - MAX_SCORE,
                      runQuiescence(*search, board, -MAX_SCORE, MAX_SCORE, 0, 3, pvNode).score);
            EXPECT_EQ(5 - MAX_SCORE, runQuiescence(*search, board, -100, 100, -3, 5, pvNode).score);
        }
        // Beyond ply 98 the static evaluation comes back, in check or not.
        EXPECT_EQ(98 - MAX_SCORE,
                  runQuiescence(*search, board, -MAX_SCORE, MAX_SCORE, 0, 98, true).score);
        const int32_t eval = search->evaluator.evaluate(board, -MAX_SCORE, MAX_SCORE);
        EXPECT_EQ(eval, runQuiescence(*search, board, -MAX_SCORE, MAX_SCORE, 0, 99, true).score);
    }
    {
        // In check with an evasion (the king takes the queen): no mate score.
        Board board = boardFromFen("4k3/8/8/8/8/8/4q3/4K3 w - - 0 1");
        auto search = freshSearch();
        const QuiescenceRun run = runQuiescence(*search, board, -MAX_SCORE, MAX_SCORE, 0, 1, true);
        EXPECT_GT(run.score, -MATE_BOUND);
        ASSERT_EQ(1, run.pv.length);
        EXPECT_EQ("e1e2", moveText(run.pv.moves[0]));
    }
    {
        // Stalemate outside check is not recognised: the stand-pat score stays.
        Board board = boardFromFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
        auto search = freshSearch();
        const int32_t eval = search->evaluator.evaluate(board, -MAX_SCORE, MAX_SCORE);
        EXPECT_EQ(eval, runQuiescence(*search, board, -MAX_SCORE, MAX_SCORE, 0, 1, true).score);
    }
}

namespace {
struct LosingCaptureCase {
    const char* name;
    const char* fen;
    int32_t depth;
    bool pvNode;
    bool searched;
};
}  // namespace

TEST(SearchQuiescence, LosingCapturesArePassedOverOnlyBelowTheFirstPly) {
    // The queen's only capture takes a pawn defended by a pawn.
    const char* const plain = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1";
    // The same with a white pawn on h7 (blocked), which keeps every capture in.
    const char* const promoting = "4k2n/7P/2p5/3p4/8/8/8/3QK3 w - - 0 1";
    const LosingCaptureCase cases[] = {
        {"first quiescence ply", plain, 0, false, true},
        {"below the first ply", plain, -1, false, false},
        {"below the first ply, PV node", plain, -1, true, true},
        {"below the first ply, pawn on the seventh rank", promoting, -1, false, true},
    };
    for (const LosingCaptureCase& c : cases) {
        Board board = boardFromFen(c.fen);
        auto search = freshSearch();
        const QuiescenceRun run =
            runQuiescence(*search, board, -MAX_SCORE, MAX_SCORE, c.depth, 3, c.pvNode);
        EXPECT_EQ(c.searched, run.nodes > 1) << c.name << ": " << run.nodes << " nodes";
    }
}

TEST(SearchQuiescence, LineOfAMoveWhoseChildStandsPatHasNoStaleTail) {
    // First c4xd5 (a knight, answered by the rook taking back: the child's line is d8d5), then
    // e6xd8 (that rook, after which black has no capture and stands pat): the line must be
    // e6d8 alone, not e6d8 followed by the earlier sibling's d8d5.
    Board board = boardFromFen("k2r4/8/4N3/3n4/2P5/8/8/4K3 w - - 0 1");
    auto search = freshSearch();
    const QuiescenceRun run = runQuiescence(*search, board, -MAX_SCORE, MAX_SCORE, 0, 1, true);
    ASSERT_EQ(1, run.pv.length);
    EXPECT_EQ("e6d8", moveText(run.pv.moves[0]));
}

TEST(SearchQuiescence, TableEntriesItWritesAndTheCutsItTakes) {
    ensureTables();
    SearchController* controller = SearchController::getInstance();
    ASSERT_NE(nullptr, controller->table);
    controller->clearTable();
    auto search = freshSearch();
    search->controller = controller;

    // A free rook: the capture fails high and is stored as a lower bound with its move.
    Board board = boardFromFen("4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    const int32_t standPat = search->evaluator.evaluate(board, -MAX_SCORE, MAX_SCORE);
    const int32_t alpha = standPat + 10;
    const int32_t beta = standPat + 20;
    const QuiescenceRun first = runQuiescence(*search, board, alpha, beta, 0, 2, false);
    EXPECT_GE(first.score, beta);
    TableEntry entry;
    ASSERT_TRUE(controller->probeTableEntry(board.getHashKey(), entry, 2));
    EXPECT_EQ(BOUND_LOWER, entry.bound);
    EXPECT_EQ(0, entry.depth);
    EXPECT_EQ(first.score, entry.score);
    EXPECT_EQ(squareAt("d1"), entry.from);
    EXPECT_EQ(squareAt("d5"), entry.to);

    // The same window again: the entry cuts before anything is searched, except on the PV.
    EXPECT_EQ(first.score, runQuiescence(*search, board, alpha, beta, 0, 2, false).score);
    EXPECT_EQ(1, search->nodes);
    EXPECT_EQ(first.score, runQuiescence(*search, board, alpha, beta, -1, 2, false).score);
    const QuiescenceRun pv = runQuiescence(*search, board, alpha, MAX_SCORE, 0, 2, true);
    EXPECT_GT(pv.nodes, 1);
    ASSERT_GE(pv.pv.length, 1);
    EXPECT_EQ("d1d5", moveText(pv.pv.moves[0]));

    // Only the stand pat raised alpha: an exact entry with the stand-pat score.
    controller->clearTable();
    Board quiet = boardFromFen("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    const int32_t quietEval = search->evaluator.evaluate(quiet, -MAX_SCORE, MAX_SCORE);
    const QuiescenceRun exact =
        runQuiescence(*search, quiet, quietEval - 100, quietEval + 100, 0, 4, false);
    ASSERT_TRUE(controller->probeTableEntry(quiet.getHashKey(), entry, 4));
    EXPECT_EQ(BOUND_EXACT, entry.bound);
    EXPECT_EQ(exact.score, entry.score);

    // Below the first quiescence ply the entry is stored at depth -1 and so cannot cut at the
    // first ply; a fail low stores an upper bound.
    controller->clearTable();
    const int32_t high = quietEval + 300;
    runQuiescence(*search, quiet, high, high + 1, -2, 4, false);
    ASSERT_TRUE(controller->probeTableEntry(quiet.getHashKey(), entry, 4));
    EXPECT_EQ(BOUND_UPPER, entry.bound);
    EXPECT_EQ(-1, entry.depth);
    runQuiescence(*search, quiet, high, high + 1, -1, 4, false);
    ASSERT_TRUE(controller->probeTableEntry(quiet.getHashKey(), entry, 4));
    EXPECT_EQ(-1, entry.depth) << "cut by the entry, nothing stored again";
    runQuiescence(*search, quiet, high, high + 1, 0, 4, false);
    ASSERT_TRUE(controller->probeTableEntry(quiet.getHashKey(), entry, 4));
    EXPECT_EQ(0, entry.depth) << "no cut at the first quiescence ply: searched and stored again";
    controller->clearTable();
}
