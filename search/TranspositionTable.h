#pragma once
// Positions remembered across the nodes of a search and across searches: buckets of four
// entries, the bucket selected by the lower half of the Zobrist key and the entry locked by the
// upper half.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "core/Types.h"

enum : uint8_t { BOUND_LOWER = 1, BOUND_UPPER = 2, BOUND_EXACT = 4, BOUND_NULL = 8 };

struct TableEntry {
    uint32_t lock;
    int16_t score;
    int16_t depth;
    uint8_t bound;
    uint8_t from;
    uint8_t to;
    uint8_t promotion;
    uint16_t age;
};

// What a probe that finds nothing hands back: no move, no usable depth, no bound.
constexpr TableEntry MISSED_ENTRY = {0, -MAX_SCORE, -80, 0, NO_SQUARE, NO_SQUARE, EMPTY, 0};

struct TableBucket {
    TableEntry entries[4];
};

// Asks a table to fault its pages in on a thread of its own (see TranspositionTable).
struct BackgroundSetup {};

class TranspositionTable {
public:
    // Sizes below 1 MB (negatives included) give 1 MB; other sizes are rounded down to a power
    // of two. When the buckets cannot be allocated the table is left without storage and
    // isAllocated() is false; the caller decides what to do. The table is ready for use when
    // the constructor returns.
    explicit TranspositionTable(int64_t sizeMegabytes);
    // The same, except that the pages are faulted in beside the caller's work (the start-up
    // table, set up while the GUI is still talking to the engine): nothing but startSearch(),
    // waitUntilReady() and the destructor may be called on it before waitUntilReady() returns.
    TranspositionTable(int64_t sizeMegabytes, BackgroundSetup);
    virtual ~TranspositionTable();

    bool isAllocated() const { return buckets != nullptr; }
    // Blocks until every page of the table is in place; returns at once for a table that was
    // not set up in the background.
    void waitUntilReady();
    // A new search: the age of what it stores goes up by one (wrapping) and the fill estimate
    // counts its stores only. It touches no bucket, so it may come before waitUntilReady().
    void startSearch() {
        age = static_cast<uint16_t>(age + 1);
        storeCount = 0;
    }
    void clear();
    // An empty move (from 64) keeps the move of an entry that already belongs to the key.
    void store(uint64_t key, int32_t score, int32_t depth, int32_t ply, uint8_t bound,
               const Move& move);
    bool probe(uint64_t key, TableEntry& out, int32_t ply) const;
    // Starts loading the bucket of `key`, so that a probe made a little later finds it cached.
    void prefetch(uint64_t key) const {
        if (buckets != nullptr) __builtin_prefetch(bucketOf(key));
    }
    int32_t fillPermill() const;

    // Buckets for a size in megabytes (after the rounding above), 0 when it cannot be held.
    static uint64_t bucketsForSize(int64_t sizeMegabytes);
    // False for sizes that are refused without trying: those bucketsForSize cannot hold and
    // those beyond the machine's physical memory.
    static bool canAllocate(int64_t sizeMegabytes);

    int64_t sizeMb;
    uint64_t bucketCount;
    uint64_t indexMask;
    TableBucket* buckets;
    uint64_t storeCount;
    uint16_t age;
    std::string failureReason;  // set when the allocation failed

private:
    // The index and the lock come from different halves of the key, so that a probe compares
    // 32 bits that the bucket has not already decided, at every size: two positions are taken
    // for each other only when their keys agree in 32 + log2(buckets) bits. (A table of more
    // than 2^32 buckets would use only its first 2^32.)
    TableBucket* bucketOf(uint64_t key) const {
        return &buckets[static_cast<uint32_t>(key) & indexMask];
    }

    // Fresh pages are slow to fault in (the kernel zeroes each one, about a second per
    // gigabyte on one core here): a search that met them would stall before its first clock
    // check. So every page is touched up front, on several threads; in the background set-up
    // by a thread of its own that lets start-up go on, with waitUntilReady() as the barrier.
    bool allocate(int64_t sizeMegabytes);
    void touchAllPages();
    void startSetup();
    std::thread setupThread;
    std::mutex readyMutex;  // the main and the search thread may both wait

    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;
};
