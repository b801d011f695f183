#pragma once
// The chess position: bitboards beside a square array, with material, piece-square sums,
// Zobrist key and key history kept up to date move by move.
#include <cstdint>
#include <string>

#include "board/MoveIterator.h"
#include "core/Squares.h"
#include "core/Types.h"

extern const char pieceLetters[14];  // "PNBRQKpnbrqk "
extern const int32_t pieceValues[13];
extern const int32_t phaseWeights[7];
extern const int32_t colorOfPiece[13];
extern const int32_t typeOfPiece[13];
extern const int32_t pieceOfColorAndType[2][7];

extern const Bitboard castlingPathMasks[2][4];
extern const std::string startPositionFen;

extern uint64_t zobristPieceKeys[13][64];
extern uint64_t zobristSideKeys[3];
extern uint64_t zobristEnPassantKeys[8];
extern uint64_t zobristCastlingKeys[16];

extern const int32_t openingPieceSquareTable[7][64];
extern const int32_t endgamePieceSquareTable[7][64];
extern int32_t pieceSquareTable[33][13][64];

constexpr int32_t KEY_HISTORY_SIZE = 1024;

void initBoardTables();
int32_t interpolateByPhase(int32_t opening, int32_t endgame, int32_t phase);
int32_t computePieceSquareValue(Piece piece, Square square, GamePhase phase);

struct UndoRecord {
    bool castledWhiteKingSide;
    bool castledWhiteQueenSide;
    bool castledBlackKingSide;
    bool castledBlackQueenSide;
    bool isCapture;
    bool isPromotion;
    uint64_t key;
    int32_t capturedPiece;
    int32_t capturedSquare;
    int32_t whiteCastlingRights;
    int32_t blackCastlingRights;
    int32_t enPassantSquare;
    int32_t movedPiece;
    int32_t from;
    int32_t to;
    int32_t halfMoveClock;
    int32_t gamePhase;
};

class Board {
public:
    Board();
    Board(const Board& other);
    Board& operator=(const Board& other);
    virtual ~Board() {}

    void placePiece(Piece piece, Square square);
    void removePiece(Piece piece, Square square);
    uint64_t getHashKey() const { return key; }
    uint64_t computeHashKey() const;
    // The key after a plain move, capture or promotion, read before the move is made. Castling
    // rights, a new en-passant square and the castling rook are left out: it only tells the
    // search which table bucket to start loading early, and makeMove keeps the real key.
    uint64_t keyHint(const Move& move) const {
        const Piece moved = squarePieces[move.from];
        const Piece captured = squarePieces[move.to];
        const Piece placed = move.promotion != EMPTY ? move.promotion : moved;
        uint64_t hint = key ^ zobristPieceKeys[moved][move.from] ^
                        zobristPieceKeys[placed][move.to] ^ zobristSideKeys[sideToMove] ^
                        zobristSideKeys[sideToMove ^ 1];
        if (captured != EMPTY) hint ^= zobristPieceKeys[captured][move.to];
        if (enPassantSquare != NO_SQUARE) hint ^= zobristEnPassantKeys[enPassantSquare & 7];
        return hint;
    }
    int32_t getCastlingKeyIndex() const { return castlingRights[0] * 4 + castlingRights[1]; }
    int32_t getPieceSquareScore(Piece piece, Square square, GamePhase phase) const {
        return pieceSquareTable[phase][piece][square];
    }
    int32_t computeGamePhase() const;

    // FEN. Returns false and leaves the board untouched when the text is refused; `reason`
    // (when given) then says why.
    bool setFromFen(const std::string& fen, std::string* reason = nullptr);
    void setStartPosition();

