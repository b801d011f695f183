#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "search/TranspositionTable.h"

namespace {
constexpr uint64_t ONE_MB_BUCKETS = 16384;

// The lower half of a key picks the bucket, the upper half is the lock. Keys n = 0, 1, 2 ...
// all land in bucket `bucket` of a one-megabyte table, with distinct locks whose low bits
// equal the bucket's (so that a table indexed by the lock would put them there too), and with
// lower-half bits above the index that differ from the bucket number.
uint64_t keyInBucket(uint32_t bucket, uint32_t n) {
    const uint32_t lock = bucket + (n + 1) * static_cast<uint32_t>(ONE_MB_BUCKETS);
    const uint32_t lower = (0x9E3779B9u & ~static_cast<uint32_t>(ONE_MB_BUCKETS - 1)) | bucket;
    return (static_cast<uint64_t>(lock) << 32) | lower;
}

Move someMove(int32_t from, int32_t to, int32_t promotion = EMPTY) {
    return Move{from, to, promotion, 123, TYPE_QUIET};
}

class SearchTable : public testing::Test {
protected:
    SearchTable() : table(1) {}
    TableEntry probeAt(uint64_t key, int32_t ply, bool* hit = nullptr) {
        TableEntry out;
        const bool found = table.probe(key, out, ply);
        if (hit != nullptr) *hit = found;
        return out;
    }
    TranspositionTable table;
};
}  // namespace

TEST(SearchTableSizing, BucketCountsBySize) {
    struct Case {
        int64_t megabytes;
        uint64_t buckets;
    };
    // Sizes round down to a power of two megabytes, with 16384 buckets for each: 100 becomes 64,
    // and 64 * 16384 = 1048576. Zero and negative sizes, down to the smallest int64_t, get the
    // one-megabyte minimum.
    const Case cases[] = {
        {0, 16384},     {1, 16384},     {2, 32768},
        {3, 32768},     {100, 1048576}, {128, 2097152},
        {129, 2097152}, {255, 2097152}, {256, 4194304},
        {-1, 16384},    {-4096, 16384}, {std::numeric_limits<int64_t>::min(), 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        EXPECT_EQ(c.buckets, TranspositionTable::bucketsForSize(c.megabytes));
    }
}

TEST(SearchTableSizing, SmallTablesAreBuiltEmpty) {
    const int64_t sizes[] = {0, 1, 2, 3, -7};
    for (int64_t size : sizes) {
        SCOPED_TRACE(size);
        TranspositionTable table(size);
        ASSERT_TRUE(table.isAllocated());
        const uint64_t expected = TranspositionTable::bucketsForSize(size);
        EXPECT_EQ(expected, table.bucketCount);
        EXPECT_EQ(expected - 1, table.indexMask);
        EXPECT_EQ(size, table.sizeMb);
        EXPECT_EQ(0u, table.age);
        EXPECT_EQ(0u, table.storeCount);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(table.buckets);
        bool allZero = true;
        for (uint64_t i = 0; i < table.bucketCount * sizeof(TableBucket); i++)
            allZero = allZero && bytes[i] == 0;
        EXPECT_TRUE(allZero);
    }
}

// A table set up in the background is used only after the wait; then it behaves as any other
// (under ThreadSanitizer a use before the wait is a reported race).
TEST(SearchTableSizing, BackgroundSetUpIsReadyAfterTheWait) {
    TranspositionTable table(4, BackgroundSetup());
    ASSERT_TRUE(table.isAllocated());
    table.waitUntilReady();
    table.waitUntilReady();  // a second wait returns at once
    EXPECT_EQ(4 * ONE_MB_BUCKETS, table.bucketCount);
    Move move = someMove(12, 28);
    table.store(0x1234567800000000ull, 5, 3, 0, BOUND_EXACT, move);
    TableEntry out;
    EXPECT_TRUE(table.probe(0x1234567800000000ull, out, 0));
    EXPECT_EQ(5, out.score);
}

TEST(SearchTableSizing, SizesBeyondTheAddressSpaceFailCleanly) {
    // Near-limit sizes must neither wrap to a small table that looks fine nor be attempted.
    const int64_t hugeSizes[] = {std::numeric_limits<int64_t>::max(), int64_t(1) << 40,
                                 int64_t(1) << 21};
    for (int64_t size : hugeSizes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(0u, TranspositionTable::bucketsForSize(size));
        TranspositionTable table(size);
        EXPECT_FALSE(table.isAllocated());
        EXPECT_FALSE(table.failureReason.empty());
        EXPECT_EQ(0u, table.bucketCount);
        // A table without storage still answers: every probe misses, stores are dropped.
        Move move = someMove(12, 28);
        table.store(0x1234567800000000ull, 5, 3, 0, BOUND_EXACT, move);
        TableEntry out;
        EXPECT_FALSE(table.probe(0x1234567800000000ull, out, 0));
        EXPECT_EQ(0, table.fillPermill());
    }
    // 4 GB fits only the 64-bit program.
    const uint64_t expected4096 = sizeof(void*) == 8 ? uint64_t(4096) * ONE_MB_BUCKETS : 0;
    EXPECT_EQ(expected4096, TranspositionTable::bucketsForSize(4096));
}

TEST_F(SearchTable, MateScoresAreKeptRelativeToTheStoringNode) {
    struct Case {
        int32_t score, storePly, stored, probePly, probed;
    };
    const Case cases[] = {
        {19990, 5, 19995, 5, 19990},
        {19990, 5, 19995, 3, 19992},
        {-19990, 5, -19995, 5, -19990},
        {-19990, 5, -19995, 3, -19992},
        {19901, 0, 19901, 1, 19900},
        {19899, 7, 19899, 2, 19899},
        // A mate that the probing node's ply takes beyond the mate range is no mate from
        // that root: the largest score short of one, which later stores keep as it is.
        {19900, 0, 19900, 10, 19899},
        {19950, 0, 19950, 60, 19899},
        {-19950, 0, -19950, 60, -19899},
        {-19899, 7, -19899, 2, -19899},
        {0, 9, 0, 1, 0},
        {-150, 40, -150, 3, -150},
        {19999, 100, 20099, 1, 20098},
    };
    uint32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " at ply " << c.storePly);
        const uint64_t key = keyInBucket(100 + n++, 0);
        Move move = someMove(1, 18);
        table.store(key, c.score, 4, c.storePly, BOUND_LOWER, move);
        EXPECT_EQ(c.stored, probeAt(key, 0).score);
        EXPECT_EQ(c.probed, probeAt(key, c.probePly).score);
    }
}

