#include "search/TranspositionTable.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr uint64_t BUCKETS_PER_MEGABYTE = 16384;  // 64-byte buckets
// Tables above 1 TB are refused before any allocation is tried: no machine this engine runs on
// holds one, and asking the allocator for absurd sizes is not reliably a clean failure (the
// sanitizer runtimes, for one, abort on them instead of throwing).
constexpr uint64_t LARGEST_TABLE_MEGABYTES = uint64_t(1) << 20;

// Bytes of physical memory, 0 when the system does not say.
uint64_t physicalMemoryBytes() {
    const int64_t pages = static_cast<int64_t>(sysconf(_SC_PHYS_PAGES));
    const int64_t pageSize = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// Tables are mapped on a 2 MB boundary so that the system can back them with large pages: a
// probe lands anywhere in the table, and with 4 KB pages nearly every one would also miss the
// address translation cache. Fresh anonymous pages read as zero, so a new table needs no clear.
constexpr uint64_t LARGE_PAGE_BYTES = uint64_t(2) << 20;

void* mapZeroedTable(uint64_t bytes) {
    const uint64_t mapped = bytes + LARGE_PAGE_BYTES;
    if (mapped > static_cast<uint64_t>(std::numeric_limits<std::size_t>::max())) return nullptr;
    void* raw = mmap(nullptr, static_cast<std::size_t>(mapped), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t mask = static_cast<uintptr_t>(LARGE_PAGE_BYTES - 1);
    const uintptr_t aligned = (start + mask) & ~mask;
    const uintptr_t end = start + static_cast<uintptr_t>(mapped);
    const uintptr_t tableEnd = aligned + static_cast<uintptr_t>(bytes);
    if (aligned > start) munmap(raw, aligned - start);
    if (end > tableEnd) munmap(reinterpret_cast<void*>(tableEnd), end - tableEnd);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), static_cast<std::size_t>(bytes), MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

// A stored mate distance counted from the probing node's root. A distance that the root's ply
// takes beyond the mate range (a mate found through entries of earlier, deeper visits) is no
// provable mate from this root: it becomes the largest score short of one, a win whose length
// is unknown. Left as it was it would read as a plain score just below the mate range, stored
// again without the ply adjustment, and drift further with every reuse.
int32_t scoreFromTable(int32_t stored, int32_t ply) {
    if (!isMateScore(stored)) return stored;
    const int32_t score = stored > 0 ? stored - ply : stored + ply;
    if (isMateScore(score)) return score;
    return score > 0 ? UNPROVEN_MATE_SCORE : -UNPROVEN_MATE_SCORE;
}

int16_t toInt16(int32_t value) {
    if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(value);
}
}  // namespace

uint64_t TranspositionTable::bucketsForSize(int64_t sizeMegabytes) {
    if (sizeMegabytes <= 1) return BUCKETS_PER_MEGABYTE;
    uint64_t megabytes = 1;
    const uint64_t size = static_cast<uint64_t>(sizeMegabytes);
    while (megabytes <= size / 2) megabytes *= 2;  // largest power of two not above the size
    if (megabytes > LARGEST_TABLE_MEGABYTES) return 0;
    const uint64_t count = megabytes * BUCKETS_PER_MEGABYTE;
    // The byte size must also fit the program's address space: a 4 GB table cannot exist in the
    // 32-bit program, and its size must not wrap to a small one that looks fine.
    if (count >
        static_cast<uint64_t>(std::numeric_limits<std::size_t>::max()) / sizeof(TableBucket))
        return 0;
    return count;
}

bool TranspositionTable::canAllocate(int64_t sizeMegabytes) {
    const uint64_t count = bucketsForSize(sizeMegabytes);
    if (count == 0) return false;
    // A table beyond physical memory would only thrash, and where memory is overcommitted
    // clearing it could get the process killed instead of failing cleanly.
    const uint64_t memory = physicalMemoryBytes();
    return memory == 0 || count * sizeof(TableBucket) <= memory;
}

TranspositionTable::TranspositionTable(int64_t sizeMegabytes)
    : sizeMb(sizeMegabytes), bucketCount(0), indexMask(0), buckets(nullptr), storeCount(0), age(0) {
    if (allocate(sizeMegabytes)) touchAllPages();
}

TranspositionTable::TranspositionTable(int64_t sizeMegabytes, BackgroundSetup)
    : sizeMb(sizeMegabytes), bucketCount(0), indexMask(0), buckets(nullptr), storeCount(0), age(0) {
    if (allocate(sizeMegabytes)) startSetup();
}

bool TranspositionTable::allocate(int64_t sizeMegabytes) {
    const uint64_t count = bucketsForSize(sizeMegabytes);
    try {
        if (!canAllocate(sizeMegabytes)) throw std::bad_alloc();
        buckets = static_cast<TableBucket*>(mapZeroedTable(count * sizeof(TableBucket)));
        if (buckets == nullptr) throw std::bad_alloc();
    } catch (const std::exception& e) {
        buckets = nullptr;
        failureReason = e.what();
        return false;
    }
    bucketCount = count;
    indexMask = count - 1;
    age = 0;
    return true;
}

namespace {
// Touching the pages is bound by the kernel's page zeroing, which scales with threads up to
// about eight here; more only compete with each other.
constexpr uint32_t MAXIMUM_SETUP_THREADS = 8;

// Faults in [base, base + bytes) by writing one byte of every page, the fastest way measured
// here (the kernel's own populate request took two to three times as long). The pages are
// fresh and read as zero, so the writes change nothing.
void touchPages(char* base, uint64_t bytes) {
    const int64_t pageSize = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t step = pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096;
    volatile char* const pages = base;
    for (uint64_t offset = 0; offset < bytes; offset += step) pages[offset] = 0;
}

// Runs fn(begin, length) over [0, bytes) cut into slices of whole large pages (so that no two
// threads fault in the same one), on up to MAXIMUM_SETUP_THREADS threads, and returns when all
// are done. Without threads to spare the calling thread does the rest itself.
template <typename Work>
void runOnSlices(uint64_t bytes, Work fn) {
    uint64_t threads = std::thread::hardware_concurrency();
    if (threads > MAXIMUM_SETUP_THREADS) threads = MAXIMUM_SETUP_THREADS;
    const uint64_t largePages = (bytes + LARGE_PAGE_BYTES - 1) / LARGE_PAGE_BYTES;
    if (threads > largePages) threads = largePages;
    if (threads < 1) threads = 1;
    const uint64_t sliceBytes = (largePages + threads - 1) / threads * LARGE_PAGE_BYTES;
    auto slice = [&fn, bytes, sliceBytes](uint64_t index) {
        const uint64_t begin = sliceBytes * index;
        if (begin < bytes) fn(begin, bytes - begin < sliceBytes ? bytes - begin : sliceBytes);
    };
    std::thread workers[MAXIMUM_SETUP_THREADS];
    for (uint64_t i = 1; i < threads; ++i) {
        try {
            workers[i] = std::thread(slice, i);
        } catch (const std::exception&) {
            slice(i);
        }
    }
    slice(0);
    for (std::thread& worker : workers) {
        if (worker.joinable()) worker.join();
    }
}
}  // namespace

void TranspositionTable::touchAllPages() {
    char* const base = reinterpret_cast<char*>(buckets);
    runOnSlices(bucketCount * sizeof(TableBucket),
                [base](uint64_t begin, uint64_t length) { touchPages(base + begin, length); });
}

void TranspositionTable::startSetup() {
    try {
        setupThread = std::thread([this]() { touchAllPages(); });
    } catch (const std::exception&) {
        touchAllPages();
    }
}

void TranspositionTable::waitUntilReady() {
    std::lock_guard<std::mutex> lock(readyMutex);
    if (setupThread.joinable()) setupThread.join();
}

TranspositionTable::~TranspositionTable() {
    waitUntilReady();
    if (buckets != nullptr)
        munmap(static_cast<void*>(buckets),
               static_cast<std::size_t>(bucketCount * sizeof(TableBucket)));
}

void TranspositionTable::clear() {
    waitUntilReady();
    age = 0;
    if (buckets == nullptr) return;
    char* const base = reinterpret_cast<char*>(buckets);
    runOnSlices(bucketCount * sizeof(TableBucket), [base](uint64_t begin, uint64_t length) {
        std::memset(base + begin, 0, static_cast<std::size_t>(length));
    });
}

void TranspositionTable::store(uint64_t key, int32_t score, int32_t depth, int32_t ply,
                               uint8_t bound, const Move& move) {
    if (buckets == nullptr) return;
    // Mate scores are kept as distances from the storing node so that a probe from another ply
    // can turn them back into distances from its own root.
    if (isMateScore(score)) score += score > 0 ? ply : -ply;
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    TableEntry* entries = bucketOf(key)->entries;
    const int16_t storedScore = toInt16(score);
    const int16_t storedDepth = toInt16(depth);

    for (int32_t i = 0; i < 4; i++) {
        TableEntry& target = entries[i];
        if (target.lock != 0 && target.lock != lock) continue;
        // Without a move of its own the store keeps the move the entry holds.
        if (move.from != NO_SQUARE) {
            target.from = static_cast<uint8_t>(move.from);
            target.to = static_cast<uint8_t>(move.to);
            target.promotion = static_cast<uint8_t>(move.promotion);
        }
        target.lock = lock;
        target.score = storedScore;
        target.depth = storedDepth;
        target.bound = bound;
        target.age = age;
        storeCount++;
        return;
    }

    // Older searches go first; within the same generation the shallowest result goes, the
    // earlier entry winning a tie.
    int32_t victim = 0;
    for (int32_t r = 1; r < 4; r++) {
        const bool entryOld = entries[r].age != age;
        const bool victimOld = entries[victim].age != age;
        if ((entryOld && !victimOld) ||
            (entryOld == victimOld && entries[r].depth < entries[victim].depth)) {
            victim = r;
        }
    }
    TableEntry& target = entries[victim];
    target.lock = lock;
    target.score = storedScore;
    target.depth = storedDepth;
    target.bound = bound;
    target.age = age;
    target.from = static_cast<uint8_t>(move.from);
    target.to = static_cast<uint8_t>(move.to);
    target.promotion = static_cast<uint8_t>(move.promotion);
    storeCount++;
}

bool TranspositionTable::probe(uint64_t key, TableEntry& out, int32_t ply) const {
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    if (buckets != nullptr) {
        const TableEntry* entries = bucketOf(key)->entries;
        for (int32_t i = 0; i < 4; i++) {
            if (entries[i].lock != lock) continue;
            out = entries[i];
            out.score = toInt16(scoreFromTable(out.score, ply));
            return true;
        }
    }
    out = MISSED_ENTRY;
    return false;
}

int32_t TranspositionTable::fillPermill() const {
    if (bucketCount == 0 || storeCount == 0) return 0;
    const double n = static_cast<double>(bucketCount);
    const double s = static_cast<double>(storeCount);
    const double untouched = std::exp(s * std::log(1.0 - 1.0 / n));
    const double permill = 1000.0 * (1.0 - untouched);
    if (!(permill > 0.0)) return 0;
    if (permill >= 1000.0) return 1000;
    return static_cast<int32_t>(permill);
}
