// The controller between commands: the table, the position commands, the search thread and
// its stop, ponderhit and bestmove hold.
#include "search/SearchController.h"

#include <pthread.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/Output.h"
#include "search/SimplePVSearch.h"

std::mutex searchMutex;

namespace {
// Stack sizes tried for the search thread, largest first. Measured on a painted stack, a search
// uses about 8.5 KB per ply in both programs and under AddressSanitizer and about 28 KB under
// ThreadSanitizer (searches reaching ply 41 to 56), so the deepest line, ply 100, needs about
// 0.9 MB and 2.8 MB. The first size leaves a wide margin everywhere; the second still covers
// every build, for a process whose address space is too tight for the first.
constexpr int64_t SEARCH_STACK_BYTES[] = {int64_t(16) * 1024 * 1024, int64_t(4) * 1024 * 1024};

// Without a thread of its own the search runs on the command thread, which reads no command
// until it has answered: open-ended searches and deep fixed-depth ones are cut to this depth,
// which every build searches within moments.
constexpr int32_t DEPTH_WITHOUT_THREAD = 5;

// What a search thread is handed: the controller and its own copy of the limits.
struct SearchTask {
    SearchController* controller;
    SearchLimits limits;
};
}  // namespace

SearchController* SearchController::getInstance() {
    static SearchController* const instance = new SearchController();
    return instance;
}

SearchController::SearchController()
    : limits(),
      searching(false),
      stopRequested(false),
      hashSizeMb(128),
      threadCount(1),
      pondering(false),
      table(nullptr),
      searchStarted(false),
      holdBestmove(false) {
    // A table that could not be allocated stays in place without storage, so that start-up can
    // report its reason and end the program. Its pages are faulted in beside the first
    // commands; waitForTable() is the barrier before its first use.
    table = new TranspositionTable(hashSizeMb, BackgroundSetup());
    globalSearch.controller = this;
}

void SearchController::storeTableEntry(uint64_t key, int32_t score, int32_t depthLeft, int32_t ply,
                                       uint8_t bound, const Move& move) {
    if (table != nullptr) table->store(key, score, depthLeft, ply, bound, move);
}

bool SearchController::probeTableEntry(uint64_t key, TableEntry& out, int32_t ply) {
    if (table == nullptr) {
        out = MISSED_ENTRY;
        return false;
    }
    return table->probe(key, out, ply);
}

int32_t SearchController::tableFillPermill() { return table == nullptr ? 0 : table->fillPermill(); }

bool SearchController::createTable(std::string* reason) {
    // A replacement is in place, every page touched, before the command that asked for it
    // ends; only the start-up table is set up beside the first commands.
    TranspositionTable* fresh = new TranspositionTable(hashSizeMb);
    if (!fresh->isAllocated()) {
        if (reason != nullptr) *reason = fresh->failureReason;
        delete fresh;
        return false;
    }
    delete table;
    table = fresh;
    return true;
}

void SearchController::deleteTable() {
    const std::unique_lock<std::mutex> lock = lockSearch();
    delete table;
    table = nullptr;
}

void SearchController::clearTable() {
    const std::unique_lock<std::mutex> lock = lockSearch();
    if (table != nullptr) table->clear();
}

bool SearchController::resizeTable(int64_t sizeMegabytes, std::string* reason) {
    const std::unique_lock<std::mutex> lock = lockSearch();
    const int64_t previousSize = hashSizeMb;
    hashSizeMb = sizeMegabytes;
    // The new table is built while the old one still exists, so that a refusal leaves the old
    // one in place with everything it holds.
    if (createTable(reason)) return true;
    hashSizeMb = previousSize;
    return false;
}

int64_t SearchController::tableSizeInUseMb() const {
    if (table == nullptr) return 0;
    return static_cast<int64_t>(table->bucketCount / TranspositionTable::bucketsForSize(1));
}

// Only the main thread replaces the table, and a search reads the pointer under the search
// lock, so "isready" may read it here without that lock (and so without waiting for a search).
void SearchController::waitForTable() {
    if (table != nullptr) table->waitUntilReady();
}

void SearchController::requestStop() {
    if (searching) stopRequested = true;
    releaseHold();
}

void SearchController::stopSearch() {
    requestStop();
    // The search thread holds the lock up to and including its bestmove line.
    const std::lock_guard<std::mutex> lock(searchMutex);
}

void SearchController::settleSearch() { const std::unique_lock<std::mutex> lock = lockSearch(); }

void SearchController::releaseHold() {
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        holdBestmove = false;
    }
    holdSignal.notify_all();
}

