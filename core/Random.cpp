/*
 * Produces random words from a file-level block of 624 state words. Seeding fills the block and
 * marks it used up, so the next draw renews all of it; later draws take one word each and scramble
 * its bits. The state has no lock, so calls must not overlap.
 */
#include "core/Random.h"

namespace {
constexpr int32_t N = 624;
constexpr int32_t M = 397;
constexpr uint32_t MATRIX_A = 0x9908b0dfU;
constexpr uint32_t UPPER_MASK = 0x80000000U;
constexpr uint32_t LOWER_MASK = 0x7fffffffU;

uint32_t state[N];
int32_t index = N + 1;  // never seeded
}  // namespace

void seedRandomWithValue(uint32_t seed) {
    state[0] = seed;
    for (int32_t i = 1; i < N; ++i) {
        state[i] = 1812433253U * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    }
    index = N;
}

void seedRandom() {
    static const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    const int32_t keyLength = 4;
    seedRandomWithValue(19650218U);
    int32_t i = 1, j = 0;
    for (int32_t k = N; k > 0; --k) {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525U)) + key[j] +
                   static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= N) {
            // Slot 0 takes the last word because the next step, at i = 1, reads its predecessor
            // from there.
            state[0] = state[N - 1];
            i = 1;
        }
        if (j >= keyLength) j = 0;
    }
    for (int32_t k = N - 1; k > 0; --k) {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941U)) -
                   static_cast<uint32_t>(i);
        ++i;
        if (i >= N) {
            state[0] = state[N - 1];
            i = 1;
        }
    }
    // A nonzero first word guarantees that the state is not all zero, from which the generator
    // could never leave.
    state[0] = 0x80000000U;
}

uint32_t randomUint32() {
    if (index >= N) {
        if (index == N + 1) seedRandomWithValue(5489U);
        // Renewal is in place: from kk = 227 on, the word M places ahead is one already renewed in
        // this pass.
        for (int32_t kk = 0; kk < N; ++kk) {
            const uint32_t y = (state[kk] & UPPER_MASK) | (state[(kk + 1) % N] & LOWER_MASK);
            state[kk] = state[(kk + M) % N] ^ (y >> 1) ^ ((y & 1U) ? MATRIX_A : 0U);
        }
        index = 0;
    }
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= y >> 18;
    return y;
}

uint64_t randomUint64() {
    // Separate statements fix the order of the two draws.
    const uint64_t high = randomUint32();
    const uint64_t low = randomUint32();
    return (high << 32) | low;
}
