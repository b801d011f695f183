// The square tables: masks, names, mirroring and distances.
#include "core/Squares.h"

#include <gtest/gtest.h>

namespace {
// Squares count from a1 = 0 along the ranks, so the index is file + 8 * rank: e4 is 4 + 8 * 3 =
// 28.
enum : Square {
    A1 = 0,
    B1 = 1,
    H1 = 7,
    B2 = 9,
    E2 = 12,
    B3 = 17,
    E4 = 28,
    E7 = 52,
    A8 = 56,
    H8 = 63
};
}  // namespace

TEST(CoreSquares, MasksAndNames) {
    struct Case {
        const char* what;
        Bitboard actual;
        Bitboard expected;
    };
    // Bit n stands for square n. Line masks leave out the square they belong to: the rank line of
    // a1 is 0xfe, bits 1 to 7. A corner with no neighbour on a diagonal gives 0, and b1's
    // anti-diagonal holds just a2, bit 8.
    const Case cases[] = {
        {"rank line a1", rankLineMasks[A1], 0xfeULL},
        {"rank line h8", rankLineMasks[H8], 0x7f00000000000000ULL},
        {"file line a1", fileLineMasks[A1], 0x0101010101010100ULL},
        {"diagonal a1", diagonalLineMasks[A1], 0x8040201008040200ULL},
        {"diagonal b2", diagonalLineMasks[B2], 0x8040201008040001ULL},
        {"diagonal h1", diagonalLineMasks[H1], 0},
        {"diagonal a8", diagonalLineMasks[A8], 0},
        {"anti-diagonal a1", antiDiagonalLineMasks[A1], 0},
        {"anti-diagonal h8", antiDiagonalLineMasks[H8], 0},
        {"anti-diagonal b1", antiDiagonalLineMasks[B1], 0x100ULL},
        {"anti-diagonal h1", antiDiagonalLineMasks[H1], 0x0102040810204000ULL},
        {"adjacent files a1", adjacentFileMasks[A1], 0x0202020202020202ULL},
        {"adjacent files e4", adjacentFileMasks[E4], 0x2828282828282828ULL},
        {"rank 1", rankMasks[0], 0xffULL},
        {"rank 8", rankMasks[7], 0xff00000000000000ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;

    for (Square sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(squareBit[sq], 1ULL << sq);
        EXPECT_EQ(squareRank[sq] * 8 + squareFile[sq], sq);
        // Mirroring twice must return the start, but an identity table would pass this too; the e2
        // and h1 checks after the loop pin it to a rank flip, 12 to 52 and 7 to 63.
        EXPECT_EQ(mirrorSquare[mirrorSquare[sq]], sq);
        const Bitboard lines[] = {rankLineMasks[sq], fileLineMasks[sq], diagonalLineMasks[sq],
                                  antiDiagonalLineMasks[sq], adjacentFileMasks[sq]};
        for (Bitboard line : lines) EXPECT_FALSE(line & squareBit[sq]) << sq;
        // Rank and file lines hold 7 squares wherever the square lies. Diagonal lengths vary with
        // the square, so they get no count here.
        EXPECT_EQ(__builtin_popcountll(rankLineMasks[sq]), 7);
        EXPECT_EQ(__builtin_popcountll(fileLineMasks[sq]), 7);
        // The a and h files have a single neighbouring file, hence 8 squares instead of 16.
        const int32_t expectedAdjacent = (squareFile[sq] == 0 || squareFile[sq] == 7) ? 8 : 16;
        EXPECT_EQ(__builtin_popcountll(adjacentFileMasks[sq]), expectedAdjacent);
    }
    EXPECT_EQ(mirrorSquare[E2], E7);
    EXPECT_EQ(mirrorSquare[H1], H8);
    EXPECT_EQ(squareNames[0], "a1");
    EXPECT_EQ(squareNames[7], "h1");
    EXPECT_EQ(squareNames[8], "a2");
    EXPECT_EQ(squareNames[63], "h8");
}

TEST(CoreSquares, Distances) {
    initDistanceTables();
    EXPECT_EQ(squareDistance(E4, E4), 0);
    EXPECT_EQ(squareCloseness(E4, E4), 7);
    // Distance is the larger of the file and rank differences, not their sum: a1 to h8 is 7 rather
    // than 14, and a1 to b3 is max(1, 2) = 2.
    EXPECT_EQ(squareDistance(A1, H8), 7);
    EXPECT_EQ(squareCloseness(A1, H8), 0);
    EXPECT_EQ(squareDistance(A8, H1), 7);
    EXPECT_EQ(squareDistance(A1, B3), 2);
    // Covers all 4096 ordered pairs, so closeness stays 7 minus distance, within 0 to 7 as long as
    // distance is.
    for (Square a = 0; a < 64; ++a)
        for (Square b = 0; b < 64; ++b) {
            EXPECT_EQ(squareDistance(a, b), squareDistance(b, a));
            EXPECT_EQ(squareDistance(a, b) + squareCloseness(a, b), 7);
        }
}
