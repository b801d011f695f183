// Mobility of knights, bishops, rooks and queens, and their pressure on the enemy king.
#include "core/Attacks.h"
#include "core/Squares.h"
#include "core/Types.h"
#include "eval/Evaluator.h"

namespace {
// Indexed by game phase 0 (opening) .. 32 (endgame); the tail pads the tables to 40 entries.
constexpr int32_t knightMobilityWeights[40] = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5,
                                               4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1};
// Only 33 values are written, one for each phase 0 to 32; the language fills the remaining seven
// with zeros, so an index of 33 to 39 would silently drop the term.
constexpr int32_t bishopMobilityWeights[40] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3,
                                               3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1};
constexpr int32_t bishopTropismWeights[40] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
                                              2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3};
constexpr int32_t rookMobilityWeights[40] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                             2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1};
constexpr int32_t rookTropismWeights[40] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                            3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int32_t queenTropismWeights[40] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4,
                                             4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5};
// Shared by knights, bishops and rooks; queens have their own table below, which reaches its
// ceiling of 10 at phase 22.
constexpr int32_t kingZoneWeights[40] = {2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4,
                                         4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7};
constexpr int32_t queenKingZoneWeights[40] = {4,  4,  4,  4,  5,  5,  5,  5,  5,  6,  6,
                                              6,  6,  6,  7,  7,  7,  8,  8,  8,  9,  9,
                                              10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

// Square counts below these cost, above them pay.
constexpr int32_t knightBaseline = 4;
// The sliders' counts include occupied squares at the end of a ray, unlike the knight's count, so
// these baselines are not on the same scale as the knight's.
constexpr int32_t bishopBaseline = 6;
constexpr int32_t rookBaseline = 7;
constexpr int32_t queenBaseline = 10;

// Counting squares is most of the work here. The body is built twice: with the counting
// instruction for processors that have it (checked once at start-up) and with the portable
// count otherwise; both give the same numbers.
template <bool HardwareCount>
inline int32_t countSquares(Bitboard set) {
    // The condition is a template constant, so each instance keeps a single way of counting and no
    // test runs per call.
    if (HardwareCount) return static_cast<int32_t>(__builtin_popcountll(set));
    return popCount(set);
}

// Declared ahead so the wrapper below can call it. Forced inlining puts the body inside that
// wrapper, where the target attribute lets the builtin become the single instruction.
template <bool HardwareCount>
__attribute__((always_inline)) inline int32_t mobilityOf(const Board& board, Color color,
                                                         int32_t& kingAttack);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Call this only after the processor check has succeeded: elsewhere the instruction may not exist
// and would stop the program.
__attribute__((target("popcnt"))) int32_t mobilityWithHardwareCount(const Board& board, Color color,
                                                                    int32_t& kingAttack) {
    return mobilityOf<true>(board, color, kingAttack);
}

bool detectHardwareCount() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
}
// Set during dynamic initialisation. Until then it reads as false, so an evaluation run from
// another static initialiser takes the portable path and gets the same result.
const bool hasHardwareCount = detectHardwareCount();
#endif
}  // namespace

// Returns the mobility sum and overwrites kingAttack with the pressure on the enemy king; evaluate
// adds both for the side to move and subtracts both for the opponent.
int32_t Evaluator::evaluateMobility(const Board& board, Color color, int32_t& kingAttack) const {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (hasHardwareCount) return mobilityWithHardwareCount(board, color, kingAttack);
#endif
    return mobilityOf<false>(board, color, kingAttack);
}

