/*
 * Fills the two slider databases by walking rays once for every relevant blocker set of every
 * square, so that later lookups need only a multiplication, a shift and a load. The pointer arrays
 * cut each database into one slice per square, using offsets computed at compile time.
 * initMagicAttackTables must run before the first slider lookup, because the databases hold zeros,
 * which read as empty attack sets, until then.
 */
#include "core/Attacks.h"

Bitboard rookAttackDatabase[ROOK_DATABASE_SIZE];
Bitboard bishopAttackDatabase[BISHOP_DATABASE_SIZE];

// Expands to 64 constant addresses, so the pointer arrays are ready before any code runs and do
// not depend on initialization order.
#define SLICES(db, offsets)                                                                      \
    {                                                                                            \
        db + offsets[0], db + offsets[1], db + offsets[2], db + offsets[3], db + offsets[4],     \
            db + offsets[5], db + offsets[6], db + offsets[7], db + offsets[8], db + offsets[9], \
            db + offsets[10], db + offsets[11], db + offsets[12], db + offsets[13],              \
            db + offsets[14], db + offsets[15], db + offsets[16], db + offsets[17],              \
            db + offsets[18], db + offsets[19], db + offsets[20], db + offsets[21],              \
            db + offsets[22], db + offsets[23], db + offsets[24], db + offsets[25],              \
            db + offsets[26], db + offsets[27], db + offsets[28], db + offsets[29],              \
            db + offsets[30], db + offsets[31], db + offsets[32], db + offsets[33],              \
            db + offsets[34], db + offsets[35], db + offsets[36], db + offsets[37],              \
            db + offsets[38], db + offsets[39], db + offsets[40], db + offsets[41],              \
            db + offsets[42], db + offsets[43], db + offsets[44], db + offsets[45],              \
            db + offsets[46], db + offsets[47], db + offsets[48], db + offsets[49],              \
            db + offsets[50], db + offsets[51], db + offsets[52], db + offsets[53],              \
            db + offsets[54], db + offsets[55], db + offsets[56], db + offsets[57],              \
            db + offsets[58], db + offsets[59], db + offsets[60], db + offsets[61],              \
            db + offsets[62], db + offsets[63]                                                   \
    }

Bitboard* const rookAttackPointers[64] =
    SLICES(rookAttackDatabase, attacks_detail::shape.rookOffsets);
Bitboard* const bishopAttackPointers[64] =
    SLICES(bishopAttackDatabase, attacks_detail::shape.bishopOffsets);
#undef SLICES

namespace {
const int32_t rookDirections[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
const int32_t bishopDirections[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

// The first occupied square of a ray is added before the ray stops, so blockers count as attacked.
// File and rank are stepped separately to keep rays from wrapping round the board edge. A rook on
// a1 with a3 occupied gets a2, a3 and b1 to h1.
Bitboard walkRays(Square sq, Bitboard occupancy, const int32_t (&dirs)[4][2]) {
    Bitboard result = 0;
    const int32_t f = sq % 8, r = sq / 8;
    for (const auto& d : dirs) {
        int32_t x = f + d[0], y = r + d[1];
        while (x >= 0 && x <= 7 && y >= 0 && y <= 7) {
            const Bitboard b = 1ULL << (y * 8 + x);
            result |= b;
            if (occupancy & b) break;
            x += d[0];
            y += d[1];
        }
    }
    return result;
}

// The index must be computed exactly as in the inline lookups. Two subsets may share an entry only
// if their attack sets are equal; a multiplier that broke this would overwrite entries without any
// error.
void fillDatabase(Bitboard* const* pointers, const Bitboard* masks, const uint64_t* magics,
                  const int32_t* shifts, Bitboard (*byRays)(Square, Bitboard)) {
    for (Square sq = 0; sq < 64; ++sq) {
        // Twelve is the largest mask size, reached by a rook in a corner.
        Square squares[12];
        int32_t n = 0;
        Bitboard mask = masks[sq];
        for (Square s = popLowestSquare(mask); s != 64; s = popLowestSquare(mask)) squares[n++] = s;
        // Counting through all n-bit numbers visits each subset of the mask once, the empty one
        // included.
        for (int32_t k = 0; k < (1 << n); ++k) {
            const Bitboard subset = occupancyFromIndex(squares, n, k);
            pointers[sq][(subset * magics[sq]) >> shifts[sq]] = byRays(sq, subset);
        }
    }
}
}  // namespace

Bitboard rookAttacksByRays(Square sq, Bitboard occupancy) {
    return walkRays(sq, occupancy, rookDirections);
}

Bitboard bishopAttacksByRays(Square sq, Bitboard occupancy) {
    return walkRays(sq, occupancy, bishopDirections);
}

// Bit i of the index decides whether squares[i] is occupied: with squares 1, 2, 3 and index 5
// (binary 101), squares 1 and 3 are set.
Bitboard occupancyFromIndex(const Square* squares, int32_t count, int32_t index) {
    Bitboard result = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (index & (1 << i)) result |= 1ULL << squares[i];
    }
    return result;
}

void initMagicAttackTables() {
    fillDatabase(bishopAttackPointers, bishopMasks, bishopMagics, bishopShifts,
                 bishopAttacksByRays);
    fillDatabase(rookAttackPointers, rookMasks, rookMagics, rookShifts, rookAttacksByRays);
}
