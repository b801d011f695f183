/*
 * Checks the attack tables in two ways: selected entries against boards written out by hand, and
 * the fast slider lookups and line tables against slow ray walks. Squares run from a1 = 0 to h8 =
 * 63, and square n is bit n of a board. Tests that depend on tables filled at run time call
 * ensureTables first, so each can run alone or in any order; the others read their tables
 * directly.
 */
#include "core/Attacks.h"

#include <gtest/gtest.h>

#include <random>

#include "core/Random.h"
#include "core/Squares.h"

namespace {
// The static flag keeps the setup to one run per process, however many tests ask for it.
void ensureTables() {
    static bool done = false;
    if (done) return;
    initMagicAttackTables();
    seedRandom();
    initDistanceTables();
    done = true;
}

// Builds the expected board from squares; naming one twice does no harm. The 64-bit one is needed
// because squares go up to 63: d2 and f2 give bits 11 and 13, or 0x2800.
Bitboard bits(std::initializer_list<Square> squares) {
    Bitboard b = 0;
    for (Square s : squares) b |= 1ULL << s;
    return b;
}

// Square = file + 8 * rank, both counted from zero, so e4 is 4 + 8 * 3 = 28. The fixed underlying
// type lets the names serve directly as table indices.
enum : Square {
    A1 = 0,
    B1 = 1,
    C1 = 2,
    D1 = 3,
    E1 = 4,
    F1 = 5,
    G1 = 6,
    H1 = 7,
    A2 = 8,
    B2 = 9,
    C2 = 10,
    D2 = 11,
    E2 = 12,
    F2 = 13,
    B3 = 17,
    C3 = 18,
    E3 = 20,
    A4 = 24,
    D4 = 27,
    E4 = 28,
    A7 = 48,
    B7 = 49,
    E7 = 52,
    H7 = 55,
    A8 = 56,
    B8 = 57,
    H8 = 63
};
}  // namespace

TEST(CoreAttacks, FixedTables) {
    struct Case {
        const char* what;
        Bitboard actual;
        Bitboard expected;
    };
    // Mostly edge squares, where a shift could wrap round to the opposite file: a white pawn on a7
    // attacks b8 alone. Pawn entries exist even for a side's own first rank, with a single push
    // only. The knight value 0x20400 is bits 10 and 17, c2 and b3.
    const Case cases[] = {
        {"white pawn e1 attacks", pawnAttacks[WHITE][E1], bits({D2, F2})},
        {"white pawn a7 attacks", pawnAttacks[WHITE][A7], bits({B8})},
        {"black pawn a2 attacks", pawnAttacks[BLACK][A2], bits({B1})},
        {"white pawn h7 attacks", pawnAttacks[WHITE][H7], bits({62})},
        {"white pawn a2 pushes", pawnPushes[WHITE][A2], bits({16, A4})},
        {"white pawn a1 pushes", pawnPushes[WHITE][A1], bits({A2})},
        {"black pawn h7 pushes", pawnPushes[BLACK][H7], bits({47, 39})},
        {"black pawn h8 pushes", pawnPushes[BLACK][H8], bits({H7})},
        {"knight a1", knightAttacks[A1], 0x20400ULL},
        {"king a1", kingAttacks[A1], 0x302ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_EQ(__builtin_popcountll(kingAttacks[E4]), 8);
    for (Square sq = 56; sq < 64; ++sq) {
        EXPECT_EQ(pawnAttacks[WHITE][sq], 0ULL);
        EXPECT_EQ(pawnPushes[WHITE][sq], 0ULL);
    }
    for (Square sq = 0; sq < 8; ++sq) {
        EXPECT_EQ(pawnAttacks[BLACK][sq], 0ULL);
        EXPECT_EQ(pawnPushes[BLACK][sq], 0ULL);
    }
}

// Pins shifts and magics for selected squares. A shift is not simply 64 minus the mask size: the
// twelve rook mask squares of a1 give 52, but a8 has as many and uses 53. Magic and shift thus
// belong together and can only be changed as a pair.
TEST(CoreAttacks, MagicShape) {
    EXPECT_EQ(rookMasks[A1], 0x000101010101017eULL);
    EXPECT_EQ(bishopMasks[A1], 0x0040201008040200ULL);
    const Square shiftSquares[] = {A1, B1, H1, D4, A8, B8, 58, H8};
    const int32_t rookShiftValues[] = {52, 53, 52, 54, 53, 54, 54, 53};
    const int32_t bishopShiftValues[] = {58, 59, 58, 55, 58, 59, 59, 58};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rookShifts[shiftSquares[i]], rookShiftValues[i]) << shiftSquares[i];
        EXPECT_EQ(bishopShifts[shiftSquares[i]], bishopShiftValues[i]) << shiftSquares[i];
    }
    EXPECT_EQ(rookMagics[A8], 0x00fffcddfced714aULL);
    EXPECT_EQ(rookMagics[H8], 0x0001fffaabfad1a2ULL);
    EXPECT_EQ(bishopMagics[D4], 0x0000404004010200ULL);
}

