// The search object: its initial state, the line update and the stop test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Output.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/MoveSets.h"

using namespace move_sets;

TEST(SearchState, FreshObjectState) {
    auto search = std::make_unique<SimplePVSearch>();
    EXPECT_EQ(80, search->maxDepth);
    EXPECT_TRUE(search->outputEnabled);
    EXPECT_FALSE(search->fixedDepth);
    EXPECT_FALSE(search->infinite);
    EXPECT_EQ(0, search->nodes);
    EXPECT_EQ(0, search->timeBudgetMs);
    EXPECT_EQ(0, search->deadline);
    EXPECT_FALSE(search->deadlinePassed);
    EXPECT_EQ(0, search->getLastScore());
    EXPECT_EQ(nullptr, search->controller);
    for (const auto& slots : search->killers) {
        EXPECT_EQ(NO_SQUARE, slots[0].from);
        EXPECT_EQ(NO_SQUARE, slots[1].from);
    }
    for (int64_t count : search->rootNodeCounts) EXPECT_EQ(0, count);
    for (const auto& row : search->history) {
        for (int32_t entry : row) EXPECT_EQ(0, entry);
    }
    EXPECT_EQ(&search->rootMoves.ownList, search->rootMoves.list);
    EXPECT_EQ(0u, search->rootMoves.list->size);
}

namespace {
// The score carries the number i, so a test can tell from a slot's score which move landed there.
// The remainders keep both squares within 0 to 63: i = 60 gives from 60 and to 5.
Move numberedMove(int32_t i) { return Move{i % 64, (i + 9) % 64, EMPTY, i, TYPE_QUIET}; }

struct PvCase {
    int32_t childLength;
    int32_t expectedLength;
};
}  // namespace

TEST(SearchState, UpdatePvPutsTheMoveBeforeTheChildLine) {
    // The expected length is the child length held between 0 and PV_SIZE - 1, plus one for the
    // head: -3 counts as 0 and gives 1, PV_SIZE + 40 counts as PV_SIZE - 1 and gives PV_SIZE.
    const PvCase cases[] = {
        {0, 1},
        {1, 2},
        {5, 6},
        {PV_SIZE - 1, PV_SIZE},
        // A length outside the record never reads or writes past it.
        {PV_SIZE + 40, PV_SIZE},
        {-3, 1},
    };
    auto search = std::make_unique<SimplePVSearch>();
    for (const PvCase& c : cases) {
        PrincipalVariation child;
        child.clear();
        // Every slot is filled, also those past the child's length, so copying too much shows up.
        // Slot i holds score i + 1; after the shift by one, pv slot i must therefore hold score i.
        for (int32_t i = 0; i < PV_SIZE; ++i) child.moves[i] = numberedMove(i + 1);
        child.length = c.childLength;
        PrincipalVariation pv;
        pv.clear();
        // A leftover length that the update has to replace, not extend.
        pv.length = 7;
        const Move head{12, 28, EMPTY, 345, TYPE_HASH};
        search->updatePv(pv, child, head);
        ASSERT_EQ(c.expectedLength, pv.length) << c.childLength;
        EXPECT_EQ(12, pv.moves[0].from);
        EXPECT_EQ(345, pv.moves[0].score);
        EXPECT_EQ(TYPE_HASH, pv.moves[0].type);
        for (int32_t i = 1; i < pv.length; ++i) {
            EXPECT_EQ(i, pv.moves[i].score) << "slot " << i;
        }
        // Slots beyond the new length keep what they held.
        if (pv.length < PV_SIZE) {
            EXPECT_EQ(NO_SQUARE, pv.moves[pv.length].from);
        }
    }
    // The same record as its own child line: the move goes in front of what it held.
    PrincipalVariation line;
    line.clear();
    line.moves[0] = numberedMove(1);
    line.moves[1] = numberedMove(2);
    line.length = 2;
    // Source and target overlap here: a plain front-to-back copy would overwrite move 2 before it
    // was moved, giving 9, 1, 1 instead of 9, 1, 2.
    search->updatePv(line, line, numberedMove(9));
    ASSERT_EQ(3, line.length);
    EXPECT_EQ(9, line.moves[0].score);
    EXPECT_EQ(1, line.moves[1].score);
    EXPECT_EQ(2, line.moves[2].score);
}

namespace {
struct StopCase {
    const char* name;
    bool fixedDepth;
    bool infinite;
    int64_t nodes;
    bool deadlinePassed;
    bool stopFlag;
    bool expected;
};
}  // namespace