namespace {
template <bool HardwareCount>
inline int32_t mobilityOf(const Board& board, Color color, int32_t& kingAttack) {
    // Cleared before the colour test, so a caller passing NO_COLOR also gets a defined zero.
    kingAttack = 0;
    if (color != WHITE && color != BLACK) return 0;
    // Indexes every weight table without a range check, so the board must keep it within 0 to 32.
    const int32_t phase = board.gamePhase;
    const Bitboard occupancy = board.occupied();
    const Bitboard empty = ~occupancy;
    // Tropism and the king zone need the enemy king; a board without it scores mobility alone.
    const Square enemyKing = board.kingSquare[color ^ 1];
    const bool hasEnemyKing = enemyKing >= 0 && enemyKing < 64;

    int32_t mobility = 0;
    Bitboard knightTargets = 0, bishopTargets = 0, rookTargets = 0, queenTargets = 0;

    Bitboard pieces = board.pieceBitboards[pieceOfColorAndType[color][KNIGHT]];
    // Each call removes the square it returns from the local copy, and NO_SQUARE signals that the
    // set is empty.
    for (Square sq = popLowestSquare(pieces); sq != NO_SQUARE; sq = popLowestSquare(pieces)) {
        const Bitboard attacks = knightAttacks[sq];
        // Only empty squares count for a knight. In the opening, two of them give 6 * (2 - 4) =
        // -12 and eight give 24.
        mobility += knightMobilityWeights[phase] *
                    (countSquares<HardwareCount>(attacks & empty) - knightBaseline);
        knightTargets |= attacks;
    }

    pieces = board.pieceBitboards[pieceOfColorAndType[color][BISHOP]];
    for (Square sq = popLowestSquare(pieces); sq != NO_SQUARE; sq = popLowestSquare(pieces)) {
        const Bitboard attacks = bishopAttacks(sq, occupancy);
        // At phase 20 the weight is 3, so a bishop reaching nine squares earns 3 * (9 - 6) = 9.
        mobility +=
            bishopMobilityWeights[phase] * (countSquares<HardwareCount>(attacks) - bishopBaseline);
        if (hasEnemyKing)
            kingAttack += bishopTropismWeights[phase] * squareCloseness(sq, enemyKing);
        // The union is kept for the king zone, which can be scored only after all bishops are
        // seen.
        bishopTargets |= attacks;
    }

    pieces = board.pieceBitboards[pieceOfColorAndType[color][ROOK]];
    for (Square sq = popLowestSquare(pieces); sq != NO_SQUARE; sq = popLowestSquare(pieces)) {
        const Bitboard attacks = rookAttacks(sq, occupancy);
        mobility +=
            rookMobilityWeights[phase] * (countSquares<HardwareCount>(attacks) - rookBaseline);
        if (hasEnemyKing) kingAttack += rookTropismWeights[phase] * squareCloseness(sq, enemyKing);
        rookTargets |= attacks;
    }

    pieces = board.pieceBitboards[pieceOfColorAndType[color][QUEEN]];
    for (Square sq = popLowestSquare(pieces); sq != NO_SQUARE; sq = popLowestSquare(pieces)) {
        const Bitboard attacks = rookAttacks(sq, occupancy) | bishopAttacks(sq, occupancy);
        // Queen mobility has no phase weight: thirteen squares give +3 at any phase.
        mobility += countSquares<HardwareCount>(attacks) - queenBaseline;
        if (hasEnemyKing) kingAttack += queenTropismWeights[phase] * squareCloseness(sq, enemyKing);
        queenTargets |= attacks;
    }

    if (hasEnemyKing) {
        const Bitboard zone = kingAttacks[enemyKing];
        // Knights add one flat bonus however many of them reach the zone.
        if ((knightTargets & zone) != 0) kingAttack += kingZoneWeights[phase];
        kingAttack += kingZoneWeights[phase] * countSquares<HardwareCount>(bishopTargets & zone);
        // Counting the union means a square hit by two rooks scores once. At phase 20, two rooks
        // covering the same two zone squares add 5 * 2 = 10, not 20.
        kingAttack += kingZoneWeights[phase] * countSquares<HardwareCount>(rookTargets & zone);
        kingAttack +=
            queenKingZoneWeights[phase] * countSquares<HardwareCount>(queenTargets & zone);
    }
    return mobility;
}
}  // namespace
