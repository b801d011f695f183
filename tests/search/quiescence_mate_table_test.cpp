// Mates that the quiescence search finds and stores: the table keeps them as distances from the
// storing node, so that a probe at that node's ply reads the same mate and a probe at another
// ply reads the same distance counted from there, whichever bound the node stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/MoveSets.h"

using namespace move_sets;

namespace {

struct MateStoreCase {
    const char* name;
    const char* fen;
    bool pvNode;
    // The window as offsets from the side to move's static evaluation; a full window when both
    // are 0.
    int32_t alphaOffset;
    int32_t betaOffset;
    uint8_t bound;        // what the node stores
    int32_t mateInPlies;  // plies from the node to the mate: positive when the side to move mates
};

void PrintTo(const MateStoreCase& c, std::ostream* out) { *out << c.name; }

// The score of a mate `plies` away from a node at `ply` (negative plies: the side to move is
// mated), as the search counts it from its root.
int32_t mateScore(int32_t plies, int32_t ply) {
    return plies > 0 ? MAX_SCORE - ply - plies : ply - plies - MAX_SCORE;
}

int32_t runQuiescence(SimplePVSearch& search, Board& board, int32_t alpha, int32_t beta,
                      int32_t ply, bool pvNode) {
    NodeInfo info;
    info.inCheck = board.isInCheck();
    info.lastMove = emptyMove;
    PrincipalVariation pv;
    pv.clear();
    search.nodes = 0;
    return search.searchQuiescence(board, info, alpha, beta, 0, ply, pv, pvNode);
}

class SearchQuiescenceMateEntry : public ::testing::TestWithParam<MateStoreCase> {
protected:
    void SetUp() override {
        ensureTables();
        controller = SearchController::getInstance();
        ASSERT_NE(nullptr, controller->table);
        controller->clearTable();
        search = std::make_unique<SimplePVSearch>();
        search->fixedDepth = true;
        search->controller = controller;
    }
    void TearDown() override { controller->clearTable(); }

    SearchController* controller = nullptr;
    std::unique_ptr<SimplePVSearch> search;
};

TEST_P(SearchQuiescenceMateEntry, ReadsBackAsTheSameDistanceAtEveryPly) {
    const MateStoreCase& c = GetParam();
    Board board = boardFromFen(c.fen);
    const int32_t eval = search->evaluator.evaluate(board, -MAX_SCORE, MAX_SCORE);
    const bool full = c.alphaOffset == 0 && c.betaOffset == 0;
    const int32_t alpha = full ? -MAX_SCORE : eval + c.alphaOffset;
    const int32_t beta = full ? MAX_SCORE : eval + c.betaOffset;

    for (const int32_t ply : {3, 9}) {
        SCOPED_TRACE("stored at ply " + std::to_string(ply));
        controller->clearTable();
        const int32_t score = runQuiescence(*search, board, alpha, beta, ply, c.pvNode);
        ASSERT_EQ(mateScore(c.mateInPlies, ply), score) << "the quiescence search misses the mate";

        TableEntry entry;
        ASSERT_TRUE(controller->probeTableEntry(board.getHashKey(), entry, ply));
        EXPECT_EQ(c.bound, entry.bound);
        EXPECT_EQ(score, entry.score) << "read at the ply that stored it";
        for (const int32_t other : {0, 1, ply + 4, 40}) {
            ASSERT_TRUE(controller->probeTableEntry(board.getHashKey(), entry, other));
            EXPECT_EQ(mateScore(c.mateInPlies, other), entry.score) << "read at ply " << other;
        }

        // Off the principal variation the entry settles the same window at another ply, with
        // the mate counted from there: the score a search at that ply finds for itself.
        if (!c.pvNode) {
            const int32_t other = ply + 4;
            EXPECT_EQ(mateScore(c.mateInPlies, other),
                      runQuiescence(*search, board, alpha, beta, other, false));
            EXPECT_EQ(1, search->nodes) << "the entry ends the node";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchQuiescenceMateEntry,
    ::testing::Values(
        // Ra1xa8 mates on the back rank: with the full window it raises alpha, an exact entry.
        MateStoreCase{"ExactMateOnThePv", "r5k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", true, 0, 0,
                      BOUND_EXACT, 1},
        // The same capture fails high over a window just above the stand-pat score: a lower
        // bound.
        MateStoreCase{"FailHighOnTheMate", "r5k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", false, 10, 20,
                      BOUND_LOWER, 1},
        // Black, in check from the knight, has only Kf8 and Kh8, and each runs into Ra1xa8 mate
        // (d6 guards e7): every evasion is mated two plies on, an upper bound below alpha.
        MateStoreCase{"EveryEvasionMated", "r5k1/4Nppp/3P4/8/8/8/8/R5K1 b - - 0 1", false, -1000,
                      -900, BOUND_UPPER, -2}),
    [](const ::testing::TestParamInfo<MateStoreCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
