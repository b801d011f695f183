// Static evaluation: cheap layer, lazy exit, pawn structure, mobility and king attack.
// Expected values are derived by hand from the piece values, piece-square tables and weights.
#include "eval/Evaluator.h"

#include <gtest/gtest.h>

#include <string>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "support/EngineTables.h"
#include "support/TestPositions.h"

namespace {

// Sets the FEN on `board`; a refused FEN fails the calling test.
bool loadFen(Board& board, const std::string& fen) {
    std::string reason;
    if (board.setFromFen(fen, &reason)) return true;
    ADD_FAILURE() << "FEN refused: " << fen << " (" << reason << ")";
    return false;
}

constexpr int32_t NATURAL_PHASE = -1;

class EvalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTables(); }
    Evaluator evaluator;
};

// ---------------------------------------------------------------------------------------------
// Cheap layer: material, phase blend (each term truncated toward zero) and bishop pair. A window
// far above the score forces the lazy exit, so the result is the cheap score alone.

struct CheapCase {
    const char* fen;
    int32_t phase;
    int32_t expected;
    const char* why;
};

// K e1 + P e2 vs K e8: white opening PST -20 (pawn e2), endgame 28 (king 30, pawn -2); black
// king opening 0, endgame 30. Material +100 for white.
const CheapCase cheapCases[] = {
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, 80, "phase 0: 100 - 20"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1, 81,
     "phase 1: 100 + 28/32 + (31*-20)/32 = 100 + 0 - 19 - 30/32 (0); flooring would give 80"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 16, 89, "phase 16: 100 + 14 - 10 - 0 - 15"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 32, 98, "phase 32: 100 + 28 - 30"},
    {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 32, -98, "black to move: negated"},
    {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 1, -81, "black to move, truncation on the opponent terms"},
    // Bishops c1 (dark) and f1 (light), PST -10 each in both tables: 840 + 10 - 30 + 25.
    {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 32, 845, "bishop pair for the side to move"},
    {"4k3/8/8/8/8/8/8/2B1KB2 b - - 0 1", 32, -845, "bishop pair for the opponent"},
    {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 845, "phase 0: 840 - 20 + 25"},
    // b1 and f1 are both light squares: no pair.
    {"4k3/8/8/8/8/8/8/1B2KB2 w - - 0 1", 32, 820, "two light bishops are no pair"},
    // Three bishops b1, c1, d1 cover both colours: 1260 + (-30 + 30) - 30 + 25.
    {"4k3/8/8/8/8/8/8/1BBBK3 w - - 0 1", 32, 1255, "three bishops on both colours are a pair"},
    {"2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", 32, 0, "both pairs cancel, as if neither had one"},
    {"2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", 32, -845, "only the opponent holds the pair"},
};

TEST_F(EvalTest, EvalCheapScoreBlendsPhaseAndBishopPair) {
    for (const CheapCase& c : cheapCases) {
        SCOPED_TRACE(std::string(c.fen) + " phase " + std::to_string(c.phase) + ": " + c.why);
        Board board;
        if (!loadFen(board, c.fen)) continue;
        board.gamePhase = c.phase;
        EXPECT_EQ(evaluator.evaluate(board, 15000, 15000), c.expected);
    }
}

TEST_F(EvalTest, EvalBishopPairBonusByColourOfSquares) {
    struct Case {
        const char* fen;
        int32_t white;
        int32_t black;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 25, 0}, {"4k3/8/8/8/8/8/8/1B2KB2 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/1BBBK3 w - - 0 1", 25, 0}, {"2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", 0, 25},
        {"1b2kb2/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},  // b8 and f8 are both dark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board;
        if (!loadFen(board, c.fen)) continue;
        EXPECT_EQ(evaluator.bishopPairBonus(board, WHITE), c.white);
        EXPECT_EQ(evaluator.bishopPairBonus(board, BLACK), c.black);
    }
}

