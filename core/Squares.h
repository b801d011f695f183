#pragma once
// Board geometry as constant tables indexed by square (a1 = 0 .. h8 = 63). None has an entry
// for square 64 (no square): callers must look up real squares only.
#include <cstdint>
#include <string>

#include "core/Types.h"

namespace squares_detail {
constexpr int32_t absDiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

struct SquareTables {
    Bitboard bit[64];
    int32_t rank[64];
    int32_t file[64];
    int32_t mirror[64];
    Bitboard rankLine[64];
    Bitboard fileLine[64];
    Bitboard diagonalLine[64];
    Bitboard antiDiagonalLine[64];
    Bitboard adjacentFiles[64];
};

constexpr SquareTables buildSquareTables() {
    SquareTables t{};
    for (int32_t sq = 0; sq < 64; ++sq) {
        const int32_t f = sq % 8, r = sq / 8;
        t.bit[sq] = 1ULL << sq;
        t.rank[sq] = r;
        t.file[sq] = f;
        t.mirror[sq] = sq ^ 56;
        for (int32_t other = 0; other < 64; ++other) {
            if (other == sq) continue;
            const int32_t of = other % 8, orank = other / 8;
            const Bitboard b = 1ULL << other;
            if (orank == r) t.rankLine[sq] |= b;
            if (of == f) t.fileLine[sq] |= b;
            if (of - orank == f - r) t.diagonalLine[sq] |= b;
            if (of + orank == f + r) t.antiDiagonalLine[sq] |= b;
        }
        for (int32_t other = 0; other < 64; ++other) {
            if (absDiff(other % 8, f) == 1) t.adjacentFiles[sq] |= 1ULL << other;
        }
    }
    return t;
}

inline constexpr SquareTables tables = buildSquareTables();
}  // namespace squares_detail

inline constexpr const Bitboard (&squareBit)[64] = squares_detail::tables.bit;
inline constexpr const int32_t (&squareRank)[64] = squares_detail::tables.rank;
inline constexpr const int32_t (&squareFile)[64] = squares_detail::tables.file;
inline constexpr const int32_t (&mirrorSquare)[64] = squares_detail::tables.mirror;
inline constexpr const Bitboard (&rankLineMasks)[64] = squares_detail::tables.rankLine;
inline constexpr const Bitboard (&fileLineMasks)[64] = squares_detail::tables.fileLine;
inline constexpr const Bitboard (&diagonalLineMasks)[64] = squares_detail::tables.diagonalLine;
inline constexpr const Bitboard (&antiDiagonalLineMasks)[64] =
    squares_detail::tables.antiDiagonalLine;
inline constexpr const Bitboard (&adjacentFileMasks)[64] = squares_detail::tables.adjacentFiles;

inline constexpr Bitboard rankMasks[8] = {
    0xffULL,         0xff00ULL,         0xff0000ULL,         0xff000000ULL,
    0xff00000000ULL, 0xff0000000000ULL, 0xff000000000000ULL, 0xff00000000000000ULL};

// The rank from which every step of the side's pawns lands on its last rank.
inline constexpr Bitboard seventhRankMask(Color side) { return rankMasks[side == WHITE ? 6 : 1]; }

extern const std::string squareNames[64];

extern int32_t squareDistanceTable[64][64];
extern int32_t squareClosenessTable[64][64];

void initDistanceTables();
inline int32_t squareDistance(Square a, Square b) { return squareDistanceTable[a][b]; }
inline int32_t squareCloseness(Square a, Square b) { return squareClosenessTable[a][b]; }

// Debugging aid: the set as eight lines of digits, rank 1 first, then an empty line.
void printBitboard(Bitboard b);
