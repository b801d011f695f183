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
const char* const TABLE_NAME = "DefaultHashTable";
// The search recurses to ply 100 with a move list, a line and an undo record on every frame;
// 64 MB leaves a wide margin (sanitizer builds included) and is the same in both programs.
constexpr int64_t SEARCH_STACK_BYTES = int64_t(64) * 1024 * 1024;
}  // namespace

SearchController* SearchController::getInstance() {
    static SearchController* const instance = new SearchController();
    return instance;
}

SearchController::SearchController()
    : mode(MODE_CLOCK),
      searching(false),
      stopRequested(false),
      hashSizeMb(128),
      threadCount(1),
      whiteTime(0),
      whiteIncrement(0),
      blackTime(0),
      blackIncrement(0),
      depth(5),
      movesToGo(0),
      moveTime(0),
      ponderOrInfinite(false),
      ponder(false),
      goReceivedMicros(-1),
      pondering(false),
      table(nullptr),
      searchStarted(false),
      holdBestmove(false) {
    // A table that could not be allocated stays in place without storage, so that start-up can
    // report its reason and end the program.
    table = new TranspositionTable(hashSizeMb, TABLE_NAME);
    globalSearch.controller = this;
}

void SearchController::storeTableEntry(uint64_t key, int32_t score, int32_t depthLeft, int32_t ply,
                                       uint8_t bound, const Move& move) {
    if (table != nullptr) table->store(key, score, depthLeft, ply, bound, move);
}

bool SearchController::probeTableEntry(uint64_t key, TableEntry& out, int32_t ply) {
    if (table == nullptr) {
        out = TableEntry{0, -MAX_SCORE, -80, 0, NO_SQUARE, NO_SQUARE, EMPTY, 0};
        return false;
    }
    return table->probe(key, out, ply);
}

int32_t SearchController::tableFillPermill() { return table == nullptr ? 0 : table->fillPermill(); }

bool SearchController::createTable(std::string* reason) {
    TranspositionTable* fresh = new TranspositionTable(hashSizeMb, TABLE_NAME);
    if (!fresh->isAllocated()) {
        if (reason != nullptr) *reason = fresh->failureReason;
        delete fresh;
        return false;
    }
    // A replacement is in place, every page touched, before the command that asked for it
    // ends; only the start-up table is set up beside the first commands.
    fresh->waitUntilReady();
    delete table;
    table = fresh;
    return true;
}

void SearchController::deleteTable() {
    std::lock_guard<std::mutex> lock(searchMutex);
    delete table;
    table = nullptr;
}

void SearchController::clearTable() {
    std::lock_guard<std::mutex> lock(searchMutex);
    if (table != nullptr) table->clear();
}

bool SearchController::resizeTable(int64_t sizeMegabytes, std::string* reason) {
    std::lock_guard<std::mutex> lock(searchMutex);
    const int64_t previousSize = hashSizeMb;
    hashSizeMb = sizeMegabytes;
    // The new table is built while the old one still exists, so that a refusal leaves the old
    // one in place with everything it holds.
    if (createTable(reason)) return true;
    hashSizeMb = previousSize;
    return false;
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

void SearchController::releaseHold() {
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        holdBestmove = false;
    }
    holdSignal.notify_all();
}

void SearchController::ponderHit() {
    if (!searching || !pondering || (mode != MODE_CLOCK && mode != MODE_MOVE_TIME)) {
        requestStop();
        return;
    }
    // The search reads the new budget and deadline only after it sees `infinite` cleared.
    const int64_t nowMicros = monotonicMicros();
    const int64_t budget = computeTimeBudget();
    globalSearch.timeBudgetMs.store(budget, std::memory_order_relaxed);
    globalSearch.clockStartMs.store(nowMicros / 1000, std::memory_order_relaxed);
    globalSearch.deadline.store(computeSearchDeadline(nowMicros, budget),
                                std::memory_order_relaxed);
    pondering = false;
    globalSearch.infinite.store(false, std::memory_order_release);
    releaseHold();
}

void SearchController::endOpenSearch() {
    // A search that only "stop" ends is one that runs without limit (`infinite`, which a
    // ponderhit clears when it gives the search a clock).
    if (!searching || !globalSearch.infinite.load(std::memory_order_acquire)) return;
    requestStop();
    // Its bestmove is written before the command that ended it has any effect.
    std::lock_guard<std::mutex> lock(searchMutex);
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
    std::lock_guard<std::mutex> lock(searchMutex);
    return applyFen(board, fen, reason);
}

