// The time budget of each search mode, the deadline and the prediction of the next iteration.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/EngineTables.h"

namespace {
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();

int64_t clockBudget(Color side, GamePhase phase, int64_t wtime, int64_t winc, int64_t btime,
                    int64_t binc, int32_t movesToGo = 0) {
    return timeBudgetFor(MODE_CLOCK, side, phase, wtime, winc, btime, binc, movesToGo, 0);
}

struct DivisorRow {
    int64_t clock;
    int64_t phase0;
    int64_t phase30;
    int64_t phase31;
    int64_t phase32;
};

// Every boundary of the divisor rows, the gap from 30000 to 60000 and the clocks above the
// last row included; all of them stay below the cap. Budgets of a second and more are the plain
// divisor results; below that, sudden death keeps SUDDEN_DEATH_RESERVE_MS (200 ms) out of the
// clock first: 999 / 15 would be 66, (999 - 200) / 15 is 53.
const DivisorRow divisorRows[] = {
    {0, 0, 0, 0, 0},
    {999, 25, 49, 53, 53},
    {1000, 24, 44, 47, 47},
    {4999, 145, 266, 282, 282},
    {5000, 137, 240, 252, 252},
    {9999, 279, 489, 515, 515},
    {10000, 264, 445, 466, 466},
    {29999, 805, 1363, 1428, 1428},
    {30000, 1000, 1000, 1000, 1000},
    {45000, 1500, 1500, 1500, 1500},
    {59999, 1999, 1999, 1999, 1999},
    {60000, 1538, 2500, 2608, 2608},
    {179999, 4615, 7499, 7826, 7826},
    {180000, 4390, 6923, 7200, 7200},
    {899999, 21951, 34615, 35999, 35999},
    {900000, 30000, 30000, 30000, 30000},
    {-1000, 0, 0, 0, 0},  // nothing left: no budget at all
};
}  // namespace

TEST(SearchTimeBudget, DivisorRowsByClockAndPhase) {
    for (const DivisorRow& row : divisorRows) {
        SCOPED_TRACE(row.clock);
        EXPECT_EQ(row.phase0, clockBudget(WHITE, 0, row.clock, 0, 777777, 0));
        EXPECT_EQ(row.phase30, clockBudget(WHITE, 30, row.clock, 0, 777777, 0));
        EXPECT_EQ(row.phase31, clockBudget(WHITE, 31, row.clock, 0, 777777, 0));
        EXPECT_EQ(row.phase32, clockBudget(WHITE, 32, row.clock, 0, 777777, 0));
        // The same clock on the black side, with a white clock that would give another budget.
        EXPECT_EQ(row.phase0, clockBudget(BLACK, 0, 777777, 5000, row.clock, 0));
    }
}

TEST(SearchTimeBudget, IncrementsMovesToGoAndMoveTime) {
    struct Case {
        SearchMode mode;
        Color side;
        int64_t wtime, winc, btime, binc;
        int32_t movesToGo;
        int64_t moveTime;
        int64_t expected;
    };
    const Case cases[] = {
        {MODE_CLOCK, WHITE, 60000, 2000, 1000, 0, 0, 0, 3538},    // increment added to row 2
        {MODE_CLOCK, BLACK, 60000, 2000, 10000, 300, 0, 0, 570},  // black clock and increment only
        {MODE_CLOCK, WHITE, 100000, 2000, 0, 0, 20, 0, 7000},     // moves to go, no divisor table
        {MODE_CLOCK, BLACK, 0, 0, 100000, 2000, 20, 0, 7000},
        {MODE_CLOCK, WHITE, 45000, 0, 0, 0, -3, 0, 1500},  // movestogo <= 0 counts as absent
        {MODE_MOVE_TIME, WHITE, 60000, 2000, 60000, 2000, 20, 3000, 3000},
        {MODE_MOVE_TIME, WHITE, 0, 0, 0, 0, 0, 3000, 3000},  // no clock: no cap either
        {MODE_MOVE_TIME, WHITE, 0, 0, 0, 0, 0, -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wtime << " " << c.btime << " mtg " << c.movesToGo);
        EXPECT_EQ(c.expected, timeBudgetFor(c.mode, c.side, 0, c.wtime, c.winc, c.btime, c.binc,
                                            c.movesToGo, c.moveTime));
    }
}

TEST(SearchTimeBudget, NeverSpendsMoreThanTheClockAllows) {
    struct Case {
        int64_t clock, increment;
        int32_t movesToGo;
        int64_t expected;
    };
    const Case cases[] = {
        {1000, 5000, 0, 700},  // increment above the clock: 3/4 of it less the reserve
        {10000, 0, 1, 7450},   // one move to go would spend the whole clock
        {100, 1000, 0, 25},
        {40, 1000, 0, MIN_CAPPED_BUDGET_MS},  // the cap has a floor
        {0, 1000, 0, MIN_CAPPED_BUDGET_MS},
        {-500, 1000, 0, MIN_CAPPED_BUDGET_MS},
        {-500, 0, 0, 0},  // sudden death with nothing left: no budget
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " + " << c.increment);
        EXPECT_EQ(c.expected, clockBudget(WHITE, 32, c.clock, c.increment, 0, 0, c.movesToGo));
        EXPECT_EQ(c.expected, clockBudget(BLACK, 32, 0, 0, c.clock, c.increment, c.movesToGo));
    }
}

