#pragma once
// The engine's state between commands and the bridge to the search thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "board/Board.h"
#include "search/TimeManager.h"
#include "search/TranspositionTable.h"

// The one search lock: the search thread holds it for a whole search.
extern std::mutex searchMutex;

// What one "go" line asks for. The parser fills one value and "go" hands it to the search, which
// keeps its own copy: nothing the command thread writes later reaches a running search.
struct SearchLimits {
    SearchMode mode = MODE_CLOCK;
    int64_t whiteTime = 0;
    int64_t whiteIncrement = 0;
    int64_t blackTime = 0;
    int64_t blackIncrement = 0;
    int32_t depth = 5;
    int32_t movesToGo = 0;
    int64_t moveTime = 0;
    bool ponder = false;            // the go line holds the word "ponder"
    int64_t goReceivedMicros = -1;  // when the go line was read: a budget counts from there
    int32_t depthCap = 0;           // no iteration beyond it, whatever the mode; 0 for none
};

// The last iteration a search of `limits` may run when nothing stops it: the depth of a depth
// search (within the iteration histories), 5 for the modes that search to a fixed depth of
// their own, and the general limit of 80 for timed and open searches.
int32_t searchDepthFor(const SearchLimits& limits);

class SearchController {
public:
    static SearchController* getInstance();

    // Table access for the node searches.
    void storeTableEntry(uint64_t key, int32_t score, int32_t depth, int32_t ply, uint8_t bound,
                         const Move& move);
    bool probeTableEntry(uint64_t key, TableEntry& out, int32_t ply);
    void prefetchTableEntry(uint64_t key) const {
        if (table != nullptr) table->prefetch(key);
    }
    int32_t tableFillPermill();

    void deleteTable();
    void clearTable();
    // "setoption name Hash": keeps the old table when the new one cannot be allocated.
    bool resizeTable(int64_t sizeMegabytes, std::string* reason = nullptr);
    // Megabytes of the table in use (after the rounding of its size), 0 without one.
    int64_t tableSizeInUseMb() const;

    // Blocks until the table is fully in place ("isready" and a starting search wait here).
    void waitForTable();

    // Ends a running search and lets a held one write its bestmove; returns at once.
    void requestStop();
    // "stop" and "quit": requestStop, then waits until the stopped search has written its
    // bestmove, so that every reply to a later command comes after it.
    void stopSearch();
    // A command that must not overtake a search ("setoption"): a search that only "stop" ends
    // is ended as "stop" would end it, one that ends by itself is waited for.
    void settleSearch();
    // "ponderhit": a pondering search goes on as the search its go line asks for, a timed one
    // with its budget counted from now, a depth search to that depth; a "go ponder" without a
    // limit, and any search that is not pondering, ends as on "stop".
    void ponderHit();
    // The search lock for a command that changes or uses what a search works on. A search
    // that only "stop" ends (infinite analysis, pondering, a held bestmove) is first ended as
    // "stop" would end it, since the "stop" behind this command would never be read; a search
    // that ends by itself (a depth, a time) is waited for as it is. Every operation below that
    // takes the lock on the command thread takes it here.
    std::unique_lock<std::mutex> lockSearch();
    // The search thread, before its bestmove: under "go infinite" and while pondering the
    // bestmove waits for "stop", "ponderhit" or "quit" even when the search has ended itself.
    void waitForRelease();
    // The position commands. On a refusal `reason` gets a whole sentence for the GUI: what was
    // refused, why, and what became of the position.
    bool setPositionFromFen(const std::string& fen, std::string* reason = nullptr);
    bool setPositionFromMoves(const std::string& moves, std::string* reason = nullptr);
    // "position fen ... moves ...": the FEN, then the moves, applied only as far as they are
    // legal; the board is replaced only when the FEN is accepted.
    bool setPositionFromFenAndMoves(const std::string& fen, const std::string& moves,
                                    std::string* reason = nullptr);
    void newGame();

    // "go": starts the search of `goLimits` on a thread of its own and returns once it has
    // begun. When no thread can be had it says so and searches on the calling thread, kept
    // short enough that the commands behind it are answered within moments.
    void startSearch(const SearchLimits& goLimits);
    // One whole search under the search lock (on the search thread, or on the command thread
    // when no thread could be started).
    void runSearch(const SearchLimits& searchLimits);
    int64_t computeTimeBudget(const SearchLimits& searchLimits) const;
    // The least search time of a timed search of these limits (searchFloorMicros of the side
    // to move's clock and increment; the fixed floor for a move time).
    int64_t computeSearchFloor(const SearchLimits& searchLimits) const;
    void runPerft(int32_t perftDepth);
    // "test": the self-test on boards of its own, once no search runs beside it.
    void runSelfTest();

    Board board;
    // The limits of the last "go", kept on the command thread only (the next go line starts
    // from them, "ponderhit" reads them); the search works on its own copy.
    SearchLimits limits;
    std::atomic<bool> searching;
    std::atomic<bool> stopRequested;
    int64_t hashSizeMb;
    int32_t threadCount;
    // Set while the running search ponders; cleared by "ponderhit".
    std::atomic<bool> pondering;
    TranspositionTable* table;

    // Start signal from a new search thread to the main thread.
    std::mutex startMutex;
    std::condition_variable startSignal;
    bool searchStarted;

    // Holds the bestmove of an open-ended search until it is released.
    std::mutex holdMutex;
    std::condition_variable holdSignal;
    bool holdBestmove;

private:
    // Builds the table of hashSizeMb, every page in place, and deletes the one in use; false
    // (table unchanged) when it cannot be allocated, with the reason in `reason`. Only under
    // the search lock (resizeTable).
    bool createTable(std::string* reason = nullptr);
    void releaseHold();
    // Ends a search that only "stop" ends and waits for its bestmove (see lockSearch).
    void endOpenSearch();
    // Starts runSearch(searchLimits) on a thread of its own; false when no thread can be had.
    bool startSearchThread(const SearchLimits& searchLimits);
    SearchController();
};

// The search thread's entry: runs the search of a heap-allocated SearchTask and frees it.
void* searchThreadEntry(void* task);
