/*
 * Holds the square names and the run-time distance tables, and prints bitboards.
 * initDistanceTables has to run before squareDistance or squareCloseness is used, since both read
 * zeros until then.
 */
#include "core/Squares.h"

#include "core/Output.h"

const std::string squareNames[64] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

int32_t squareDistanceTable[64][64];
int32_t squareClosenessTable[64][64];

void initDistanceTables() {
    for (int32_t a = 0; a < 64; ++a) {
        for (int32_t b = 0; b < 64; ++b) {
            const int32_t rankDistance = squares_detail::absDiff(squareRank[a], squareRank[b]);
            const int32_t fileDistance = squares_detail::absDiff(squareFile[a], squareFile[b]);
            // The larger of the two differences is the number of king steps: a1 to c4 is 3 ranks
            // and 2 files apart, so the distance is 3 and the closeness 4. Both stay within 0 to
            // 7.
            const int32_t d = rankDistance > fileDistance ? rankDistance : fileDistance;
            squareDistanceTable[a][b] = d;
            squareClosenessTable[a][b] = 7 - d;
        }
    }
}

void printBitboard(Bitboard b) {
    std::string line;
    for (int32_t sq = 0; sq < 64; ++sq) {
        line.push_back(((b >> sq) & 1ULL) ? '1' : '0');
        if (sq % 8 == 7) {
            writeLine(line);
            line.clear();
        }
    }
    writeLine("");
}