    void makeMove(const Move& move, UndoRecord& undo);
    void unmakeMove(const UndoRecord& undo);
    void makeNullMove(UndoRecord& undo);
    void unmakeNullMove(const UndoRecord& undo);
    // Start position, then the coordinate moves of the list. Stops at the first token that is
    // not a legal move (the moves before it stay played) and returns false, naming it in
    // `reason` when given.
    bool setFromMoves(const std::string& moves, std::string* reason = nullptr);
    // Plays the coordinate moves of a blank-separated list from the current position, with the
    // same rules as setFromMoves.
    bool playMoves(const std::string& moves, std::string* reason = nullptr);
    // One coordinate move token, played only when it is a legal move here.
    bool playMoveText(const std::string& token);

    bool isSquareAttacked(Color side, Square square) const;
    bool mayCastle(Color side, CastlingRights wing) const;
    bool isDrawn() const;
    bool isInCheck() const { return isSquareAttacked(sideToMove, kingSquare[sideToMove]); }

    Bitboard getPawnPushTargets(Square square) const;
    void addCaptureMoves(MoveIterator& it, Color side) const;
    void addAllMoves(MoveIterator& it, Color side) const;
    void addEvasionMoves(MoveIterator& it, Color side) const;
    void addQuietMoves(MoveIterator& it, Color side) const;
    bool isPseudoLegal(const Move& move) const;
    // The legal moves of the side to move appended in generation order: the check evasions
    // when in check, otherwise every pseudo-legal move, each kept only when making it leaves
    // the mover's king unattacked. The position is the same afterwards.
    void addLegalMoves(MoveIterator& it);

    // A pawn stepping diagonally onto an empty square. Generation allows that only onto the
    // square behind the pawn that has just advanced two squares, so for a pseudo-legal move
    // this is exactly the en-passant capture. Read before the move is made.
    bool isEnPassantCapture(const Move& move) const {
        const Piece mover = squarePieces[move.from];
        return mover != EMPTY && typeOfPiece[mover] == PAWN && enPassantSquare != NO_SQUARE &&
               squarePieces[move.to] == EMPTY && squareFile[move.from] != squareFile[move.to];
    }
    // A white pawn on rank 7 or a black pawn on rank 2: a promotion may be one move away.
    bool hasPawnOnSeventh() const {
        return (pieceBitboards[WHITE_PAWN] & seventhRankMask(WHITE)) != 0 ||
               (pieceBitboards[BLACK_PAWN] & seventhRankMask(BLACK)) != 0;
    }

    void print() const { print(""); }
    void print(const std::string& prefix) const;
    // The benchmark of the "test" command; a smaller pass count serves the unit tests.
    void runSelfTest(int64_t passes = 1000000);
    static int64_t currentTimeMs();

    Bitboard occupied() const { return colorOccupancy[0] | colorOccupancy[1]; }

    // Fields, in the record's order.
    uint64_t key;
    Bitboard pieceBitboards[13];
    int32_t castlingRights[3];
    bool hasCastled[2];
    int32_t enPassantSquare;
    int32_t sideToMove;
    int32_t squarePieces[64];
    Bitboard colorOccupancy[3];
    int32_t pieceCounts[13];
    int32_t colorPieceCounts[3];
    int32_t materialSum[3];
    int32_t endgamePstSum[3];
    int32_t openingPstSum[3];
    uint64_t keyHistory[KEY_HISTORY_SIZE];
    int32_t moveCounter;
    int32_t halfMoveClock;
    int32_t gamePhase;
    int32_t kingSquare[3];
    // moveCounter when the position was set: the repetition look-back never reaches before it,
    // so keyHistory entries of an earlier game or of a wrapped-around index are never compared.
    int32_t startMoveCounter;
};

// keyHistory is a ring of 1024 keys indexed by the low bits of moveCounter: a game of any
// length stays inside the array, and the look-back (at most 100 plies) never reaches an
// overwritten entry while the line from the game position stays below 900 plies.
inline int32_t keyHistoryIndex(int32_t counter) {
    return static_cast<int32_t>(static_cast<uint32_t>(counter) &
                                static_cast<uint32_t>(KEY_HISTORY_SIZE - 1));
}
