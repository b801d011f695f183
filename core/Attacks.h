/*
 * Answers which squares a piece reaches from a given square, with most of the data computed at
 * compile time. Pawn, knight and king sets are plain lookups; a slider lookup masks the occupancy,
 * multiplies it by the square's magic number and uses the top bits as an index into that square's
 * slice of a shared database. Masks, shifts and slice offsets are derived here, but the databases
 * are filled at run time, so initMagicAttackTables has to come before rookAttacks and
 * bishopAttacks. The line tables at the end describe how two squares are aligned.
 */
#pragma once
// Attack sets: fixed tables for pawns, knights and kings, magic bitboards for the sliders.
// Every set includes occupied squares of either colour; users remove their own pieces.
#include <cstdint>

#include "core/Types.h"

namespace attacks_detail {
// The first index of the pawn arrays is 0 for the side moving towards higher ranks and 1 for the
// other. The pushes know nothing of occupancy, so a blocked double step is still in the set.
struct StepTables {
    Bitboard pawnAttacks[2][64];
    Bitboard pawnPushes[2][64];
    Bitboard knight[64];
    Bitboard king[64];
};

// File and rank are checked separately, so a step off the board gives an empty set instead of
// wrapping. From h1 (7) one file to the right is file 8 and yields 0, where adding 1 to the square
// number would give a2.
constexpr Bitboard stepTarget(int32_t sq, int32_t df, int32_t dr) {
    const int32_t f = sq % 8 + df, r = sq / 8 + dr;
    return (f < 0 || f > 7 || r < 0 || r > 7) ? 0ULL : (1ULL << (r * 8 + f));
}

// For side 0 on e2 (square 12) this gives attacks on d3 and f3 (19 and 21) and pushes to e3 and e4
// (20 and 28).
constexpr StepTables buildStepTables() {
    StepTables t{};
    for (int32_t sq = 0; sq < 64; ++sq) {
        const int32_t r = sq / 8;
        t.pawnAttacks[0][sq] = stepTarget(sq, -1, 1) | stepTarget(sq, 1, 1);
        t.pawnAttacks[1][sq] = stepTarget(sq, -1, -1) | stepTarget(sq, 1, -1);
        // The two-rank step exists only from rank index 1, and for the other side only from rank
        // index 6.
        t.pawnPushes[0][sq] = stepTarget(sq, 0, 1) | (r == 1 ? stepTarget(sq, 0, 2) : 0ULL);
        t.pawnPushes[1][sq] = stepTarget(sq, 0, -1) | (r == 6 ? stepTarget(sq, 0, -2) : 0ULL);
        t.knight[sq] = stepTarget(sq, 1, 2) | stepTarget(sq, 2, 1) | stepTarget(sq, 2, -1) |
                       stepTarget(sq, 1, -2) | stepTarget(sq, -1, -2) | stepTarget(sq, -2, -1) |
                       stepTarget(sq, -2, 1) | stepTarget(sq, -1, 2);
        t.king[sq] = stepTarget(sq, 1, 0) | stepTarget(sq, 1, 1) | stepTarget(sq, 0, 1) |
                     stepTarget(sq, -1, 1) | stepTarget(sq, -1, 0) | stepTarget(sq, -1, -1) |
                     stepTarget(sq, 0, -1) | stepTarget(sq, 1, -1);
    }
    return t;
}

inline constexpr StepTables steps = buildStepTables();
}  // namespace attacks_detail

// These names are references into the one compile-time object, so they cost no copy.
inline constexpr const Bitboard (&pawnAttacks)[2][64] = attacks_detail::steps.pawnAttacks;
inline constexpr const Bitboard (&pawnPushes)[2][64] = attacks_detail::steps.pawnPushes;
inline constexpr const Bitboard (&knightAttacks)[64] = attacks_detail::steps.knight;
inline constexpr const Bitboard (&kingAttacks)[64] = attacks_detail::steps.king;