// K e1 + P e2 vs K e8 at its own phase 32: cheap score 98; the full score adds the isolated
// (-15) passed pawn on rank 2 (+25), so 108. The lazy exit is strict on both sides.
TEST_F(EvalTest, EvalLazyExitBoundaryAtMargin) {
    struct Case {
        int32_t alpha;
        int32_t beta;
        int32_t expected;
    };
    const Case cases[] = {
        {297, 297, 108},       // cheap score == alpha - 199: full score
        {298, 298, 98},        // one below alpha - 199: lazy
        {-101, -101, 108},     // cheap score == beta + 199: full score
        {-102, -102, 98},      // one above beta + 199: lazy
        {297, 400, 108},       // a real window behaves alike
        {-20000, 20000, 108},  // wide window
    };
    Board board;
    ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    ASSERT_EQ(board.gamePhase, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE("window " + std::to_string(c.alpha) + ", " + std::to_string(c.beta));
        EXPECT_EQ(evaluator.evaluate(board, c.alpha, c.beta), c.expected);
    }
}

TEST_F(EvalTest, EvalFullScoreAddsEveryTerm) {
    struct Case {
        const char* fen;
        int32_t expected;
        const char* why;
    };
    const Case cases[] = {
        {START_FEN, 0, "start, white to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0, "start, black to move"},
        // Q d4 at phase 32: 1280 + (5 + 30) - 30 cheap; mobility 27 - 10 = 17; tropism 5 x 3 and
        // queen zone 10 x 2 (d7, d8) give 35.
        {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", 1337, "queen: cheap 1285 + mobility 17 + king 35"},
        {"4k3/8/8/8/3Q4/8/8/4K3 b - - 0 1", -1337, "the same from black's side"},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", -108, "pawn terms enter with the opponent's sign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        Board board;
        if (!loadFen(board, c.fen)) continue;
        EXPECT_EQ(evaluator.evaluate(board, -20000, 20000), c.expected);
    }
}

// Placement strings without the side to move; every term but the unstoppable passer is
// independent of the side to move, so the score only changes sign.
TEST_F(EvalTest, EvalSideToMoveSwapNegates) {
    const std::string placements[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R",
        placementOf(KIWIPETE_FEN),
        "8/5k2/8/2P5/8/8/5K2/8",  // passed c5, dp 3 against dk 3: no race either way
        "4k3/8/2p1P3/8/3P4/8/4P3/N3K3",
    };
    for (const std::string& placement : placements) {
        SCOPED_TRACE(placement);
        Board white, black;
        if (!loadFen(white, std::string(placement) + " w - - 0 1")) continue;
        if (!loadFen(black, std::string(placement) + " b - - 0 1")) continue;
        EXPECT_EQ(evaluator.evaluate(white, -20000, 20000),
                  -evaluator.evaluate(black, -20000, 20000));
    }
    // The race term does depend on the tempo: h5 against the king on d5 wins only with white to
    // move, so the two scores differ by exactly the 640 bonus.
    Board white, black;
    ASSERT_TRUE(loadFen(white, "8/8/8/3k3P/8/8/8/K7 w - - 0 1"));
    ASSERT_TRUE(loadFen(black, "8/8/8/3k3P/8/8/8/K7 b - - 0 1"));
    EXPECT_EQ(evaluator.evaluate(white, -20000, 20000) + evaluator.evaluate(black, -20000, 20000),
              640);
}

// A position and its colour mirror score the same for their sides to move (no position here
// touches the intended asymmetry of the supported passed-pawn bonus).
TEST_F(EvalTest, EvalColourMirrorScoresAlike) {
    const char* pairs[][2] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
         "rnbqk2r/pppp1ppp/5n2/2b1p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R b KQkq - 4 4"},
        {KIWIPETE_FEN, "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1"},
        {"4k3/8/2p1P3/8/3P4/8/8/N3K3 w - - 0 1", "n3k3/8/8/3p4/8/2P1p3/8/4K3 b - - 0 1"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        Board original, mirrored;
        if (!loadFen(original, pair[0]) || !loadFen(mirrored, pair[1])) continue;
        EXPECT_EQ(evaluator.evaluate(original, -20000, 20000),
                  evaluator.evaluate(mirrored, -20000, 20000));
    }
}

// ---------------------------------------------------------------------------------------------
// Pawn structure and passed pawns.

struct PawnCase {
    const char* fen;
    Color color;
    bool castled;
    int32_t phase;
    int32_t expected;
    const char* why;
};

const PawnCase pawnCases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 0, "no pawns, not castled"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, true, 31, 10, "castled counts up to phase 31"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, true, 32, 0, "castled counts nothing at phase 32"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, true, 0, 10, "black castled"},
    {"4k3/8/8/4P3/4P3/8/8/R3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, -10,
     "e4, e5 doubled and isolated (-25 each); front e5 passed on rank 5 (+40), rear e4 nothing"},
    {"7k/8/8/4P3/3P4/8/8/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 100,
     "e5 supported by d4 (+5) and a free supported passer (+60); d4 passed on rank 4 (+35)"},
    {"4k3/8/8/4P3/3P4/8/8/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 80,
     "the black king on e8 stands in e5's front span: 5 + 40 (not 60) + 35"},
    {"7k/8/8/3PP3/8/8/8/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 130,
     "d5 and e5 support each other side by side: 2 x (5 + 60)"},
    {"4k3/8/3P4/4P3/8/8/8/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 145,
     "d6 ahead does not support e5 (+40 passed); e5 supports d6 (+5 + 100)"},
    {"7k/8/4P3/3P4/8/8/8/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 145,
     "e6 supported with e7, e8 free: 5 + 100; d5 passed on rank 5: 40"},
    {"7k/4N3/4P3/3P4/8/8/8/4K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 95,
     "an own knight on e7 blocks the supported bonus: 5 + 50 + 40"},
    {"n3k3/8/8/8/3p4/4p3/8/7K b - - 0 1", BLACK, false, NATURAL_PHASE, 125,
     "black e3 supported by d4: 5 + 80 (black's row); d4 passed on rank 4: 40"},
    {"4k3/8/8/8/3p4/4p3/4n3/7K b - - 0 1", BLACK, false, NATURAL_PHASE, 95,
     "a knight on e2 blocks black's supported bonus: 5 + 50 + 40"},
    {"k7/8/8/8/8/8/P7/7K w - - 0 1", WHITE, false, NATURAL_PHASE, 10,
     "a2 isolated passer (-15 + 25); king on a8 (dk 0) stops it"},
    {"8/8/8/8/8/8/P7/K6k w - - 0 1", WHITE, false, NATURAL_PHASE, 650,
     "a2 dp capped at 5 against king h1 dk 7, own move: 5 < 7 wins 640"},
    {"8/8/8/8/8/8/P7/K6k b - - 0 1", WHITE, false, NATURAL_PHASE, 650,
     "the same with black to move: 5 < 6 still wins"},
    {"8/8/8/3k3P/8/8/8/K7 w - - 0 1", WHITE, false, NATURAL_PHASE, 665,
     "h5 (dp 3) against king d5 (dk 4), white to move: -15 + 40 + 640"},
    {"8/8/8/3k3P/8/8/8/K7 b - - 0 1", WHITE, false, NATURAL_PHASE, 25,
     "black to move catches it: 3 < 3 fails"},
    {"k7/8/8/8/3K3p/8/8/8 b - - 0 1", BLACK, false, NATURAL_PHASE, 665,
     "black h4 against king d4, black to move: -15 + 40 + 640"},
    {"k7/8/8/8/3K3p/8/8/8 w - - 0 1", BLACK, false, NATURAL_PHASE, 25, "white to move catches it"},
    {"8/8/8/3k3P/8/8/8/KN6 w - - 0 1", WHITE, false, NATURAL_PHASE, 25,
     "an own knight switches the race off"},
    {"n7/8/8/3k3P/8/8/8/K7 w - - 0 1", WHITE, false, NATURAL_PHASE, 25,
     "an enemy knight switches the race off"},
    {"4k3/8/2p5/8/3P4/8/8/4K3 w - - 0 1", WHITE, false, NATURAL_PHASE, -15,
     "d4 isolated, not passed (c6), and never backward"},
    {"4k3/8/2p1P3/8/3P4/8/8/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 40,
     "d4 backward (c6 hits d5): -10; e6 passed on rank 6: +50"},
    {"4k3/8/2p1P3/4p3/3P4/8/8/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 50,
     "d4 attacks the black pawn e5, so it is not backward: 0; e6 passed +50"},
    {"n3k3/8/8/3p4/8/2P1p3/8/4K3 b - - 0 1", BLACK, false, NATURAL_PHASE, 40,
     "the black mirror: d5 backward -10, e3 passed +50"},
    {"4k3/8/2p1P3/8/3P4/8/4P3/N3K3 w - - 0 1", WHITE, false, NATURAL_PHASE, 30,
     "e2 in d4's support mask: no backward; e2 rear doubled passer -10; e6 doubled -10 + 50"},
    {"4k3/8/4p3/8/4P3/3P4/4P3/4K3 w - - 0 1", WHITE, false, NATURAL_PHASE, -10,
     "e4 doubled and supported by d3 (-5); e2 doubled, not backward (-10); d3 supported (+5)"},
};

