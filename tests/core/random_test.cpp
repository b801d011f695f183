#include "core/Random.h"

#include <gtest/gtest.h>

#include <random>

TEST(CoreRandom, ReferenceSequences) {
    seedRandom();
    const uint32_t expected[] = {1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U};
    for (uint32_t value : expected) EXPECT_EQ(randomUint32(), value);

    seedRandom();
    EXPECT_EQ(randomUint64(), (uint64_t{1067595299U} << 32) | 955945823U);
    EXPECT_EQ(randomUint64(), (uint64_t{477289528U} << 32) | 4107218783U);

    // Seeding again restarts the sequence; the 625th draw regenerates the state and goes on.
    seedRandom();
    uint32_t first[700];
    for (uint32_t& v : first) v = randomUint32();
    seedRandom();
    for (uint32_t v : first) ASSERT_EQ(randomUint32(), v);

    // The single-value seeding is the reference one.
    seedRandomWithValue(5489U);
    std::mt19937 reference;
    for (int32_t i = 0; i < 10000; ++i) ASSERT_EQ(randomUint32(), reference()) << i;
    // Leave the generator as start-up leaves it for any later test.
    seedRandom();
}