namespace attacks_detail {
// Collects the squares whose occupancy can change a slider's attacks; the slider's own square is
// not among them. A rook on a1 gets a2 to a7 and b1 to g1, 12 squares; a bishop there gets b2 to
// g7, 6 squares. When the first step already leaves the board, the loop test fails too, since the
// second step lies further out.
constexpr Bitboard relevantMask(int32_t sq, bool rook) {
    Bitboard mask = 0;
    const int32_t f = sq % 8, r = sq / 8;
    const int32_t dirs[2][4][2] = {{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}},
                                   {{0, 1}, {0, -1}, {1, 0}, {-1, 0}}};
    for (const auto& d : dirs[rook ? 1 : 0]) {
        int32_t x = f + d[0], y = r + d[1];
        // One short of the edge: the last square of a ray never changes the attack set.
        while (x + d[0] >= 0 && x + d[0] <= 7 && y + d[1] >= 0 && y + d[1] <= 7) {
            mask |= 1ULL << (y * 8 + x);
            x += d[0];
            y += d[1];
        }
    }
    return mask;
}

// Each round clears the lowest set bit, so the loop runs once per set bit. It is constexpr because
// the table builders need it at compile time.
constexpr int32_t countBits(Bitboard b) {
    int32_t n = 0;
    for (; b; b &= b - 1) ++n;
    return n;
}

// Offsets count database entries, not bytes. The index obtained with a square's shift must stay
// inside the slice that begins at its offset.
struct MagicShape {
    Bitboard rookMasks[64];
    Bitboard bishopMasks[64];
    int32_t rookShifts[64];
    int32_t bishopShifts[64];
    int32_t rookOffsets[64];
    int32_t bishopOffsets[64];
};

// Shifting by 64 minus the mask size leaves exactly enough top bits to number every blocker
// subset. A rook on a1 has 12 mask squares, so its shift is 52 and its indexes run from 0 to 4095;
// b1 therefore starts at offset 4096 and, with 11 mask squares, c1 starts at 6144.
constexpr MagicShape buildMagicShape() {
    MagicShape t{};
    int32_t rookOffset = 0, bishopOffset = 0;
    for (int32_t sq = 0; sq < 64; ++sq) {
        t.rookMasks[sq] = relevantMask(sq, true);
        t.bishopMasks[sq] = relevantMask(sq, false);
        t.rookShifts[sq] = 64 - countBits(t.rookMasks[sq]);
        t.bishopShifts[sq] = 64 - countBits(t.bishopMasks[sq]);
        // Each square owns a slice of 2^(mask bits) entries, square after square.
        t.rookOffsets[sq] = rookOffset;
        t.bishopOffsets[sq] = bishopOffset;
        // The step follows the mask size, not the final shift, so the shortened shifts set below
        // leave all offsets as they are.
        rookOffset += 1 << countBits(t.rookMasks[sq]);
        bishopOffset += 1 << countBits(t.bishopMasks[sq]);
    }
    // The multipliers of these four rook squares fold their index into half the slice.
    t.rookShifts[56] = 53;
    // The corner masks have 12 squares, yet shift 53 gives an 11-bit index, 0 to 2047; the other
    // half of the slice is not addressed.
    t.rookShifts[63] = 53;
    t.rookShifts[57] = 54;
    t.rookShifts[58] = 54;
    return t;
}

inline constexpr MagicShape shape = buildMagicShape();
}  // namespace attacks_detail

inline constexpr const Bitboard (&rookMasks)[64] = attacks_detail::shape.rookMasks;
inline constexpr const Bitboard (&bishopMasks)[64] = attacks_detail::shape.bishopMasks;
inline constexpr const int32_t (&rookShifts)[64] = attacks_detail::shape.rookShifts;
inline constexpr const int32_t (&bishopShifts)[64] = attacks_detail::shape.bishopShifts;