TEST(SearchTimeBudget, ExtremeValuesSaturate) {
    struct Case {
        SearchMode mode;
        int64_t clock, increment;
        int32_t movesToGo;
        int64_t moveTime;
        int64_t expected;
    };
    const Case cases[] = {
        {MODE_CLOCK, I64_MAX, I64_MAX, 0, 0, MAX_BUDGET_MS},
        {MODE_CLOCK, I64_MAX, I64_MAX, 1, 0, MAX_BUDGET_MS},
        {MODE_CLOCK, I64_MIN, I64_MIN, 0, 0, -MAX_BUDGET_MS},
        {MODE_CLOCK, I64_MIN, I64_MIN, 1, 0, -MAX_BUDGET_MS},
        {MODE_CLOCK, I64_MIN, I64_MAX, 0, 0, MIN_CAPPED_BUDGET_MS},
        {MODE_CLOCK, I64_MAX, I64_MIN, 7, 0, -MAX_BUDGET_MS},
        {MODE_MOVE_TIME, 0, 0, 0, I64_MAX, MAX_BUDGET_MS},
        {MODE_MOVE_TIME, 0, 0, 0, I64_MIN, -MAX_BUDGET_MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " + " << c.increment << " / " << c.movesToGo);
        const int64_t budget =
            timeBudgetFor(c.mode, WHITE, 0, c.clock, c.increment, 0, 0, c.movesToGo, c.moveTime);
        EXPECT_EQ(c.expected, budget);
    }
}

