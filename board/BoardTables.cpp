// Constant piece tables, the Zobrist keys and the phase-blended piece-square table.
#include <string>

#include "board/Board.h"
#include "board/PlacementTables.h"
#include "core/Random.h"
#include "core/Squares.h"

// Fixes the piece numbering that the arrays here share: 0 to 5 are White's pawn to king, 6 to 11
// Black's in the same order, and 12 stands for no piece. The constant tables are ready as written,
// while the key, blended and placement arrays stay zero until initBoardTables fills them. It has
// to run before the first Board is constructed, since that constructor computes a key from the
// Zobrist arrays. The blended table is derived from the opening and endgame tables, so edits to
// those reach it only through that fill.
const char pieceLetters[14] = "PNBRQKpnbrqk ";
// Board::isDrawn depends on these numbers: its pawnless limit of 40420 is two kings at 20000 plus
// one bishop at 420. A lone extra knight (40415) is within it, a rook (40640) is not, so changing
// a minor piece or king value means revisiting that limit.
const int32_t pieceValues[13] = {100, 415, 420, 640,  1280,  20000, 100,
                                 415, 420, 640, 1280, 20000, 0};
// Indexed by piece type. Board::computeGamePhase writes the same weights 2, 4 and 8 as literals,
// so both must change together. A full set gives 48 - 16 - 16 - 16 = 0, the pure opening phase.
const int32_t phaseWeights[7] = {0, 2, 2, 4, 8, 0, 0};
// Color 2 marks the empty piece, which is why the per-color arrays in Board have three slots.
const int32_t colorOfPiece[13] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2};
// Each entry equals the piece minus 6 times its color. The attack tests rely on this layout when
// they form an enemy piece as (side ^ 1) * 6 + type.
const int32_t typeOfPiece[13] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6};
// The inverse of the two tables above; type 6 leads back to piece 12 for either color.
const int32_t pieceOfColorAndType[2][7] = {{0, 1, 2, 3, 4, 5, 12}, {6, 7, 8, 9, 10, 11, 12}};

// Indexed by color and wing, bit 0 being a1. 0x60 covers f1 and g1, 0x0e covers b1, c1 and d1, and
// the last entry is their union for a query about both wings. Black's masks are the same bits
// shifted up by 56.
const Bitboard castlingPathMasks[2][4] = {
    {0, 0x60ULL, 0x0eULL, 0x6eULL},
    {0, 0x6000000000000000ULL, 0x0e00000000000000ULL, 0x6e00000000000000ULL}};
// Read by the Board constructor, so this string must be initialized before any Board exists; a
// global Board in another source file would have no guarantee of that order.
const std::string startPositionFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

uint64_t zobristPieceKeys[13][64];
// The index is the side to move. Changing sides XORs out one key and XORs in the other, as keyHint
// does.
uint64_t zobristSideKeys[3];
// Only the file is needed: the rank of the advanced pawn follows from the side to move.
uint64_t zobristEnPassantKeys[8];
// The index is White's rights times 4 plus Black's, each 0 to 3, so full rights on both sides give
// 3 * 4 + 3 = 15.
uint64_t zobristCastlingKeys[16];

// The first index runs over phases 0 to 32 inclusive, hence 33 layers. A phase must be clamped
// before it is used here, because computeGamePhase returns 48 for bare kings.
int32_t pieceSquareTable[33][13][64];
// The unblended opening and endgame values per colored piece, with the mirroring for Black already
// applied.
int32_t placementOpeningValues[13][64];
int32_t placementEndgameValues[13][64];