// Each multiplier works only together with the mask and shift of the same square. Changing any of
// the three means checking again that no two subsets with different attacks meet in one entry.
inline constexpr uint64_t rookMagics[64] = {
    0x0080001020400080ULL, 0x0040001000200040ULL, 0x2080081000842000ULL, 0x0200044110200a00ULL,
    0x0680080042800400ULL, 0x0280040001800200ULL, 0x8080008002000100ULL, 0x0080002040800100ULL,
    0x0031802240008000ULL, 0x2480802000400080ULL, 0x4012004022001080ULL, 0x0202004200100821ULL,
    0x0202002012000408ULL, 0x4806002810220004ULL, 0x3004002124085002ULL, 0x0012000100804422ULL,
    0x1000208000804000ULL, 0x2000828020034010ULL, 0x0030410011002004ULL, 0x8008010100201000ULL,
    0x4008010005008910ULL, 0x2011010002040008ULL, 0x0000040002813008ULL, 0x0008020000841267ULL,
    0x2000400080008020ULL, 0x0010004040002002ULL, 0xe0c0100080200080ULL, 0x0000080080100080ULL,
    0x2028080100100500ULL, 0x0412008080040002ULL, 0x004500050002000cULL, 0x8040005200088c01ULL,
    0x0000400020800081ULL, 0x8080200080804000ULL, 0x0000200088801000ULL, 0x2120100021000900ULL,
    0x0020040080800800ULL, 0x4000800200800400ULL, 0x0044614804001210ULL, 0x0028004082000401ULL,
    0x640a748040028001ULL, 0x0840004081050022ULL, 0x8090040800a0a000ULL, 0x0100100021010008ULL,
    0x00020004100a0020ULL, 0x2012044010080120ULL, 0x0100011082040028ULL, 0x1406008420420001ULL,
    0x0041298010400180ULL, 0x8040002000500040ULL, 0x0012001044802200ULL, 0x0000100080080080ULL,
    0x8400080004008080ULL, 0x0002000400028080ULL, 0x8016002184280200ULL, 0x2080408100540a00ULL,
    0x00fffcddfced714aULL, 0x007ffcddfced714aULL, 0x003fffcdffd88096ULL, 0x0021001000062009ULL,
    0x44a2000990042002ULL, 0x1002000401100802ULL, 0x0000208110020804ULL, 0x0001fffaabfad1a2ULL,
};
inline constexpr uint64_t bishopMagics[64] = {
    0x0002020202020200ULL, 0x0002020202020000ULL, 0x08080a0046082000ULL, 0x0008060c4000400aULL,
    0x8804056083015008ULL, 0x0200822021712091ULL, 0x0018484210110001ULL, 0x0000104104104000ULL,
    0x0008602041410300ULL, 0x0001042808090020ULL, 0x0080080821002801ULL, 0x51a0042502010140ULL,
    0x0020040420800120ULL, 0x0035820110880400ULL, 0x0041140c42182442ULL, 0x010e302412021000ULL,
    0x0028081112d00400ULL, 0x1008000528280440ULL, 0x02c4020800441600ULL, 0x0400808808210083ULL,
    0x8404004087a00110ULL, 0x0022000101008210ULL, 0x8501000220900411ULL, 0x00044d0205008800ULL,
    0x9004100043d00100ULL, 0x00a10806f0228821ULL, 0x0000404428060042ULL, 0x0000404004010200ULL,
    0x904084000e020208ULL, 0x0040448001101000ULL, 0x12888c0801240208ULL, 0x0004004190220208ULL,
    0x0001904003091800ULL, 0x21009004a008084aULL, 0x8001004100080800ULL, 0x01a8080800860a00ULL,
    0x10400080203a0021ULL, 0xa430010108021000ULL, 0x00014409080c0110ULL, 0x5601411200002200ULL,
    0x0248011008319010ULL, 0x1001009014809100ULL, 0x2001041082101004ULL, 0x01200d4200802810ULL,
    0x0000a0120c000484ULL, 0x4081010112002900ULL, 0x5448080080801423ULL, 0x0084010411000023ULL,
    0x9002028228c19218ULL, 0x0009010121208000ULL, 0x04008900411010a8ULL, 0x0000004020882000ULL,
    0x0100441082020410ULL, 0x0000040910010800ULL, 0x8088481000821048ULL, 0x0004040c524205a1ULL,
    0x0000104104104000ULL, 0x0000002082082000ULL, 0x0000000020841000ULL, 0x0134000000c20a18ULL,
    0x20ca100111020200ULL, 0x0040004014288088ULL, 0x00c0100228010c08ULL, 0x0002020202020200ULL,
};

// The rook slices add up as 4 corners of 4096, 24 other edge squares of 2048 and 36 inner squares
// of 1024 entries.
constexpr int32_t ROOK_DATABASE_SIZE = 102400;
constexpr int32_t BISHOP_DATABASE_SIZE = 5248;
// The last square, h8, has a 12-square rook mask, so its offset plus 4096 must be the end of the
// database. This catches a size that no longer fits the masks.
static_assert(attacks_detail::shape.rookOffsets[63] + (1 << 12) == ROOK_DATABASE_SIZE,
              "rook slices");
static_assert(attacks_detail::shape.bishopOffsets[63] + (1 << 6) == BISHOP_DATABASE_SIZE,
              "bishop slices");