void SearchController::ponderHit() {
    // `limits` are those of the running search: a later "go" waits for that search to end. A
    // "go ponder" without a limit ends here as on "stop".
    if (!searching || !pondering || limits.mode == MODE_INFINITE) {
        stopSearch();
        return;
    }
    pondering = false;
    if (limits.mode == MODE_CLOCK || limits.mode == MODE_MOVE_TIME) {
        // The search set its own clock before "go" returned (runSearch), so this budget,
        // counted from now, is the last word even when the search is still waiting for its
        // table.
        globalSearch.continueOnClock(computeTimeBudget(limits), monotonicMicros());
    } else if (!globalSearch.continueToDepth(searchDepthFor(limits))) {
        // Pondering has already gone deeper than the line asks: what it has is the answer.
        stopSearch();
        return;
    }
    releaseHold();
}

void SearchController::endOpenSearch() {
    // A search that only "stop" ends is one that runs without limit (`infinite`, which a
    // ponderhit clears when it gives the search a clock); its bestmove is written before the
    // command that ended it has any effect, as the caller takes the lock next.
    if (searching && globalSearch.infinite.load(std::memory_order_acquire)) requestStop();
}

std::unique_lock<std::mutex> SearchController::lockSearch() {
    endOpenSearch();
    return std::unique_lock<std::mutex>(searchMutex);
}

void SearchController::waitForRelease() {
    std::unique_lock<std::mutex> lock(holdMutex);
    holdSignal.wait(lock, [this] { return !holdBestmove; });
}

// The refusal texts say what was refused, why, and what became of the position.
namespace {
bool applyFen(Board& board, const std::string& fen, std::string* reason) {
    std::string why;
    if (board.setFromFen(fen, &why)) return true;
    if (reason != nullptr) *reason = "FEN refused (" + why + "), position unchanged: " + fen;
    return false;
}

bool applyMoves(Board& board, const std::string& moves, std::string* reason) {
    std::string why;
    if (board.playMoves(moves, &why)) return true;
    if (reason != nullptr) *reason = why + " refused, the moves before it are played";
    return false;
}
}  // namespace

bool SearchController::setPositionFromFen(const std::string& fen, std::string* reason) {
    const std::unique_lock<std::mutex> lock = lockSearch();
    return applyFen(board, fen, reason);
}

bool SearchController::setPositionFromMoves(const std::string& moves, std::string* reason) {
    const std::unique_lock<std::mutex> lock = lockSearch();
    board.setStartPosition();
    return applyMoves(board, moves, reason);
}

bool SearchController::setPositionFromFenAndMoves(const std::string& fen, const std::string& moves,
                                                  std::string* reason) {
    const std::unique_lock<std::mutex> lock = lockSearch();
    return applyFen(board, fen, reason) && applyMoves(board, moves, reason);
}

void SearchController::newGame() {
    const std::unique_lock<std::mutex> lock = lockSearch();
    board.setStartPosition();
    if (table != nullptr) table->clear();
    limits = SearchLimits();
}

void* searchThreadEntry(void* task) {
    SearchTask* const own = static_cast<SearchTask*>(task);
    own->controller->runSearch(own->limits);
    delete own;
    return nullptr;
}

bool SearchController::startSearchThread(const SearchLimits& searchLimits) {
    SearchTask* const task = new SearchTask{this, searchLimits};
    for (const int64_t stackBytes : SEARCH_STACK_BYTES) {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) break;
        pthread_t thread;
        const bool created =
            pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(stackBytes)) == 0 &&
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
            pthread_create(&thread, &attributes, searchThreadEntry, task) == 0;
        pthread_attr_destroy(&attributes);
        if (created) return true;
    }
    delete task;
    return false;
}

void SearchController::startSearch(const SearchLimits& goLimits) {
    // A search that only "stop" ends would keep the new one from ever taking the lock.
    endOpenSearch();
    limits = goLimits;
    {
        std::lock_guard<std::mutex> lock(startMutex);
        searchStarted = false;
    }
    if (startSearchThread(goLimits)) {
        std::unique_lock<std::mutex> lock(startMutex);
        startSignal.wait(lock, [this] { return searchStarted; });
        return;
    }
    // No thread (a process or address-space limit): the search answers here, and the commands
    // behind it ("stop", "isready", "quit") are read only once it has. A search that would wait
    // for "stop" would wait for ever, so an infinite or ponder search becomes a short
    // fixed-depth one, and every search, a timed one too (a move time of seconds, a clock of
    // minutes), stops at a depth that every build reaches within moments; a clock that runs
    // out first ends it sooner.
    SearchLimits here = goLimits;
    const bool open = here.ponder || here.mode == MODE_INFINITE;
    if (open) {
        here.mode = MODE_DEPTH;
        here.depth = DEPTH_WITHOUT_THREAD;
        here.ponder = false;
    }
    here.depthCap = DEPTH_WITHOUT_THREAD;
    writeLine(
        "info string no search thread could be started: searching on the command "
        "thread, to depth " +
        std::to_string(DEPTH_WITHOUT_THREAD) + " at most unless a clock ends it");
    runSearch(here);
}

