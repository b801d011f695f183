// The time control: the budget of one move under a clock or a fixed move time, the deadline
// it gives, and the prediction of the next iteration's duration.
#include "search/TimeManager.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Arithmetic.h"
#include "search/SearchController.h"

// {divisor base, clock below (exclusive), clock from (inclusive)}, tried in order. The gap from
// 30000 to 60000 ms matching no row is intended: such clocks take the fallback divisor.
const int32_t clockDivisorTable[7][3] = {
    {25, 900000, 180000}, {23, 180000, 60000}, {21, 30000, 10000}, {19, 10000, 5000},
    {17, 5000, 1000},     {15, 1000, 0},       {0, 0, 0},
};

namespace {
constexpr int64_t INT64_MAXIMUM = std::numeric_limits<int64_t>::max();
constexpr int64_t INT64_MINIMUM = std::numeric_limits<int64_t>::min();
// Any budget, turned into microseconds and added to a monotonic clock reading, stays in range.
static_assert(MAX_BUDGET_MS <= INT64_MAXIMUM / 2 / 1000, "budget limit too large for deadlines");

int64_t clampBudget(int64_t budget) {
    if (budget > MAX_BUDGET_MS) return MAX_BUDGET_MS;
    if (budget < -MAX_BUDGET_MS) return -MAX_BUDGET_MS;
    return budget;
}
}  // namespace

int64_t timeBudgetFor(SearchMode mode, Color side, GamePhase phase, int64_t whiteTime,
                      int64_t whiteIncrement, int64_t blackTime, int64_t blackIncrement,
                      int32_t movesToGo, int64_t moveTime) {
    if (mode == MODE_MOVE_TIME) return clampBudget(moveTime);

    const int64_t clock = side == BLACK ? blackTime : whiteTime;
    const int64_t increment = side == BLACK ? blackIncrement : whiteIncrement;
    if (phase < 0) phase = 0;
    if (phase > 32) phase = 32;

    int64_t budget;
    if (movesToGo > 0) {
        budget = saturatingAdd(increment, clock / movesToGo);
    } else {
        int64_t divisor = 30;
        for (const auto& row : clockDivisorTable) {
            if (clock >= row[2] && clock < row[1]) {
                divisor = (32 - phase) / 2 + row[0];
                break;
            }
        }
        int64_t share = clock / divisor;
        if (increment <= 0 && share < RESERVE_BELOW_BUDGET_MS) {
            // Without an increment nothing pays for the moves' own cost but the clock itself.
            const int64_t reserve =
                clock < SUDDEN_DEATH_RESERVE_MS ? clock : SUDDEN_DEATH_RESERVE_MS;
            share = (clock - reserve) / divisor;
        }
        budget = saturatingAdd(increment, share);
    }

    // An increment above the clock, or "movestogo 1", would spend more than is left; the GUI
    // also needs a moment of its own. Budgets under this cap are left as they are.
    int64_t cap = clock - clock / 4 - BUDGET_RESERVE_MS;
    if (cap < MIN_CAPPED_BUDGET_MS) cap = MIN_CAPPED_BUDGET_MS;
    if (budget > cap) budget = cap;
    return clampBudget(budget);
}

int64_t SearchController::computeTimeBudget(const SearchLimits& searchLimits) const {
    const SearchLimits& l = searchLimits;
    return timeBudgetFor(l.mode, board.sideToMove, board.gamePhase, l.whiteTime, l.whiteIncrement,
                         l.blackTime, l.blackIncrement, l.movesToGo, l.moveTime);
}

int64_t SearchController::computeSearchFloor(const SearchLimits& searchLimits) const {
    if (searchLimits.mode != MODE_CLOCK) return MIN_SEARCH_MICROS;
    const bool black = board.sideToMove == BLACK;
    return searchFloorMicros(black ? searchLimits.blackTime : searchLimits.whiteTime,
                             black ? searchLimits.blackIncrement : searchLimits.whiteIncrement);
}

int64_t computeSearchDeadline(int64_t nowMicros, int64_t budgetMs) {
    const int64_t usable = saturatingAdd(budgetMs, -10);
    return saturatingAdd(nowMicros, saturatingMultiply(usable, 1000));
}

int64_t searchFloorMicros(int64_t clockMs, int64_t incrementMs) {
    const int64_t left = saturatingAdd(clockMs, incrementMs > 0 ? incrementMs : 0);
    if (left <= 0) return 0;
    if (left >= MIN_SEARCH_MICROS / FLOOR_MICROS_PER_CLOCK_MS) return MIN_SEARCH_MICROS;
    return left * FLOOR_MICROS_PER_CLOCK_MS;
}

int64_t flooredSearchDeadline(int64_t originMicros, int64_t startMicros, int64_t budgetMs,
                              int64_t floorMicros) {
    const int64_t deadline = computeSearchDeadline(originMicros, budgetMs);
    const int64_t floor = saturatingAdd(startMicros, floorMicros > 0 ? floorMicros : 0);
    return deadline > floor ? deadline : floor;
}

bool predictionStopsSearch(int64_t earlierMs, int64_t previousMs, int64_t lastMs,
                           int64_t budgetMs) {
    if (previousMs == 0 || lastMs == 0) return false;
    const double earlier = static_cast<double>(earlierMs);
    const double previous = static_cast<double>(previousMs);
    const double last = static_cast<double>(lastMs);
    const double budget = static_cast<double>(budgetMs);
    const double x = 0.3 * earlier / previous + 0.7 * previous / last;
    const double predicted = last * std::exp((last / budget) * std::exp(x));
    // 2^63 is exactly representable; anything at or above it (or not a number) cannot be held.
    if (!std::isfinite(predicted) || !(predicted < 9223372036854775808.0) ||
        !(predicted >= -9223372036854775808.0)) {
        return false;
    }
    const int64_t predictedMs = static_cast<int64_t>(predicted);
    return budgetMs < predictedMs && lastMs > percentOf(budgetMs, 80);
}