extern Bitboard rookAttackDatabase[ROOK_DATABASE_SIZE];
extern Bitboard bishopAttackDatabase[BISHOP_DATABASE_SIZE];
// Start of each square's slice; fixed for the life of the process.
extern Bitboard* const rookAttackPointers[64];
extern Bitboard* const bishopAttackPointers[64];

void initMagicAttackTables();
Bitboard rookAttacksByRays(Square sq, Bitboard occupancy);
Bitboard bishopAttacksByRays(Square sq, Bitboard occupancy);
Bitboard occupancyFromIndex(const Square* squares, int32_t count, int32_t index);

// The square must be 0 to 63; there is no entry for 64. Masking first drops the slider's own
// square and the far edge squares, which the multiplier was not chosen for, and the product is
// meant to wrap at 64 bits.
inline Bitboard rookAttacks(Square sq, Bitboard occupancy) {
    return rookAttackPointers[sq][((occupancy & rookMasks[sq]) * rookMagics[sq]) >> rookShifts[sq]];
}

// Same scheme with the diagonal tables; a queen's attacks are the union of this set and the
// rook's.
inline Bitboard bishopAttacks(Square sq, Bitboard occupancy) {
    return bishopAttackPointers[sq][((occupancy & bishopMasks[sq]) * bishopMagics[sq]) >>
                                    bishopShifts[sq]];
}

// Lowest square of the set, removed from it; 64 for an empty set.
inline Square popLowestSquare(Bitboard& set) {
    // Counting trailing zeros of 0 is undefined for the builtin, so the empty set is handled
    // first.
    if (set == 0) return 64;
    const Square sq = static_cast<Square>(__builtin_ctzll(set));
    // Subtracting 1 flips the lowest set bit and the zeros below it, so the AND removes just that
    // bit: binary 1100 returns 2 and leaves 1000.
    set &= set - 1;
    return sq;
}

// Counted in the register, without the library call the baseline instruction set would make.
inline int32_t popCount(Bitboard set) {
    // Sums bits within pairs, then nibbles, then bytes; the multiplication adds all bytes into the
    // top one, where the maximum of 64 fits. For 0xFF the steps give 0xAA, 0x44, 0x08 and the
    // result 8.
    set = set - ((set >> 1) & 0x5555555555555555ULL);
    set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int32_t>((set * 0x0101010101010101ULL) >> 56);
}

namespace attacks_detail {
struct LineTables {
    Bitboard line[64][64];     // the whole rank, file or diagonal through both squares
    Bitboard between[64][64];  // the squares strictly between them on that line
};

// Directions are stored in opposite pairs, so stepping d by 2 handles one whole line at a time.
// Two different squares share at most one line, so no entry is written twice, and unaligned pairs
// keep their initial zero. For a1 and d4 the line is a1 to h8 and the gap is b2 and c3.
constexpr LineTables buildLineTables() {
    LineTables t{};
    const int32_t dirs[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int32_t a = 0; a < 64; ++a) {
        for (int32_t d = 0; d < 8; d += 2) {
            // The full line through `a` in this direction pair, the square itself included.
            Bitboard full = 1ULL << a;
            for (int32_t k = d; k < d + 2; ++k) {
                int32_t f = a % 8 + dirs[k][0], r = a / 8 + dirs[k][1];
                while (f >= 0 && f <= 7 && r >= 0 && r <= 7) {
                    full |= 1ULL << (r * 8 + f);
                    f += dirs[k][0];
                    r += dirs[k][1];
                }
            }
            for (int32_t k = d; k < d + 2; ++k) {
                // The gap is stored before the current square joins it, which leaves out both
                // ends: going right from a1, b1 gets an empty set, c1 gets b1, and d1 gets b1 and
                // c1.
                Bitboard gap = 0;
                int32_t f = a % 8 + dirs[k][0], r = a / 8 + dirs[k][1];
                while (f >= 0 && f <= 7 && r >= 0 && r <= 7) {
                    const int32_t b = r * 8 + f;
                    t.line[a][b] = full;
                    t.between[a][b] = gap;
                    gap |= 1ULL << b;
                    f += dirs[k][0];
                    r += dirs[k][1];
                }
            }
        }
    }
    return t;
}

inline constexpr LineTables lines = buildLineTables();
}  // namespace attacks_detail

// Zero for two squares that share no line (and for a square with itself).
inline constexpr const Bitboard (&lineThroughSquares)[64][64] = attacks_detail::lines.line;
inline constexpr const Bitboard (&squaresBetween)[64][64] = attacks_detail::lines.between;
