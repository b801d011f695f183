#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Clock.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/EngineTables.h"
#include "uci/Uci.h"

namespace {

// A line shorter than the prefix compares unequal and is not counted. "info depth 1\nbestmove
// e2e4\n" gives 1 for "bestmove ".
int32_t countPrefixed(const std::string& text, const std::string& prefix) {
    std::istringstream stream(text);
    std::string line;
    int32_t count = 0;
    while (std::getline(stream, line)) count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

// The controller is shared by the whole test program; every test leaves it idle and reset.
class SearchThread : public testing::Test {
protected:
    void SetUp() override {
        ensureTables();
        controller = SearchController::getInstance();
        controller->newGame();
        testing::internal::CaptureStdout();
    }
    // Stops first, so a test that failed midway with an endless search running cannot block the
    // wait. The capture is closed last, once the search can print no more.
    void TearDown() override {
        controller->requestStop();
        waitUntilIdle();
        output = testing::internal::GetCapturedStdout();
        controller->newGame();
    }
    // Every search holds the search mutex until it has answered.
    void waitUntilIdle() { std::lock_guard<std::mutex> lock(searchMutex); }
    void go(const std::string& line) {
        Uci::getInstance()->line = line;
        Uci::getInstance()->handleGo();
    }
    // Does not stop the search itself. It reopens the capture because TearDown closes one, so each
    // call returns only the text printed since the previous one.
    std::string finish() {
        waitUntilIdle();
        output = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return output;
    }
    bool stillSearchingAfter(int32_t millis) {
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        return controller->searching;
    }

    SearchController* controller = nullptr;
    std::string output;
};
}  // namespace

TEST_F(SearchThread, GoReturnsOnlyOnceTheSearchHasBegun) {
    go("go infinite");
    // No waiting here: the search must already be marked as running.
    EXPECT_TRUE(controller->searching);
    controller->requestStop();
    const std::string text = finish();
    // Read after finish(), as both flags may still be set until the search lets go of the mutex.
    EXPECT_FALSE(controller->searching);
    EXPECT_FALSE(controller->stopRequested);
    EXPECT_EQ(1, countPrefixed(text, "bestmove "));
}

TEST_F(SearchThread, StopWhileIdleIsNotRemembered) {
    controller->requestStop();
    EXPECT_FALSE(controller->stopRequested);
    // A stop that raced with the end of the previous search and left the flag raised.
    controller->stopRequested = true;
    go("go infinite");
    // An infinite search has no limit of its own, so ending within 150 ms would mean the stale
    // flag was obeyed.
    EXPECT_TRUE(stillSearchingAfter(150));
    controller->requestStop();
    EXPECT_EQ(1, countPrefixed(finish(), "bestmove "));
}

TEST_F(SearchThread, ModesSetTheSearchLimits) {
    struct Case {
        std::string line;
        bool fixedDepth, infinite;
        int32_t maxDepth;
        // Set for rows that would not end soon by themselves. The 2000 ms clock row needs no stop:
        // its budget is about 2000 / 33 = 60 ms.
        bool stopIt;
    };
    const Case cases[] = {
        {"go depth 2", true, false, 2, false},
        {"go depth 500", true, false, MAX_ITERATIONS, true},
        {"go movestogo 10", true, false, 5, false},
        {"go searchmoves e2e4", true, false, 5, false},
        {"go infinite", false, true, 80, true},
        {"go ponder", false, true, 80, true},
        {"go movetime 50", false, false, 80, false},
        {"go wtime 2000 btime 2000", false, false, 80, false},
        {"go", true, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const uint16_t age = controller->table->age;
        go(c.line);
        // The limits are in place once go has returned.
        EXPECT_EQ(c.fixedDepth, globalSearch.fixedDepth);
        EXPECT_EQ(c.infinite, globalSearch.infinite);
        EXPECT_EQ(c.maxDepth, globalSearch.maxDepth);
        // The sum is computed as int, so the cast makes 65535 + 1 wrap to 0 as the 16-bit age
        // does.
        EXPECT_EQ(static_cast<uint16_t>(age + 1), controller->table->age);
        if (c.stopIt) controller->requestStop();
        EXPECT_EQ(1, countPrefixed(finish(), "bestmove "));
    }
}

TEST_F(SearchThread, TimedSearchesSetTheirBudget) {
    go("go movetime 120");
    EXPECT_EQ(120, globalSearch.timeBudgetMs);
    finish();
    go("go wtime 3000 btime 100000");
    // White's clock in the start position, less the sudden-death reserve: (3000 - 200) / 33.
    EXPECT_EQ(84, globalSearch.timeBudgetMs);
    finish();
    // A fixed-depth search leaves the budget as it was.
    go("go depth 1");
    EXPECT_EQ(84, globalSearch.timeBudgetMs);
    finish();
}

TEST_F(SearchThread, MoveTimeIsKeptInWallTime) {
    const int64_t start = monotonicMillis();
    go("go movetime 200");
    const std::string text = finish();
    const int64_t elapsed = monotonicMillis() - start;
    EXPECT_EQ(1, countPrefixed(text, "bestmove "));
    // Only an upper bound: an early answer passes, and 400 ms are left for thread start and
    // scheduling.
    EXPECT_LT(elapsed, 200 + 400);
}

TEST_F(SearchThread, RepeatedGoAndStopAnswerOnceEach) {
    for (int32_t round = 0; round < 20; round++) {
        go(round % 2 == 0 ? "go infinite" : "go wtime 100000 btime 100000");
        controller->requestStop();
        // Waits without finish(), which would cut the capture; all 20 answers must collect in one
        // text for the final count.
        waitUntilIdle();
        EXPECT_FALSE(controller->searching);
        EXPECT_FALSE(controller->stopRequested);
    }
    EXPECT_EQ(20, countPrefixed(finish(), "bestmove "));
}

TEST_F(SearchThread, CommandsThatChangeTheSearchWaitForIt) {
    // Moves off the start position, so that the reset by newGame() shows as a changed hash key.
    ASSERT_TRUE(controller->setPositionFromMoves("e2e4"));
    const uint64_t searchedKey = controller->board.getHashKey();
    go("go infinite");
    // The test thread will be blocked in newGame(), so another thread has to send the stop. The
    // delay lets newGame() reach its wait first.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        controller->requestStop();
    });
    // Blocks until the search has answered; the search keeps the position it started from.
    controller->newGame();
    EXPECT_FALSE(controller->searching);
    // A std::thread destroyed while still joinable terminates the program.
    stopper.join();
    EXPECT_NE(searchedKey, controller->board.getHashKey());
    EXPECT_EQ(1, countPrefixed(finish(), "bestmove "));
}

// A ponderhit that comes while the search still waits for a table being set up: the budget
// counts from the ponderhit, not from the go line (here read 990 ms before, so that a clock
// counted from there is spent before the search begins).
TEST_F(SearchThread, PonderhitDuringTheTableSetUpCountsFromThePonderhit) {
    TranspositionTable* const saved = controller->table;
    controller->table = new TranspositionTable(64, BackgroundSetup());
    ASSERT_TRUE(controller->table->isAllocated());
    SearchLimits limits;
    limits.mode = MODE_MOVE_TIME;
    limits.moveTime = 1000;
    limits.ponder = true;
    limits.goReceivedMicros = monotonicMicros() - 990000;
    controller->startSearch(limits);
    const int64_t hit = monotonicMillis();
    controller->ponderHit();
    const std::string text = finish();
    const int64_t afterHit = monotonicMillis() - hit;
    {
        const std::unique_lock<std::mutex> lock = controller->lockSearch();
        delete controller->table;
        controller->table = saved;
    }
    EXPECT_EQ(1, countPrefixed(text, "bestmove "));
    // The time control may end the search once an iteration passes half the budget.
    EXPECT_GE(afterHit, 400);
}