TEST_F(SearchTable, HitReturnsEveryStoredField) {
    const uint64_t key = keyInBucket(7, 0);
    Move move = someMove(52, 60, BLACK_QUEEN);
    table.age = 9;
    table.store(key, -321, 11, 4, BOUND_LOWER | BOUND_NULL, move);
    bool hit = false;
    const TableEntry entry = probeAt(key, 4, &hit);
    ASSERT_TRUE(hit);
    EXPECT_EQ(static_cast<uint32_t>(key >> 32), entry.lock);
    EXPECT_EQ(-321, entry.score);
    EXPECT_EQ(11, entry.depth);
    EXPECT_EQ(9, entry.bound);
    EXPECT_EQ(52, entry.from);
    EXPECT_EQ(60, entry.to);
    EXPECT_EQ(BLACK_QUEEN, entry.promotion);
    EXPECT_EQ(9, entry.age);
}

// The lower half picks the bucket and the upper half is compared in full, so the two halves
// check independent bits: a key that shares the stored key's upper half but not its bucket
// bits is another position and misses, whatever the lock's own low bits are.
TEST_F(SearchTable, BucketComesFromTheLowerHalfAndTheLockFromTheUpper) {
    const uint64_t key = keyInBucket(7, 0);
    Move move = someMove(52, 60);
    table.store(key, 111, 3, 0, BOUND_EXACT, move);
    EXPECT_EQ(static_cast<uint32_t>(key >> 32), table.buckets[7].entries[0].lock);

    struct Case {
        const char* name;
        uint64_t key;
        bool hit;
    };
    const Case cases[] = {
        {"the same key", key, true},
        // Bits of the lower half above the index take no part in the index nor in the lock.
        {"lower half differs above the index", key ^ 0xFFFF0000u, true},
        {"lower half differs in the index bits", key ^ 0x1u, false},
        {"lower half differs in its top index bit", key ^ (ONE_MB_BUCKETS >> 1), false},
        {"upper half differs in its lowest bit", key ^ (uint64_t(1) << 32), false},
        {"upper half differs in its top bit", key ^ (uint64_t(1) << 63), false},
    };
    for (const Case& c : cases) {
        bool hit = false;
        const TableEntry found = probeAt(c.key, 0, &hit);
        EXPECT_EQ(c.hit, hit) << c.name;
        if (c.hit) {
            EXPECT_EQ(111, found.score) << c.name;
        }
    }

    // Keys with the same lower half and different locks share the bucket and keep apart.
    for (uint32_t n = 1; n < 4; n++) {
        Move m = someMove(1, 2);
        table.store(keyInBucket(7, n), 200 + static_cast<int32_t>(n), 3, 0, BOUND_EXACT, m);
    }
    EXPECT_EQ(111, probeAt(key, 0).score);
    for (uint32_t n = 1; n < 4; n++)
        EXPECT_EQ(200 + static_cast<int32_t>(n), probeAt(keyInBucket(7, n), 0).score) << n;
}