TEST(SearchState, ShouldStopRules) {
    const StopCase cases[] = {
        {"fixed depth never reads the clock", true, false, 0, true, false, false},
        {"fixed depth stops on the flag", true, false, 5, false, true, true},
        {"infinite never reads the clock", false, true, 4096, true, false, false},
        {"infinite stops on the flag", false, true, 4096, false, true, true},
        {"timed, count 0, deadline passed", false, false, 0, true, false, true},
        {"timed, multiple of 4096, deadline passed", false, false, 8192, true, false, true},
        {"timed, between clock reads", false, false, 4097, true, false, false},
        {"timed, between clock reads, flag raised", false, false, 4097, false, true, true},
        {"timed, deadline ahead", false, false, 4096, false, false, false},
    };
    ensureTables();
    SearchController* controller = SearchController::getInstance();
    auto search = std::make_unique<SimplePVSearch>();
    search->controller = controller;
    for (const StopCase& c : cases) {
        search->fixedDepth = c.fixedDepth;
        search->infinite = c.infinite;
        search->nodes = c.nodes;
        search->deadlinePassed = false;
        const int64_t now = monotonicMicros();
        search->deadline = c.deadlinePassed ? now - 1000 : now + int64_t(60) * 1000 * 1000;
        controller->stopRequested = c.stopFlag;
        EXPECT_EQ(c.expected, search->shouldStop()) << c.name;
        controller->stopRequested = false;
    }
    // Without a controller there is no flag to raise.
    search->controller = nullptr;
    search->fixedDepth = true;
    EXPECT_FALSE(search->shouldStop());
}

// Once a clock test has seen the deadline pass, a timed search stays stopped at every node, not
// only at the next multiple of 4096; a pondering search neither reads the clock nor keeps a stop
// from before its "ponderhit", and a new search starts with the clock tests afresh.
TEST(SearchState, ClockStopHoldsOnceSeen) {
    ensureTables();
    SearchController* controller = SearchController::getInstance();
    controller->stopRequested = false;
    auto search = std::make_unique<SimplePVSearch>();
    search->controller = controller;
    const int64_t now = monotonicMicros();

    search->infinite = true;  // pondering, with the go line's deadline long gone
    search->deadline = now - 1000 * 1000;
    for (const int64_t nodes : {INT64_C(0), INT64_C(4096), INT64_C(4097)}) {
        search->nodes = nodes;
        EXPECT_FALSE(search->shouldStop()) << nodes;
    }
    EXPECT_FALSE(search->deadlinePassed);
    EXPECT_FALSE(search->stopSeen());

    // "ponderhit": a timed search with a deadline ahead.
    search->deadline = now + int64_t(60) * 1000 * 1000;
    search->infinite = false;
    for (const int64_t nodes : {INT64_C(4097), INT64_C(8192)}) {
        search->nodes = nodes;
        EXPECT_FALSE(search->shouldStop()) << nodes;
    }

    // The deadline passes: seen at the next clock read, then held between reads.
    search->deadline = now - 1000;
    search->nodes = 8193;
    EXPECT_FALSE(search->shouldStop());
    EXPECT_FALSE(search->stopSeen());
    search->nodes = 12288;
    EXPECT_TRUE(search->shouldStop());
    for (const int64_t nodes : {INT64_C(12289), INT64_C(12290), INT64_C(15000)}) {
        search->nodes = nodes;
        EXPECT_TRUE(search->shouldStop()) << nodes;
        EXPECT_TRUE(search->stopSeen()) << nodes;
    }
    // A deadline moved out again (as "ponderhit" stores one) does not lift the stop.
    search->deadline = now + int64_t(60) * 1000 * 1000;
    EXPECT_TRUE(search->shouldStop());

    // A new timed search with time to spare runs its iterations.
    std::vector<std::string> lines;
    setOutputCapture([&](const std::string& line) { lines.push_back(line); });
    Board board;
    board.setFromFen(startPositionFen);
    search->maxDepth = 3;
    search->timeBudgetMs = 60000;
    search->search(board);
    setOutputCapture(nullptr);
    EXPECT_FALSE(search->deadlinePassed);
    bool third = false;
    for (const std::string& line : lines)
        third = third || line.rfind("info depth 3 score ", 0) == 0;
    EXPECT_TRUE(third) << "the stop of the earlier search was kept";
}

TEST(SearchState, ClockIsTheMonotonicMillisecondClock) {
    auto search = std::make_unique<SimplePVSearch>();
    const int64_t before = monotonicMillis();
    const int64_t reading = search->currentTimeMs();
    const int64_t after = monotonicMillis();
    // Equality is allowed because all three readings can fall within the same millisecond.
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}