bool SearchController::setPositionFromMoves(const std::string& moves, std::string* reason) {
    std::lock_guard<std::mutex> lock(searchMutex);
    board.setStartPosition();
    return applyMoves(board, moves, reason);
}

bool SearchController::setPositionFromFenAndMoves(const std::string& fen, const std::string& moves,
                                                  std::string* reason) {
    std::lock_guard<std::mutex> lock(searchMutex);
    return applyFen(board, fen, reason) && applyMoves(board, moves, reason);
}

void SearchController::newGame() {
    std::lock_guard<std::mutex> lock(searchMutex);
    board.setStartPosition();
    if (table != nullptr) table->clear();
    mode = MODE_CLOCK;
    whiteTime = 0;
    whiteIncrement = 0;
    blackTime = 0;
    blackIncrement = 0;
    depth = 5;
    movesToGo = 0;
    moveTime = 0;
    ponderOrInfinite = false;
    ponder = false;
}

void* searchThreadEntry(void* controller) {
    static_cast<SearchController*>(controller)->runSearch();
    return nullptr;
}

void SearchController::startSearch() {
    {
        std::lock_guard<std::mutex> lock(startMutex);
        searchStarted = false;
    }
    pthread_attr_t attributes;
    bool created = false;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_t thread;
        if (pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(SEARCH_STACK_BYTES)) ==
                0 &&
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0) {
            created = pthread_create(&thread, &attributes, searchThreadEntry, this) == 0;
        }
        pthread_attr_destroy(&attributes);
    }
    if (!created) {
        // Without a thread of its own the search still answers, at the price of the main thread
        // reading no command until it has.
        runSearch();
        return;
    }
    std::unique_lock<std::mutex> lock(startMutex);
    startSignal.wait(lock, [this] { return searchStarted; });
}

void SearchController::runSearch() {
    std::unique_lock<std::mutex> lock(searchMutex);
    // A stop that raced with the end of the previous search must not end this one.
    stopRequested = false;
    searching = true;
    if (table != nullptr) {
        table->age = static_cast<uint16_t>(table->age + 1);
        table->storeCount = 0;
    }

    // While pondering the search runs without a limit; "ponderhit" may turn it into the timed
    // search of the line's clock values (ponderHit).
    const bool open = ponder || mode == MODE_INFINITE;
    switch (mode) {
        case MODE_CLOCK:
        case MODE_MOVE_TIME:
            globalSearch.fixedDepth = false;
            globalSearch.maxDepth = 80;
            globalSearch.timeBudgetMs = computeTimeBudget();
            break;
        case MODE_DEPTH:
            globalSearch.fixedDepth = !ponder;
            // The iteration histories hold iterations 1..MAX_ITERATIONS.
            globalSearch.maxDepth = ponder ? 80 : (depth > MAX_ITERATIONS ? MAX_ITERATIONS : depth);
            break;
        case MODE_INFINITE:
            globalSearch.fixedDepth = false;
            globalSearch.maxDepth = 80;
            break;
        default:
            globalSearch.fixedDepth = !ponder;
            globalSearch.maxDepth = ponder ? 80 : 5;
            break;
    }
    globalSearch.infinite = open;
    globalSearch.originMicros = goReceivedMicros;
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

    // A table still being set up (start-up, or a "go" straight after "setoption name Hash")
    // is waited for here, after the main thread has gone back to reading commands; the time
    // spent counts against the budget, which runs from the go line.
    waitForTable();
    globalSearch.search(board);

    pondering = false;
    searching = false;
    stopRequested = false;
}

void SearchController::runPerft() {
    std::lock_guard<std::mutex> lock(searchMutex);
    // Negative depths count as 0; deeper than the killer table reaches is not counted.
    int32_t perftDepth = depth;
    if (perftDepth < 0) perftDepth = 0;
    if (perftDepth > MAX_PLY) perftDepth = MAX_PLY;
    writeLine("info Executing perft...");
    std::unique_ptr<SimplePVSearch> counter(new SimplePVSearch());
    const int64_t count = counter->perft(board, perftDepth, 1);
    writeLine("info Finished perft: " + std::to_string(count));
}