TEST_F(SearchTable, MissWritesTheWholeRecord) {
    TableEntry out;
    // The pattern matches none of the expected values, so a field that probe leaves unwritten
    // shows up.
    std::memset(&out, 0xAB, sizeof(out));
    EXPECT_FALSE(table.probe(keyInBucket(3, 0), out, 6));
    EXPECT_EQ(0u, out.lock);
    EXPECT_EQ(-20000, out.score);
    EXPECT_EQ(-80, out.depth);
    EXPECT_EQ(0, out.bound);
    EXPECT_EQ(64, out.from);
    EXPECT_EQ(64, out.to);
    EXPECT_EQ(12, out.promotion);
    EXPECT_EQ(0, out.age);
}

TEST_F(SearchTable, KeyWithZeroUpperHalfMatchesAnEmptyEntry) {
    bool hit = false;
    const TableEntry entry = probeAt(0x00000000DEADBEEFull, 0, &hit);
    EXPECT_TRUE(hit);
    EXPECT_EQ(0, entry.score);
    Move move = someMove(8, 16);
    table.store(0x00000000DEADBEEFull, 42, 2, 0, BOUND_EXACT, move);
    // Another key of lock 0 in the same bucket (the same low 14 bits) finds that entry.
    EXPECT_EQ(42, probeAt(0x000000001234BEEFull, 0).score);
}

TEST_F(SearchTable, EmptyMoveStoresKeepTheEntrysMove) {
    // Into an empty entry: the cleared entry's move fields stay.
    const uint64_t first = keyInBucket(20, 0);
    table.store(first, 10, 1, 0, BOUND_UPPER, emptyMove);
    EXPECT_EQ(0, probeAt(first, 0).from);
    EXPECT_EQ(0, probeAt(first, 0).to);
    EXPECT_EQ(10, probeAt(first, 0).score);

    // Into the entry of the same key: that entry's move stays; the rest is new.
    const uint64_t second = keyInBucket(21, 0);
    const Move real = someMove(12, 28);
    table.store(second, 10, 1, 0, BOUND_UPPER, real);
    table.store(second, 77, 6, 0, BOUND_EXACT, emptyMove);
    const TableEntry kept = probeAt(second, 0);
    EXPECT_EQ(12, kept.from);
    EXPECT_EQ(28, kept.to);
    EXPECT_EQ(77, kept.score);
    EXPECT_EQ(6, kept.depth);
    EXPECT_EQ(BOUND_EXACT, kept.bound);

    // A real move replaces the stored one.
    table.store(second, 78, 7, 0, BOUND_EXACT, someMove(6, 21));
    EXPECT_EQ(6, probeAt(second, 0).from);

    // Into a replaced entry: the empty move itself is written.
    for (uint32_t n = 0; n < 4; n++) {
        Move m = someMove(1, 2);
        table.store(keyInBucket(22, n), 0, 9, 0, BOUND_EXACT, m);
    }
    table.store(keyInBucket(22, 4), 5, 1, 0, BOUND_EXACT, emptyMove);
    const TableEntry replaced = probeAt(keyInBucket(22, 4), 0);
    EXPECT_EQ(64, replaced.from);
    EXPECT_EQ(64, replaced.to);
    EXPECT_EQ(12, replaced.promotion);
}

TEST_F(SearchTable, FirstEmptyOrMatchingEntryIsTheTarget) {
    const uint32_t bucket = 30;
    Move m = someMove(1, 2);
    table.store(keyInBucket(bucket, 0), 1, 1, 0, BOUND_EXACT, m);
    table.store(keyInBucket(bucket, 1), 2, 1, 0, BOUND_EXACT, m);
    TableEntry* entries = table.buckets[bucket].entries;
    EXPECT_EQ(static_cast<uint32_t>(keyInBucket(bucket, 0) >> 32), entries[0].lock);
    EXPECT_EQ(static_cast<uint32_t>(keyInBucket(bucket, 1) >> 32), entries[1].lock);
    // An empty entry ahead of a matching one takes the store: the match is not searched for.
    std::memset(&entries[0], 0, sizeof(TableEntry));
    // Key 1 still sits in entry 1, yet the store stops at the empty entry 0. The bucket then holds
    // the key twice, with score 3 in front and the earlier 2 behind.
    table.store(keyInBucket(bucket, 1), 3, 1, 0, BOUND_EXACT, m);
    EXPECT_EQ(static_cast<uint32_t>(keyInBucket(bucket, 1) >> 32), entries[0].lock);
    EXPECT_EQ(3, entries[0].score);
    EXPECT_EQ(2, entries[1].score);
}