TEST_F(EvalTest, EvalPawnStructureTerms) {
    for (const PawnCase& c : pawnCases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        Board board;
        if (!loadFen(board, c.fen)) continue;
        board.hasCastled[c.color] = c.castled;
        if (c.phase != NATURAL_PHASE) board.gamePhase = c.phase;
        EXPECT_EQ(evaluator.evaluatePawns(board, c.color), c.expected);
    }
}

TEST(EvalPawnMasks, EvalPawnMaskTablesMatchTheirDefinitions) {
    struct Case {
        const Bitboard (*table)[64];
        Color color;
        Square square;
        Bitboard expected;
        const char* why;
    };
    const Case cases[] = {
        {passedPawnMasks, WHITE, 28, 0x3838383800000000ULL, "white e4: d5-f5 to d8-f8"},
        {passedPawnMasks, WHITE, 8, 0x0303030303030000ULL, "white a2: a3-b3 to a8-b8"},
        {passedPawnMasks, BLACK, 36, 0x0000000038383838ULL, "black e5: d4-f4 to d1-f1"},
        {passedPawnMasks, WHITE, 60, 0ULL, "white on its last rank"},
        {pawnSupportMasks, WHITE, 9, 0x0000000000000505ULL, "white b2: a1, c1, a2, c2"},
        {pawnSupportMasks, WHITE, 60, 0x2828282828282828ULL, "white e8: the d and f files"},
        {pawnSupportMasks, BLACK, 52, 0x2828000000000000ULL, "black e7: d7, f7, d8, f8"},
        {pawnSupportMasks, BLACK, 60, 0x2800000000000000ULL, "black e8: d8, f8"},
        {pawnFrontSpans, WHITE, 12, 0x1010101010100000ULL, "white e2: e3 to e8"},
        {pawnFrontSpans, BLACK, 52, 0x0000101010101010ULL, "black e7: e6 to e1"},
        {pawnFrontSpans, WHITE, 60, 0ULL, "white e8: nothing"},
        {pawnFrontSpans, BLACK, 4, 0ULL, "black e1: nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.table[c.color][c.square], c.expected);
    }
    for (Square sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(passedPawnMasks[NO_COLOR][sq] | pawnSupportMasks[NO_COLOR][sq] |
                      pawnFrontSpans[NO_COLOR][sq],
                  0ULL);
    }
}

// ---------------------------------------------------------------------------------------------
// Mobility, tropism and king zone. The zone of the black king on e8 is d8, f8, d7, e7, f7.

struct MobilityCase {
    const char* fen;
    Color color;
    int32_t phase;
    int32_t mobility;
    int32_t kingAttack;
    const char* why;
};

const MobilityCase mobilityCases[] = {
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", WHITE, 0, 0, 0, "pawns and king take no part"},
    {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", WHITE, 0, -12, 0, "knight a1, b3 and c2 empty: 6 x (2 - 4)"},
    {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", WHITE, 32, -2, 0, "phase 32 knight weight 1"},
    {"4k3/8/8/8/8/1P6/2p5/N3K3 w - - 0 1", WHITE, 0, -24, 0,
     "knight a1 with b3 and c2 occupied by any pieces: 6 x -4"},
    {"4k3/8/8/8/8/8/8/R6K w - - 0 1", WHITE, 0, 14, 0,
     "rook a1 reaches 14 squares (own king h1 counts): 2 x 7; closeness to e8 is 0"},
    {"4k3/8/8/8/8/8/8/R6K w - - 0 1", WHITE, 32, 7, 0, "rook weight 1 at phase 32"},
    {"4k3/8/8/8/8/8/P7/RK6 w - - 0 1", WHITE, 0, -10, 0,
     "rook hemmed in by a2 and b1: 2 x (2 - 7)"},
    {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", WHITE, 0, 17, 17,
     "queen d4: 27 squares unweighted; tropism 3 x 3, zone d7, d8: 4 x 2"},
    {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", WHITE, 16, 17, 26, "phase 16: 4 x 3 + 7 x 2"},
    {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", WHITE, 32, 17, 35, "phase 32: 5 x 3 + 10 x 2"},
    {"4k3/8/2N3N1/8/8/8/8/4K3 w - - 0 1", WHITE, 0, 36, 2,
     "knights c6 (8 empty) and g6 (6 empty): 6 x 4 + 6 x 2; zone hit once"},
    {"4k3/8/2N3N1/8/8/8/8/4K3 w - - 0 1", WHITE, 32, 6, 7, "phase 32: 4 + 2; zone weight 7"},
    {"4k3/4B3/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, 12, 10,
     "bishop e7, 9 squares: 4 x 3; tropism 1 x 6; zone d8, f8: 2 x 2"},
    {"4k3/4B3/8/8/8/8/8/4K3 w - - 0 1", WHITE, 32, 3, 32, "phase 32: 1 x 3; 3 x 6 + 7 x 2"},
    {"4k3/8/8/8/8/8/4b3/4K3 b - - 0 1", BLACK, 0, 12, 10,
     "the black mirror of the bishop next to the king"},
    {"4k3/R7/3B1B2/8/8/8/8/4K3 w - - 0 1", WHITE, 0, 54, 28,
     "bishops d6, f6 (11 squares each) and rook a7 (14): 4 x 10 + 2 x 7; tropism 1 x 10 + 2 x 3; "
     "bishop zone d8, e7, f8 once each: 2 x 3; rook zone d7, e7, f7: 2 x 3"},
};

TEST_F(EvalTest, EvalMobilityAndKingAttackTerms) {
    for (const MobilityCase& c : mobilityCases) {
        SCOPED_TRACE(std::string(c.fen) + " phase " + std::to_string(c.phase) + ": " + c.why);
        Board board;
        if (!loadFen(board, c.fen)) continue;
        board.gamePhase = c.phase;
        int32_t kingAttack = -12345;
        EXPECT_EQ(evaluator.evaluateMobility(board, c.color, kingAttack), c.mobility);
        EXPECT_EQ(kingAttack, c.kingAttack);
    }
}

// A board without the enemy king (composed by hand; FEN reading refuses it) keeps mobility but
// scores no tropism, no king zone and no pawn race, and never reads the king tables with 64.
TEST_F(EvalTest, EvalBoardWithoutEnemyKingSkipsKingTerms) {
    Board board;
    ASSERT_TRUE(loadFen(board, "4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1"));
    board.removePiece(BLACK_KING, 60);
    ASSERT_EQ(board.kingSquare[BLACK], NO_SQUARE);
    board.gamePhase = 0;
    int32_t kingAttack = -12345;
    EXPECT_EQ(evaluator.evaluateMobility(board, WHITE, kingAttack), 17);
    EXPECT_EQ(kingAttack, 0);
    const int32_t score = evaluator.evaluate(board, -20000, 20000);
    EXPECT_EQ(score, MATE_BOUND - 1);  // 20000 of material for the missing king: no mate score

    Board race;
    ASSERT_TRUE(loadFen(race, "8/8/8/3k3P/8/8/8/K7 w - - 0 1"));
    race.removePiece(BLACK_KING, 35);
    EXPECT_EQ(evaluator.evaluatePawns(race, WHITE), 25);  // -15 + 40, no race without the king
    race.removePiece(WHITE_KING, 0);
    race.sideToMove = BLACK;
    // Black to move, neither king on the board: -(100 material + 5 endgame PST of h5 + 25 pawns).
    EXPECT_EQ(evaluator.evaluate(race, -20000, 20000), -(100 + 5 + 25));
}

}  // namespace