// Indexed by PieceType and square as White sees the board; rows run from rank 1 up.
// clang-format off
const int32_t openingPieceSquareTable[7][64] = {
    {
          0,   0,   0,   0,   0,   0,   0,   0,  // rank 1
          5,  10,  10, -20, -20,  10,  10,   5,  // rank 2
          5,  -5, -10,   0,   0, -10,  -5,   5,  // rank 3
          0,  -5, -10,  20,  20, -10,  -5,   0,  // rank 4
          0,   0,   0,   5,   5,   0,   0,   0,  // rank 5
         10,  10,  10,  10,  10,  10,  10,  10,  // rank 6
         50,  50,  50,  50,  50,  50,  50,  50,  // rank 7
          0,   0,   0,   0,   0,   0,   0,   0,  // rank 8
    },
    {
        -50, -40, -30, -30, -30, -30, -40, -50,  // rank 1
        -40, -20,   0,   5,   5,   0, -20, -40,  // rank 2
        -30,   5,  10,  15,  15,  10,   5, -30,  // rank 3
        -30,   0,  15,  20,  20,  15,   0, -30,  // rank 4
        -30,   5,  15,  20,  20,  15,   5, -30,  // rank 5
        -30,   0,  10,  15,  15,  10,   0, -30,  // rank 6
        -40, -20,   0,   0,   0,   0, -20, -40,  // rank 7
        -50, -40, -30, -30, -30, -30, -40, -50,  // rank 8
    },
    {
        -20, -10, -10, -10, -10, -10, -10, -20,  // rank 1
        -10,   5,   0,   0,   0,   0,   5, -10,  // rank 2
        -10,  10,  10,  10,  10,  10,  10, -10,  // rank 3
        -10,   0,  10,  10,  10,  10,   0, -10,  // rank 4
        -10,   5,   5,  10,  10,   5,   5, -10,  // rank 5
        -10,   0,   5,  10,  10,   5,   0, -10,  // rank 6
        -10,   0,   0,   0,   0,   0,   0, -10,  // rank 7
        -20, -10, -10, -10, -10, -10, -10, -20,  // rank 8
    },
    {
          0,   0,   0,   0,   0,   0,   0,   0,  // rank 1
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 2
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 3
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 4
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 5
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 6
          5,  10,  10,  10,  10,  10,  10,   5,  // rank 7
          0,   0,   0,   5,   5,   0,   0,   0,  // rank 8
    },
    {
        -20, -10, -10,  -5,  -5, -10, -10, -20,  // rank 1
        -10,   0,   5,   0,   0,   0,   0, -10,  // rank 2
        -10,   5,   5,   5,   5,   5,   0, -10,  // rank 3
          0,   0,   5,   5,   5,   5,   0,  -5,  // rank 4
         -5,   0,   5,   5,   5,   5,   0,  -5,  // rank 5
        -10,   0,   5,   5,   5,   5,   0, -10,  // rank 6
        -10,   0,   0,   0,   0,   0,   0, -10,  // rank 7
        -20, -10, -10,  -5,  -5, -10, -10, -20,  // rank 8
    },
    {
         20,  30,  10,   0,   0,  10,  30,  20,  // rank 1
         20,  20,   0,   0,   0,   0,  20,  20,  // rank 2
        -10, -20, -20, -20, -20, -20, -20, -10,  // rank 3
        -20, -30, -30, -40, -40, -30, -30, -20,  // rank 4
        -30, -40, -40, -50, -50, -40, -40, -30,  // rank 5
        -30, -40, -40, -50, -50, -40, -40, -30,  // rank 6
        -30, -40, -40, -50, -50, -40, -40, -30,  // rank 7
        -30, -40, -40, -50, -50, -40, -40, -30,  // rank 8
    },
    {},
};

// Only the pawn and king rows differ from the opening table. The king's values now rise toward the
// center instead of favoring the back rank corners.
const int32_t endgamePieceSquareTable[7][64] = {
    {
          0,   0,   0,   0,   0,   0,   0,   0,  // rank 1
          1,   1,   1,  -2,  -2,   1,   1,   1,  // rank 2
          1,  -1,  -1,   0,   0,  -1,  -1,   1,  // rank 3
          0,   5,   5,  10,  10,   5,   5,   0,  // rank 4
          5,   5,  10,  15,  15,  10,   5,   5,  // rank 5
         25,  25,  25,  25,  25,  25,  25,  25,  // rank 6
         50,  50,  50,  50,  50,  50,  50,  50,  // rank 7
          0,   0,   0,   0,   0,   0,   0,   0,  // rank 8
    },
    {
        -50, -40, -30, -30, -30, -30, -40, -50,  // rank 1
        -40, -20,   0,   5,   5,   0, -20, -40,  // rank 2
        -30,   5,  10,  15,  15,  10,   5, -30,  // rank 3
        -30,   0,  15,  20,  20,  15,   0, -30,  // rank 4
        -30,   5,  15,  20,  20,  15,   5, -30,  // rank 5
        -30,   0,  10,  15,  15,  10,   0, -30,  // rank 6
        -40, -20,   0,   0,   0,   0, -20, -40,  // rank 7
        -50, -40, -30, -30, -30, -30, -40, -50,  // rank 8
    },
    {
        -20, -10, -10, -10, -10, -10, -10, -20,  // rank 1
        -10,   5,   0,   0,   0,   0,   5, -10,  // rank 2
        -10,  10,  10,  10,  10,  10,  10, -10,  // rank 3
        -10,   0,  10,  10,  10,  10,   0, -10,  // rank 4
        -10,   5,   5,  10,  10,   5,   5, -10,  // rank 5
        -10,   0,   5,  10,  10,   5,   0, -10,  // rank 6
        -10,   0,   0,   0,   0,   0,   0, -10,  // rank 7
        -20, -10, -10, -10, -10, -10, -10, -20,  // rank 8
    },
    {
          0,   0,   0,   0,   0,   0,   0,   0,  // rank 1
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 2
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 3
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 4
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 5
         -5,   0,   0,   0,   0,   0,   0,  -5,  // rank 6
          5,  10,  10,  10,  10,  10,  10,   5,  // rank 7
          0,   0,   0,   5,   5,   0,   0,   0,  // rank 8
    },
    {
        -20, -10, -10,  -5,  -5, -10, -10, -20,  // rank 1
        -10,   0,   5,   0,   0,   0,   0, -10,  // rank 2
        -10,   5,   5,   5,   5,   5,   0, -10,  // rank 3
          0,   0,   5,   5,   5,   5,   0,  -5,  // rank 4
         -5,   0,   5,   5,   5,   5,   0,  -5,  // rank 5
        -10,   0,   5,   5,   5,   5,   0, -10,  // rank 6
        -10,   0,   0,   0,   0,   0,   0, -10,  // rank 7
        -20, -10, -10,  -5,  -5, -10, -10, -20,  // rank 8
    },
    {
          0,  10,  20,  30,  30,  20,  10,   0,  // rank 1
         10,  20,  30,  40,  40,  30,  20,  10,  // rank 2
         20,  30,  40,  50,  50,  40,  30,  20,  // rank 3
         30,  40,  50,  60,  60,  50,  40,  30,  // rank 4
         30,  40,  50,  60,  60,  50,  40,  30,  // rank 5
         20,  30,  40,  50,  50,  40,  30,  20,  // rank 6
         10,  20,  30,  40,  40,  30,  20,  10,  // rank 7
          0,  10,  20,  30,  30,  20,  10,   0,  // rank 8
    },
    {},
};
// clang-format on

