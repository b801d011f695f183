#pragma once
// The time control: the budget of one move, the deadline it gives, and the prediction that
// decides whether another iteration fits.
#include <cstdint>

#include "core/Types.h"

// How a "go" line limits the search.
typedef int32_t SearchMode;
enum : int32_t {
    MODE_CLOCK = 0,
    MODE_DEPTH = 1,
    MODE_MOVES_TO_GO = 2,
    MODE_MOVE_TIME = 3,
    MODE_SEARCH_MOVES = 4,
    MODE_INFINITE = 5
};

extern const int32_t clockDivisorTable[7][3];

// Time budget rules. A clock budget never exceeds three quarters of the side's remaining clock
// less a reserve for the GUI (but may always be MIN_CAPPED_BUDGET_MS); every budget is held
// within +-MAX_BUDGET_MS so that deadlines in microseconds cannot overflow.
constexpr int64_t BUDGET_RESERVE_MS = 50;
constexpr int64_t MIN_CAPPED_BUDGET_MS = 5;
constexpr int64_t MAX_BUDGET_MS = INT64_C(9223372036854775807) / 1000000;

// The budget of one move in milliseconds (SearchController::computeTimeBudget on plain values).
int64_t timeBudgetFor(SearchMode mode, Color side, GamePhase phase, int64_t whiteTime,
                      int64_t whiteIncrement, int64_t blackTime, int64_t blackIncrement,
                      int32_t movesToGo, int64_t moveTime);

// The deadline in monotonic microseconds: now + (budget - 10 ms), saturating at the int64 limits.
int64_t computeSearchDeadline(int64_t nowMicros, int64_t budgetMs);

// Sudden death (no increment, no moves to go): every move costs more than its search, for the
// GUI's reading and writing of the lines (about 1 ms a move), the engine's own answer and a
// loaded machine. A clock that the budget shrinks by a share each move meets that fixed cost
// each move, so the budget keeps room for it for this many moves still to come: below that
// reserve the engine plays at its least search time, which shrinks with the clock.
constexpr int64_t MOVE_OVERHEAD_MS = 2;
constexpr int64_t RESERVED_MOVES = 100;
constexpr int64_t SUDDEN_DEATH_RESERVE_MS = MOVE_OVERHEAD_MS * RESERVED_MOVES;
// Budgets the divisor gives at or above this are kept as they are: there the reserve is a
// rounding error of the budget.
constexpr int64_t RESERVE_BELOW_BUDGET_MS = 1000;

// The least time a timed search gets from its own start, however little the budget leaves: a
// clock of a few milliseconds gives a budget of 0, whose deadline lies before the search starts.
// The root ordering values the captures, checks and table move first, so this is enough for a
// sound move. On a small clock it is a share of what is left (clock and increment), so that the
// cost of a move shrinks with the clock instead of staying the same until the clock is gone.
constexpr int64_t MIN_SEARCH_MICROS = 1000;
constexpr int64_t FLOOR_MICROS_PER_CLOCK_MS = 25;  // 2.5% of the clock

// The least search time of a search on a clock of `clockMs` plus `incrementMs` a move.
int64_t searchFloorMicros(int64_t clockMs, int64_t incrementMs);

// The deadline of a search whose budget counts from `originMicros` (when the go line came) and
// whose clock is started at `startMicros` (on the search thread): computeSearchDeadline, but
// never less than `floorMicros` after that start.
int64_t flooredSearchDeadline(int64_t originMicros, int64_t startMicros, int64_t budgetMs,
                              int64_t floorMicros = MIN_SEARCH_MICROS);

// How often a timed search reads the clock: when its node count has none of these bits set.
// Every 4096 nodes (about 2 ms) is nothing beside a budget of a second; on smaller budgets the
// clock is read every 256 nodes (about 0.1 ms), so that the search ends within a fraction of a
// millisecond of its deadline. A read costs some 25 ns either way.
constexpr int32_t RARE_CLOCK_CHECK_MASK = 4095;
constexpr int32_t FREQUENT_CLOCK_CHECK_MASK = 255;
constexpr int64_t FREQUENT_CLOCK_BELOW_MS = 1000;
inline int32_t clockCheckMaskFor(int64_t budgetMs) {
    return budgetMs < FREQUENT_CLOCK_BELOW_MS ? FREQUENT_CLOCK_CHECK_MASK : RARE_CLOCK_CHECK_MASK;
}

// Whether the predicted duration of the next iteration ends a timed search, from the elapsed
// times at the end of the last three iterations (earliest first).
bool predictionStopsSearch(int64_t earlierMs, int64_t previousMs, int64_t lastMs, int64_t budgetMs);

// value * percent / 100 without forming the possibly overflowing product.
inline int64_t percentOf(int64_t value, int64_t percent) {
    return value / 100 * percent + value % 100 * percent / 100;
}
