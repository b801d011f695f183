#pragma once
// MT19937, the 32-bit Mersenne Twister, seeded with a fixed key so that every run (and both
// programs) draws the same Zobrist keys. Used on the main thread during start-up only.
#include <cstdint>

void seedRandom();
void seedRandomWithValue(uint32_t seed);  // the reference single-value seeding
uint32_t randomUint32();
// Upper half from the first draw, lower half from the second.
uint64_t randomUint64();
