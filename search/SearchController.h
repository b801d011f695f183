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

    // Builds the table of hashSizeMb; false (table unchanged) when it cannot be allocated,
    // with the reason in `reason`.
    bool createTable(std::string* reason = nullptr);
    void deleteTable();
    void clearTable();
    // "setoption name Hash": keeps the old table when the new one cannot be allocated.
    bool resizeTable(int64_t sizeMegabytes, std::string* reason = nullptr);

    // Blocks until the table is fully in place ("isready" and a starting search wait here).
    void waitForTable();

    // "stop" and "quit": ends a running search and lets a held one write its bestmove.
    void requestStop();
    // "ponderhit": a search that ponders on clock values goes on as the timed search those
    // values ask for, its budget counted from now; any other search ends as on "stop".
    void ponderHit();
    // A command that must not wait for a search that only "stop" ends (infinite analysis,
    // pondering) first ends it as "stop" would, then waits for its bestmove. A search that
    // ends by itself (a depth, a time) is waited for as it is.
    void endOpenSearch();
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

    void startSearch();
    void runSearch();
    int64_t computeTimeBudget() const;
    void runPerft();

    Board board;
    SearchMode mode;
    std::atomic<bool> searching;
    std::atomic<bool> stopRequested;
    int64_t hashSizeMb;
    int32_t threadCount;
    int64_t whiteTime;
    int64_t whiteIncrement;
    int64_t blackTime;
    int64_t blackIncrement;
    int32_t depth;
    int32_t movesToGo;
    int64_t moveTime;
    bool ponderOrInfinite;
    bool ponder;               // the go line holds the word "ponder"
    int64_t goReceivedMicros;  // when the go line was read: a budget counts from there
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
    void releaseHold();
    SearchController();
};

void* searchThreadEntry(void* controller);