TEST(SearchTimeBudget, DeadlineSaturates) {
    struct Case {
        int64_t now;
        int64_t budgetMs;
        int64_t deadline;
    };
    const Case cases[] = {
        {1000000, 1000, 1990000},
        {1000000, 10, 1000000},
        {1000000, 0, 990000},
        {1000000, -5, 985000},
        {5, I64_MAX, I64_MAX},
        {I64_MAX - 10, 1000000, I64_MAX},
        {1000000, I64_MAX / 1000, I64_MAX},
        {1000000, I64_MIN, I64_MIN + 1000000},
        {-5, I64_MIN, I64_MIN},
        {0, I64_MIN + 5, I64_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(computeSearchDeadline(c.now, c.budgetMs), c.deadline)
            << "now " << c.now << " budget " << c.budgetMs;
    }
}

// A budget whose deadline lies before the search's start (a clock of a few milliseconds, or a
// long wait for the table) still leaves the search its floor, counted from its start.
TEST(SearchTimeBudget, DeadlineFloorFromTheSearchStart) {
    struct Case {
        const char* name;
        int64_t origin;
        int64_t start;
        int64_t budgetMs;
        int64_t deadline;
    };
    const Case cases[] = {
        {"ample budget", 1000000, 1000000, 1000, 1990000},
        {"budget 0", 1000000, 1000000, 0, 1000000 + MIN_SEARCH_MICROS},
        {"budget 10", 1000000, 1000200, 10, 1000200 + MIN_SEARCH_MICROS},
        {"negative budget", 1000000, 1000000, -1000, 1000000 + MIN_SEARCH_MICROS},
        {"budget spent waiting", 1000000, 1600000, 500, 1600000 + MIN_SEARCH_MICROS},
        {"budget partly spent waiting", 1000000, 1400000, 500, 1490000},
        {"huge budget", 5, 5, I64_MAX, I64_MAX},
        {"start at the clock's end", I64_MAX - 10, I64_MAX - 10, 0, I64_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flooredSearchDeadline(c.origin, c.start, c.budgetMs), c.deadline) << c.name;
    }
}

// The least search time shrinks with what is left of the clock (2.5% of it, increment included)
// up to the fixed floor, and the deadline gives the search exactly that floor.
TEST(SearchTimeBudget, FloorShrinksWithTheClock) {
    struct Case {
        int64_t clock, increment, floorMicros;
    };
    const Case cases[] = {
        {120000, 0, MIN_SEARCH_MICROS},
        {40, 0, MIN_SEARCH_MICROS},
        {39, 0, 975},
        {10, 0, 250},
        {1, 0, 25},
        {0, 0, 0},
        {-5, 0, 0},
        {5, 35, MIN_SEARCH_MICROS},  // the increment pays
        {5, -3, 125},                // a negative increment is none
        {I64_MAX, I64_MAX, MIN_SEARCH_MICROS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " + " << c.increment);
        EXPECT_EQ(c.floorMicros, searchFloorMicros(c.clock, c.increment));
        EXPECT_EQ(5000 + c.floorMicros,
                  flooredSearchDeadline(1000, 5000, 0, searchFloorMicros(c.clock, c.increment)));
    }
    // Small budgets read the clock every few hundred nodes, budgets of a second every 4096.
    EXPECT_EQ(FREQUENT_CLOCK_CHECK_MASK, clockCheckMaskFor(-5));
    EXPECT_EQ(FREQUENT_CLOCK_CHECK_MASK, clockCheckMaskFor(0));
    EXPECT_EQ(FREQUENT_CLOCK_CHECK_MASK, clockCheckMaskFor(999));
    EXPECT_EQ(RARE_CLOCK_CHECK_MASK, clockCheckMaskFor(1000));
    EXPECT_EQ(255, FREQUENT_CLOCK_CHECK_MASK);
}

// Sudden death played out: each move spends what its deadline gives (the budget less 10 ms, or
// the floor), the clock read that ends it (0.2 ms) and a fixed cost beyond the search (the
// GUI's reading and writing, 1 ms). However long the game, the clock must never run out; 200
// moves of one side from 1 and 2 seconds, in the endgame (the smallest divisors) and in the
// opening. Without the reserve the endgame clock of 1 second runs out at move 132.
TEST(SearchTimeBudget, SuddenDeathClockNeverRunsOut) {
    constexpr int64_t MOVES = 200;
    constexpr int64_t CLOCK_READ_MICROS = 200;
    constexpr int64_t COST_BEYOND_SEARCH_MICROS = 1000;
    for (const int64_t start : {INT64_C(1000), INT64_C(2000)}) {
        for (const GamePhase phase : {GamePhase(32), GamePhase(0)}) {
            int64_t clockMicros = start * 1000;
            for (int64_t move = 1; move <= MOVES; ++move) {
                const int64_t clockMs = clockMicros / 1000;
                const int64_t budget = clockBudget(WHITE, phase, clockMs, 0, clockMs, 0);
                const int64_t searchMicros =
                    flooredSearchDeadline(0, 0, budget, searchFloorMicros(clockMs, 0));
                clockMicros -= searchMicros + CLOCK_READ_MICROS + COST_BEYOND_SEARCH_MICROS;
                ASSERT_GT(clockMicros, 0) << "from " << start << " ms, phase " << phase
                                          << ": the clock ran out at move " << move;
            }
        }
    }
}

TEST(SearchTimeBudget, PredictionOfTheNextIteration) {
    struct Case {
        int64_t earlier, previous, last, budget;
        bool stops;
    };
    const Case cases[] = {
        {1000, 2000, 4000, 10000, false},    // predicted 7735 fits the budget
        {1000, 2000, 8500, 10000, true},     // over 27000 predicted, 85% spent
        {1000, 2000, 7900, 10000, false},    // predicted far over, but only 79% spent
        {1000, 2000, 8001, 10000, true},     // just over 80% spent
        {1000, 0, 8500, 10000, false},       // zero times never stop
        {1000, 2000, 0, 10000, false},       // zero times never stop
        {0, 2000, 8500, 10000, true},        // an instant iteration before still counts
        {1000, 2000, 8500, 0, false},        // no budget: the prediction is not finite
        {1, 1, 4000, 100, false},            // far beyond 2^63
        {1000, 2000, 4000, I64_MAX, false},  // endless budget
        {1000, 2000, 4000, -100, true},      // a budget already spent
    };
    for (const Case& c : cases) {
        EXPECT_EQ(predictionStopsSearch(c.earlier, c.previous, c.last, c.budget), c.stops)
            << c.earlier << " " << c.previous << " " << c.last << " budget " << c.budget;
    }
}
// The controller is shared by the whole test program: a new game restores its limits.
class SearchTimeBudgetOfThePosition : public testing::Test {
protected:
    void SetUp() override {
        ensureTables();
        controller = SearchController::getInstance();
    }
    void TearDown() override { controller->newGame(); }

    SearchController* controller = nullptr;
};

TEST_F(SearchTimeBudgetOfThePosition, BudgetUsesTheBoardsSideAndPhase) {
    SearchLimits limits;
    limits.mode = MODE_CLOCK;
    limits.whiteTime = 60000;
    limits.blackTime = 10000;
    ASSERT_TRUE(controller->setPositionFromMoves(""));
    EXPECT_EQ(1538, controller->computeTimeBudget(limits));  // white, phase 0: 60000 / 39
    ASSERT_TRUE(controller->setPositionFromMoves("e2e4"));
    // Black's clock, less the sudden-death reserve: (10000 - 200) / 37.
    EXPECT_EQ(264, controller->computeTimeBudget(limits));
    ASSERT_TRUE(controller->setPositionFromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(466, controller->computeTimeBudget(limits));  // phase 32: (10000 - 200) / 21
    limits.mode = MODE_MOVE_TIME;
    limits.moveTime = 3000;
    EXPECT_EQ(3000, controller->computeTimeBudget(limits));
}