void SearchController::runSearch(const SearchLimits& searchLimits) {
    std::unique_lock<std::mutex> lock(searchMutex);
    // A stop that raced with the end of the previous search must not end this one.
    stopRequested = false;
    searching = true;

    if (table != nullptr) table->startSearch();

    // While pondering the search runs without a limit; "ponderhit" may turn it into the timed
    // or fixed-depth search that the line asks for (ponderHit).
    const bool ponder = searchLimits.ponder;
    const bool open = ponder || searchLimits.mode == MODE_INFINITE;
    const bool timed = searchLimits.mode == MODE_CLOCK || searchLimits.mode == MODE_MOVE_TIME;
    int32_t depth = open ? OPEN_DEPTH_LIMIT : searchDepthFor(searchLimits);
    if (searchLimits.depthCap > 0 && depth > searchLimits.depthCap) depth = searchLimits.depthCap;
    globalSearch.fixedDepth = !timed && !open;
    globalSearch.maxDepth = depth;
    int64_t floorMicros = MIN_SEARCH_MICROS;
    if (timed) {
        globalSearch.timeBudgetMs = computeTimeBudget(searchLimits);
        floorMicros = computeSearchFloor(searchLimits);
    }
    globalSearch.infinite = open;
    globalSearch.currentIteration = 0;
    // The clock runs from the moment the go line was read, so that waiting for the table (or
    // for the thread to start) is spent from the budget and not on top of it. It is set before
    // "go" returns: a "ponderhit" read after that resets it, and nothing here comes later.
    globalSearch.startClock(searchLimits.goReceivedMicros, floorMicros);
    pondering = ponder;
    {
        std::lock_guard<std::mutex> holdLock(holdMutex);
        holdBestmove = open;
    }

    {
        std::lock_guard<std::mutex> startLock(startMutex);
        searchStarted = true;
    }
    startSignal.notify_all();

    // A table still being set up (start-up) is waited for here, after the main thread has gone
    // back to reading commands.
    waitForTable();
    globalSearch.searchOnStartedClock(board);

    pondering = false;
    searching = false;
    stopRequested = false;
}

int32_t searchDepthFor(const SearchLimits& limits) {
    switch (limits.mode) {
        case MODE_CLOCK:
        case MODE_MOVE_TIME:
        case MODE_INFINITE:
            return OPEN_DEPTH_LIMIT;
        case MODE_DEPTH:
            // The iteration histories hold iterations 1..MAX_ITERATIONS.
            return limits.depth > MAX_ITERATIONS ? MAX_ITERATIONS : limits.depth;
        default:
            return 5;
    }
}

void SearchController::runSelfTest() {
    // The self-test touches nothing a search uses, but its timings mean something only with no
    // search beside it: it waits for one as the commands that change the search do.
    const std::unique_lock<std::mutex> lock = lockSearch();
    Board first;
    writeLine("teste -----------------------------");
    Board second(first);
    first.setFromMoves(
        "c2c4 h7h6 g1f3 g7g6 e2e4 f7f6 f3h4 e7e6 h4g6 d7d6 g6h8 c7c6 d2d4 b7b6 b1c3 a7a6 d1h5");
    Board third;
    third.setFromMoves("e2e4 h7h6 d2d4 g7g6 b1c3 f7f6 d1g4 e7e6 g4g6");
    first.runSelfTest();
    second.runSelfTest();
    third.runSelfTest();
    Board fourth;
    fourth.setFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    fourth.runSelfTest();
}

void SearchController::runPerft(int32_t perftDepth) {
    const std::unique_lock<std::mutex> lock = lockSearch();
    // Negative depths count as 0; deeper than the killer table reaches is not counted.
    if (perftDepth < 0) perftDepth = 0;
    if (perftDepth > MAX_PLY) perftDepth = MAX_PLY;
    writeLine("info Executing perft...");
    std::unique_ptr<SimplePVSearch> counter(new SimplePVSearch());
    const int64_t count = counter->perft(board, perftDepth, 1);
    writeLine("info Finished perft: " + std::to_string(count));
}