TEST(CoreAttacks, MagicLookupEqualsRayWalkForEverySubset) {
    ensureTables();
    for (Square sq = 0; sq < 64; ++sq) {
        for (int32_t rook = 0; rook < 2; ++rook) {
            const Bitboard mask = rook ? rookMasks[sq] : bishopMasks[sq];
            // Carry-Rippler walk over every subset of the mask.
            Bitboard subset = 0;
            // The empty set is both the first case and the end marker, so the test has to come
            // after the body.
            do {
                const Bitboard expected =
                    rook ? rookAttacksByRays(sq, subset) : bishopAttacksByRays(sq, subset);
                const Bitboard actual = rook ? rookAttacks(sq, subset) : bishopAttacks(sq, subset);
                ASSERT_EQ(actual, expected) << (rook ? "rook " : "bishop ") << sq << " " << subset;
                // Moves to the next larger subset, and from the full mask back to zero. With mask
                // 101 in binary the walk is 000, 001, 100, 101, 000.
                subset = (subset - mask) & mask;
            } while (subset != 0);
        }
    }
}

TEST(CoreAttacks, TellingLookups) {
    ensureTables();
    EXPECT_EQ(rookAttacks(A1, 0), 0x01010101010101feULL);
    EXPECT_EQ(rookAttacks(A1, ~0ULL), bits({A2, B1}));
    EXPECT_EQ(__builtin_popcountll(bishopAttacks(D4, 0)), 13);
    EXPECT_EQ(bishopAttacks(A1, 0), 0x8040201008040200ULL);
    // Occupancy on the edge, on the square itself or off the lines changes nothing.
    EXPECT_EQ(rookAttacks(A1, bits({A8, A1, C3})), rookAttacks(A1, 0));
    // A blocker is included and nothing behind it.
    EXPECT_EQ(rookAttacks(A1, bits({A4})) & fileLineMasks[A1], bits({A2, 16, A4}));
}

TEST(CoreAttacks, PopLowestSquare) {
    Bitboard empty = 0;
    // An empty board yields 64, which is no square and must not be used as an index into the
    // 64-entry tables.
    EXPECT_EQ(popLowestSquare(empty), 64);
    EXPECT_EQ(empty, 0ULL);
    Bitboard two = bits({A1, H8});
    EXPECT_EQ(popLowestSquare(two), A1);
    EXPECT_EQ(two, bits({H8}));
    EXPECT_EQ(popLowestSquare(two), H8);
    EXPECT_EQ(two, 0ULL);
}

TEST(CoreAttacks, LineTablesMatchTheRays) {
    ensureTables();
    for (Square a = 0; a < 64; ++a) {
        for (Square b = 0; b < 64; ++b) {
            // At most one of the two is non-zero, as two different squares cannot share both a
            // straight line and a diagonal.
            const Bitboard straight = rookAttacksByRays(a, 0) & squareBit[b];
            const Bitboard diagonal = bishopAttacksByRays(a, 0) & squareBit[b];
            if (a == b || (straight == 0 && diagonal == 0)) {
                EXPECT_EQ(0u, lineThroughSquares[a][b]) << a << " " << b;
                EXPECT_EQ(0u, squaresBetween[a][b]) << a << " " << b;
                continue;
            }
            const Bitboard blockerA = squareBit[a], blockerB = squareBit[b];
            // Each ray stops at the other square, so only the squares between are common: for a1
            // and d1 these are b1 and c1.
            const Bitboard between =
                straight ? rookAttacksByRays(a, blockerB) & rookAttacksByRays(b, blockerA)
                         : bishopAttacksByRays(a, blockerB) & bishopAttacksByRays(b, blockerA);
            EXPECT_EQ(between, squaresBetween[a][b]) << a << " " << b;
            // On an empty board the common squares are the rest of the line, but neither ray
            // contains its own start, so both ends are added: a1 and d1 give the whole first rank.
            const Bitboard line =
                straight
                    ? (rookAttacksByRays(a, 0) & rookAttacksByRays(b, 0)) | blockerA | blockerB
                    : (bishopAttacksByRays(a, 0) & bishopAttacksByRays(b, 0)) | blockerA | blockerB;
            EXPECT_EQ(line | between, lineThroughSquares[a][b]) << a << " " << b;
            EXPECT_EQ(lineThroughSquares[a][b], lineThroughSquares[b][a]);
        }
    }
}