int32_t interpolateByPhase(int32_t opening, int32_t endgame, int32_t phase) {
    // Two separately truncated quotients, so that phase 0 and 32 give the pure values.
    return (32 - phase) * opening / 32 + phase * endgame / 32;
}

// The result is from the piece's own point of view: Black's values are not negated, so a caller
// comparing sides must subtract. Piece 12 selects the all-zero row and yields 0.
int32_t computePieceSquareValue(Piece piece, Square square, GamePhase phase) {
    const int32_t type = typeOfPiece[piece];
    const Square seen = colorOfPiece[piece] == WHITE ? square : mirrorSquare[square];
    // A white pawn on e4 has 20 and 10, so phase 16 gives 10 + 5 = 15. Because each quotient
    // truncates, equal inputs can lose a point: 5 and 5 at phase 16 give 2 + 2 = 4.
    return interpolateByPhase(openingPieceSquareTable[type][seen],
                              endgamePieceSquareTable[type][seen], phase);
}

void initBoardTables() {
    // The keys are drawn once: a second call would take later numbers from the generator and
    // silently change the key of every position already set.
    static bool filled = false;
    if (filled) return;
    filled = true;

    // Row 12 is drawn too, although computeHashKey skips empty squares. Leaving it out would shift
    // every later draw and so change the side, en-passant and castling keys.
    for (int32_t piece = 0; piece < 13; ++piece)
        for (int32_t square = 0; square < 64; ++square)
            zobristPieceKeys[piece][square] = randomUint64();
    zobristSideKeys[0] = randomUint64();
    zobristSideKeys[1] = randomUint64();
    // Zero is neutral under XOR, so this third entry would leave a key unchanged.
    zobristSideKeys[2] = 0;
    for (int32_t file = 0; file < 8; ++file) zobristEnPassantKeys[file] = randomUint64();
    for (int32_t index = 0; index < 16; ++index) zobristCastlingKeys[index] = randomUint64();

    // The upper bound is inclusive because phase 32, the pure endgame, is a valid index.
    for (int32_t phase = 0; phase <= 32; ++phase)
        for (int32_t piece = 0; piece < 13; ++piece)
            for (int32_t square = 0; square < 64; ++square)
                pieceSquareTable[phase][piece][square] =
                    computePieceSquareValue(piece, square, phase);

    // Square lookup matches computePieceSquareValue, so these arrays equal layers 0 and 32 of the
    // blended table. A change to the mirroring must be made in both places.
    for (int32_t piece = 0; piece < 13; ++piece)
        for (int32_t square = 0; square < 64; ++square) {
            const int32_t type = typeOfPiece[piece];
            const Square seen = colorOfPiece[piece] == WHITE ? square : mirrorSquare[square];
            placementOpeningValues[piece][square] = openingPieceSquareTable[type][seen];
            placementEndgameValues[piece][square] = endgamePieceSquareTable[type][seen];
        }
}
