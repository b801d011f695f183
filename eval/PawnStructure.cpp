// Pawn structure and passed pawns, with the three pawn-mask tables they are built on.
#include "core/Attacks.h"
#include "core/Squares.h"
#include "core/Types.h"
#include "eval/Evaluator.h"

namespace {
enum PawnMaskKind : int32_t { PASSED_MASK, SUPPORT_MASK, FRONT_SPAN };

constexpr Bitboard fileBits(int32_t file) { return 0x0101010101010101ULL << file; }

constexpr Bitboard adjacentFileBits(int32_t file) {
    return (file > 0 ? fileBits(file - 1) : 0ULL) | (file < 7 ? fileBits(file + 1) : 0ULL);
}

// Ranks strictly in front of `rank` from `color`'s point of view.
constexpr Bitboard ranksAhead(int32_t color, int32_t rank) {
    if (color == WHITE) return rank < 7 ? ~0ULL << (8 * (rank + 1)) : 0ULL;
    return rank > 0 ? ~0ULL >> (8 * (8 - rank)) : 0ULL;
}

// `rank` itself and every rank behind it from `color`'s point of view.
constexpr Bitboard ranksLevelOrBehind(int32_t color, int32_t rank) {
    if (color == WHITE) return rank < 7 ? ~0ULL >> (8 * (7 - rank)) : ~0ULL;
    return ~0ULL << (8 * rank);
}

constexpr Bitboard pawnMask(int32_t kind, int32_t color, int32_t square) {
    if (color != WHITE && color != BLACK) return 0ULL;
    const int32_t file = square % 8, rank = square / 8;
    switch (kind) {
        case PASSED_MASK:
            return (fileBits(file) | adjacentFileBits(file)) & ranksAhead(color, rank);
        case SUPPORT_MASK:
            return adjacentFileBits(file) & ranksLevelOrBehind(color, rank);
        default:
            return fileBits(file) & ranksAhead(color, rank);
    }
}

static_assert(pawnMask(PASSED_MASK, WHITE, 28) == 0x3838383800000000ULL, "white e4 passed mask");
static_assert(pawnMask(PASSED_MASK, BLACK, 36) == 0x0000000038383838ULL, "black e5 passed mask");
static_assert(pawnMask(SUPPORT_MASK, WHITE, 9) == 0x0505ULL, "white b2 support mask");
static_assert(pawnMask(SUPPORT_MASK, BLACK, 52) == 0x2828000000000000ULL, "black e7 support mask");
static_assert(pawnMask(FRONT_SPAN, WHITE, 60) == 0ULL && pawnMask(FRONT_SPAN, BLACK, 4) == 0ULL,
              "no front span on the last rank");

// The tables are written out element by element so that they are constant-initialised: they are
// complete before any code runs and need no place in the start-up order.
#define PAWN_MASK_RANK(kind, color, rank)                                             \
    pawnMask(kind, color, 8 * (rank) + 0), pawnMask(kind, color, 8 * (rank) + 1),     \
        pawnMask(kind, color, 8 * (rank) + 2), pawnMask(kind, color, 8 * (rank) + 3), \
        pawnMask(kind, color, 8 * (rank) + 4), pawnMask(kind, color, 8 * (rank) + 5), \
        pawnMask(kind, color, 8 * (rank) + 6), pawnMask(kind, color, 8 * (rank) + 7)
#define PAWN_MASK_ROW(kind, color)                                          \
    {                                                                       \
        PAWN_MASK_RANK(kind, color, 0), PAWN_MASK_RANK(kind, color, 1),     \
            PAWN_MASK_RANK(kind, color, 2), PAWN_MASK_RANK(kind, color, 3), \
            PAWN_MASK_RANK(kind, color, 4), PAWN_MASK_RANK(kind, color, 5), \
            PAWN_MASK_RANK(kind, color, 6), PAWN_MASK_RANK(kind, color, 7)  \
    }
#define PAWN_MASK_TABLE(kind)                                      \
    {                                                              \
        PAWN_MASK_ROW(kind, WHITE), PAWN_MASK_ROW(kind, BLACK), {} \
    }

constexpr int32_t castledBonus = 10;
constexpr int32_t doubledPenalty = -10;
constexpr int32_t isolatedPenalty = -15;
constexpr int32_t supportedBonus = 5;
constexpr int32_t backwardPenalty = -10;
constexpr int32_t unstoppablePasserBonus = 640;
// A pawn on its start rank is six steps from promotion but may cover two in its first move.
constexpr int32_t promotionDistanceCap = 5;

// Indexed by colour and the rank of the pawn (rank 1 = 0); black's rows read from its side.
// Black's supported row holds 80 on its third-last rank where white's holds 100: intended.
constexpr int32_t supportedPassedPawnBonus[3][8] = {
    {0, 25, 40, 50, 60, 100, 150, 0},
    {0, 150, 80, 60, 50, 40, 25, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr int32_t passedPawnBonus[3][8] = {
    {0, 25, 30, 35, 40, 50, 70, 0},
    {0, 70, 50, 40, 35, 30, 25, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};
}  // namespace

Bitboard passedPawnMasks[3][64] = PAWN_MASK_TABLE(PASSED_MASK);
Bitboard pawnSupportMasks[3][64] = PAWN_MASK_TABLE(SUPPORT_MASK);
Bitboard pawnFrontSpans[3][64] = PAWN_MASK_TABLE(FRONT_SPAN);

#undef PAWN_MASK_TABLE
#undef PAWN_MASK_ROW
#undef PAWN_MASK_RANK

namespace {
// 4096 entries of 64 bytes: a quarter of a megabyte, which stays in the second-level cache.
constexpr uint64_t PAWN_CACHE_BITS = 12;

// One colour's terms that read nothing but the two pawn sets.
void analysePawns(Bitboard own, Bitboard enemy, Color color, PawnCacheEntry& entry) {
    int32_t structure = 0;
    Bitboard passers = 0;
    Bitboard supportedPassers = 0;
    Bitboard pawns = own;
    for (Square square = popLowestSquare(pawns); square != NO_SQUARE;
         square = popLowestSquare(pawns)) {
        const Bitboard others = own & ~squareBit[square];
        const int32_t file = squareFile[square];
        // fileLineMasks of the file's rank-1 square: the file from rank 2 upwards.
        const bool doubled = (others & fileLineMasks[file]) != 0;
        const bool isolated = (others & adjacentFileMasks[square]) == 0;
        const bool supported =
            (others & kingAttacks[square] & pawnSupportMasks[color][square]) != 0;
        const bool passed = (enemy & passedPawnMasks[color][square]) == 0;

        if (doubled) structure += doubledPenalty;
        if (isolated) {
            structure += isolatedPenalty;
        } else if (supported) {
            structure += supportedBonus;
        }

        if (passed) {
            // The rear pawn of a doubled passer earns nothing: the front one carries the bonus.
            if (doubled && (others & pawnFrontSpans[color][square]) != 0) continue;
            passers |= squareBit[square];
            if (supported) supportedPassers |= squareBit[square];
            continue;
        }

        if (supported || isolated) continue;
        if ((others & pawnSupportMasks[color][square]) != 0) continue;
        if ((pawnAttacks[color][square] & enemy) != 0) continue;
        // Not passed, so the pawn is short of its last rank and the stop square exists.
        const Square stop = color == WHITE ? square + 8 : square - 8;
        if ((pawnAttacks[color][stop] & enemy) != 0) structure += backwardPenalty;
    }
    entry.structure[color] = structure;
    entry.passers[color] = passers;
    entry.supportedPassers[color] = supportedPassers;
}
}  // namespace

Evaluator::Evaluator() : pawnCache(uint64_t(1) << PAWN_CACHE_BITS) {}

const PawnCacheEntry& Evaluator::pawnCacheEntry(Bitboard whitePawns, Bitboard blackPawns) const {
    const uint64_t index =
        ((whitePawns * 0x9E3779B97F4A7C15ULL) ^ (blackPawns * 0xC2B2AE3D27D4EB4FULL)) >>
        (64 - PAWN_CACHE_BITS);
    PawnCacheEntry& entry = pawnCache[static_cast<std::vector<PawnCacheEntry>::size_type>(index)];
    if (entry.pawns[WHITE] != whitePawns || entry.pawns[BLACK] != blackPawns) {
        entry.pawns[WHITE] = whitePawns;
        entry.pawns[BLACK] = blackPawns;
        analysePawns(whitePawns, blackPawns, WHITE, entry);
        analysePawns(blackPawns, whitePawns, BLACK, entry);
    }
    return entry;
}

// The cached terms of `color` (white or black) with those that read the rest of the board: the
// castling bonus, a passer's clear path and the race against the enemy king.
int32_t Evaluator::pawnScore(const Board& board, const PawnCacheEntry& entry, Color color) const {
    const Color enemyColor = color ^ 1;

    int32_t result = (board.hasCastled[color] && board.gamePhase <= 31) ? castledBonus : 0;

    const Bitboard own = entry.pawns[color];
    if (own == 0) return result;
    result += entry.structure[color];
    Bitboard passers = entry.passers[color];
    if (passers == 0) return result;

    const Bitboard enemy = entry.pawns[enemyColor];
    const Bitboard occupancy = board.occupied();
    const Bitboard kingsAndPawns =
        board.pieceBitboards[WHITE_KING] | board.pieceBitboards[BLACK_KING] | own | enemy;
    // The race against the enemy king only counts when no piece can stop the pawn, and it needs
    // that king: a board without one skips it.
    const Square enemyKing = board.kingSquare[enemyColor];
    const bool raceApplies = occupancy == kingsAndPawns && enemyKing >= 0 && enemyKing < 64;
    const int32_t tempo = board.sideToMove != color ? 1 : 0;
    const int32_t promotionRankBase = color == WHITE ? 56 : 0;

    for (Square square = popLowestSquare(passers); square != NO_SQUARE;
         square = popLowestSquare(passers)) {
        const bool supported = (entry.supportedPassers[color] & squareBit[square]) != 0;
        const int32_t rank = squareRank[square];
        if (supported && (occupancy & pawnFrontSpans[color][square]) == 0) {
            result += supportedPassedPawnBonus[color][rank];
        } else {
            result += passedPawnBonus[color][rank];
        }
        if (raceApplies) {
            const Square promotion = promotionRankBase + squareFile[square];
            int32_t pawnDistance = squareDistance(square, promotion);
            if (pawnDistance > promotionDistanceCap) pawnDistance = promotionDistanceCap;
            const int32_t kingDistance = squareDistance(enemyKing, promotion);
            if (pawnDistance < kingDistance - tempo) result += unstoppablePasserBonus;
        }
    }
    return result;
}

int32_t Evaluator::evaluatePawns(const Board& board, Color color) const {
    if (color != WHITE && color != BLACK) return 0;
    const PawnCacheEntry& entry =
        pawnCacheEntry(board.pieceBitboards[WHITE_PAWN], board.pieceBitboards[BLACK_PAWN]);
    return pawnScore(board, entry, color);
}
