// Measures how often the transposition table takes another position's entry for the probed
// one: the engine's own table of each size is filled with random keys (as many stores as it has
// entries), then probed with random keys that were never stored; every hit is a false one.
//
//     table_false_hits [probes] [sizes in MB ...]      (default: 2000000 probes; 16 128 1024 4096)
//
// One line per size: buckets, stores, the share of entries in use, the false hits and their
// rate. A size the program cannot hold is reported as such and skipped.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "search/TranspositionTable.h"

namespace {

void measure(int64_t sizeMb, int64_t probes) {
    TranspositionTable table(sizeMb);
    if (!table.isAllocated()) {
        std::printf("hash %5" PRId64 " MB: cannot be allocated here (%s)\n", sizeMb,
                    table.failureReason.c_str());
        std::fflush(stdout);
        return;
    }
    table.waitUntilReady();
    // A fixed seed per size: every run of the program measures the same keys.
    std::mt19937_64 random(0x5EEDu + static_cast<uint64_t>(sizeMb));
    const uint64_t stores = table.bucketCount * 4;
    for (uint64_t i = 0; i < stores; ++i) {
        const Move move{12, 28, EMPTY, 0, TYPE_QUIET};
        table.store(random(), 0, static_cast<int32_t>(i & 15), 0, BOUND_EXACT, move);
    }
    uint64_t inUse = 0;
    for (uint64_t b = 0; b < table.bucketCount; ++b) {
        for (const TableEntry& entry : table.buckets[b].entries) inUse += entry.lock != 0 ? 1 : 0;
    }
    int64_t hits = 0;
    TableEntry out;
    for (int64_t i = 0; i < probes; ++i) hits += table.probe(random(), out, 0) ? 1 : 0;
    std::printf("hash %5" PRId64 " MB: %" PRIu64 " buckets, %" PRIu64
                " stores, %.1f%% of the entries in use; false hits %" PRId64 " of %" PRId64
                " probes (%.5f%%)\n",
                sizeMb, table.bucketCount, stores,
                100.0 * static_cast<double>(inUse) / static_cast<double>(stores), hits, probes,
                100.0 * static_cast<double>(hits) / static_cast<double>(probes));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int64_t probes = 2000000;
    std::vector<int64_t> sizes = {16, 128, 1024, 4096};
    if (argc > 1) probes = std::strtoll(argv[1], nullptr, 10);
    if (argc > 2) {
        sizes.clear();
        for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoll(argv[i], nullptr, 10));
    }
    if (probes <= 0) {
        std::fprintf(stderr, "usage: table_false_hits [probes > 0] [sizes in MB ...]\n");
        return 2;
    }
    for (const int64_t size : sizes) measure(size, probes);
    return 0;
}