TEST_F(SearchTable, ReplacementPrefersOlderThenShallower) {
    struct Case {
        bool old[4];
        int16_t depths[4];
        int32_t victim;
    };
    const Case cases[] = {
        {{false, false, false, false}, {5, 3, 3, 7}, 1},  // first of the two shallowest
        {{false, false, true, false}, {1, 1, 9, 1}, 2},   // the older entry whatever its depth
        {{true, true, true, true}, {5, 3, 3, 7}, 1},      // all older: depth decides
        {{false, true, false, true}, {0, 8, 0, 6}, 3},    // shallowest of the older ones
        {{true, false, false, false}, {9, 0, 0, 0}, 0},   // candidate 0 already older
        {{false, false, false, false}, {4, 4, 4, 4}, 0},  // a tie keeps the earlier entry
        {{false, false, false, false}, {-2, 3, -5, 1}, 2},
    };
    table.age = 6;
    for (const Case& c : cases) {
        table.clear();
        // clear() sets the age back to 0, so it has to be set again for every case; entries of age
        // 5 are then the older ones.
        table.age = 6;
        TableEntry* entries = table.buckets[40].entries;
        for (int32_t i = 0; i < 4; i++) {
            // The entries are written directly, with the locks of keys 0 to 3. The store below
            // uses key 9, which matches none of them, so the choice of victim rests on age and
            // depth alone.
            entries[i].lock =
                static_cast<uint32_t>(keyInBucket(40, static_cast<uint32_t>(i)) >> 32);
            entries[i].depth = c.depths[i];
            entries[i].age = c.old[i] ? 5 : 6;
        }
        Move m = someMove(3, 4);
        table.store(keyInBucket(40, 9), 55, 2, 0, BOUND_EXACT, m);
        for (int32_t i = 0; i < 4; i++) {
            SCOPED_TRACE(testing::Message() << "case victim " << c.victim << " entry " << i);
            const bool replaced =
                entries[i].lock == static_cast<uint32_t>(keyInBucket(40, 9) >> 32);
            EXPECT_EQ(i == c.victim, replaced);
        }
        EXPECT_EQ(6, entries[c.victim].age);
        EXPECT_EQ(2, entries[c.victim].depth);
        EXPECT_EQ(3, entries[c.victim].from);
    }
}

TEST_F(SearchTable, FillEstimateFollowsTheStoreCount) {
    EXPECT_EQ(0, table.fillPermill());
    Move m = someMove(1, 2);
    table.store(keyInBucket(1, 0), 0, 1, 0, BOUND_EXACT, m);
    EXPECT_EQ(1u, table.storeCount);
    EXPECT_EQ(0, table.fillPermill());  // one bucket of 16384 is below a thousandth
    struct Case {
        uint64_t stores;
        int32_t permill;
    };
    // The values follow 1000 * (1 - exp(-stores / buckets)), cut to a whole number. With 16384
    // buckets, 16384 stores give 632.1 and so 632, and ten stores per bucket give 999.95 and so
    // 999. At 2^40 stores the exponential vanishes, leaving 1000.
    const Case cases[] = {
        {0, 0}, {16384, 632}, {8192, 393}, {163840, 999}, {uint64_t(1) << 40, 1000}};
    for (const Case& c : cases) {
        table.storeCount = c.stores;
        EXPECT_EQ(c.permill, table.fillPermill()) << c.stores;
    }
}

TEST_F(SearchTable, ClearEmptiesEveryEntryAndResetsTheAge) {
    Move m = someMove(1, 2);
    for (uint32_t n = 0; n < 4; n++) table.store(keyInBucket(50, n), 5, 5, 0, BOUND_EXACT, m);
    table.age = 3;
    // clear() leaves the store count alone, so fillPermill goes on reflecting the stores made
    // before it.
    const uint64_t stores = table.storeCount;
    table.clear();
    EXPECT_EQ(0u, table.age);
    EXPECT_EQ(stores, table.storeCount);
    for (uint32_t n = 0; n < 4; n++) {
        bool hit = true;
        probeAt(keyInBucket(50, n), 0, &hit);
        EXPECT_FALSE(hit) << n;
    }
    // Missed probes alone would not show scores or moves left behind, so the bytes of the bucket
    // are checked too.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&table.buckets[50]);
    for (uint64_t i = 0; i < sizeof(TableBucket); i++) EXPECT_EQ(0, bytes[i]);
}
