// The position record: construction, copies, the key from scratch and FEN reading.
#include "board/Board.h"

#include <cstring>
#include <string>

#include "core/Squares.h"
#include "core/StringUtil.h"

namespace {

// Clocks from a FEN are clamped so that a game of any realistic length can count on from them
// without overflowing a 32-bit counter; the values stay exact for every FEN a game produces.
constexpr int64_t MAX_FEN_COUNTER = 1000000000;

int32_t clampCounter(int64_t value) {
    if (value < 0) return 0;
    if (value > MAX_FEN_COUNTER) return static_cast<int32_t>(MAX_FEN_COUNTER);
    return static_cast<int32_t>(value);
}

// The text up to the first blank (all of it when there is none).
std::string firstField(const std::string& text) {
    const std::string::size_type blank = text.find(' ');
    return blank == std::string::npos ? text : text.substr(0, blank);
}

int32_t pieceOfLetter(char letter) {
    for (int32_t piece = 0; piece < 12; ++piece)
        if (pieceLetters[piece] == letter) return piece;
    return EMPTY;
}

const char* colorName(Color color) { return color == WHITE ? "white" : "black"; }

void fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

void resetRecord(Board& board) {
    board.key = 0;
    board.moveCounter = 0;
    board.halfMoveClock = 0;
    board.gamePhase = 0;
    for (int32_t piece = 0; piece < 13; ++piece) {
        board.pieceBitboards[piece] = 0;
        board.pieceCounts[piece] = 0;
    }
    for (int32_t square = 0; square < 64; ++square) board.squarePieces[square] = EMPTY;
    std::memset(board.keyHistory, 0, sizeof(board.keyHistory));
    for (int32_t color = 0; color < 3; ++color) {
        board.materialSum[color] = 0;
        board.endgamePstSum[color] = 0;
        board.openingPstSum[color] = 0;
        board.colorPieceCounts[color] = 0;
        board.colorOccupancy[color] = 0;
        board.castlingRights[color] = 0;
        board.kingSquare[color] = NO_SQUARE;
    }
    board.hasCastled[0] = false;
    board.hasCastled[1] = false;
    board.enPassantSquare = NO_SQUARE;
    board.sideToMove = WHITE;
    board.startMoveCounter = 0;
}

// Lays out the placement field rank 8 first, each rank from the a-file. Anything but eight
// ranks of exactly eight squares of piece letters and digits 1-8 is refused.
bool readPlacement(Board& board, const std::string& placement, std::string* reason) {
    int32_t rank = 7;
    int32_t file = 0;
    for (std::string::size_type i = 0; i <= placement.size(); ++i) {
        const bool rankEnds = i == placement.size() || placement[i] == '/';
        if (rankEnds) {
            if (file != 8) {
                fail(reason, "rank " + std::to_string(rank + 1) + " does not hold 8 squares");
                return false;
            }
            if (i == placement.size()) break;
            if (rank == 0) {
                fail(reason, "more than 8 ranks");
                return false;
            }
            --rank;
            file = 0;
            continue;
        }
        const char c = placement[i];
        if (c >= '1' && c <= '8') {
            file += StringUtil::charToInt(c);
        } else {
            const int32_t piece = pieceOfLetter(c);
            if (piece == EMPTY) {
                fail(reason, std::string("bad character '") + c + "' in piece placement");
                return false;
            }
            if (file < 8) board.placePiece(piece, rank * 8 + file);
            ++file;
        }
        if (file > 8) {
            fail(reason, "rank " + std::to_string(rank + 1) + " holds more than 8 squares");
            return false;
        }
    }
    if (rank != 0) {
        fail(reason, "fewer than 8 ranks");
        return false;
    }
    return true;
}

bool checkMaterial(const Board& board, std::string* reason) {
    for (Color color = WHITE; color <= BLACK; ++color) {
        const int32_t kings = board.pieceCounts[pieceOfColorAndType[color][KING]];
        if (kings == 0) {
            fail(reason, std::string("no ") + colorName(color) + " king");
            return false;
        }
        if (kings > 1) {
            fail(reason, std::string("more than one ") + colorName(color) + " king");
            return false;
        }
        if (board.colorPieceCounts[color] > 16) {
            fail(reason, std::string("more than 16 ") + colorName(color) + " pieces");
            return false;
        }
        if (board.pieceCounts[pieceOfColorAndType[color][PAWN]] > 8) {
            fail(reason, std::string("more than 8 ") + colorName(color) + " pawns");
            return false;
        }
    }
    const Bitboard pawns = board.pieceBitboards[WHITE_PAWN] | board.pieceBitboards[BLACK_PAWN];
    if (pawns & (rankMasks[0] | rankMasks[7])) {
        fail(reason, "pawn on rank 1 or 8");
        return false;
    }
    return true;
}

// A right survives only with the king and that rook on their home squares, so that castling
// never moves a rook that is not there.
void dropImpossibleRights(Board& board) {
    const int32_t homeRank[2] = {0, 56};
    for (Color color = WHITE; color <= BLACK; ++color) {
        const Square base = homeRank[color];
        const Piece rook = pieceOfColorAndType[color][ROOK];
        if (board.squarePieces[base + 4] != pieceOfColorAndType[color][KING]) {
            board.castlingRights[color] = 0;
            continue;
        }
        if (board.squarePieces[base + 7] != rook) board.castlingRights[color] &= ~KING_SIDE;
        if (board.squarePieces[base] != rook) board.castlingRights[color] &= ~QUEEN_SIDE;
    }
}

int32_t readCastling(const std::string& field, const char* both, const char* kingSide,
                     const char* queenSide) {
    if (StringUtil::contains(field, both)) return BOTH_SIDES;
    if (StringUtil::contains(field, kingSide)) return KING_SIDE;
    if (StringUtil::contains(field, queenSide)) return QUEEN_SIDE;
    return NO_CASTLING;
}

// The target square becomes the square of the pawn that has just advanced; a target that is
// not empty behind such a pawn, with the square it came from empty too, is dropped.
Square readEnPassant(const Board& board, const std::string& field) {
    if (field.size() != 2) return NO_SQUARE;
    const char fileLetter = field[0];
    const char rankDigit = field[1];
    if (fileLetter < 'a' || fileLetter > 'h' || rankDigit < '1' || rankDigit > '8')
        return NO_SQUARE;
    const Square target = (fileLetter - 'a') + 8 * (rankDigit - '1');
    const bool whiteToMove = board.sideToMove == WHITE;
    if (squareRank[target] != (whiteToMove ? 5 : 2)) return NO_SQUARE;
    const Square pawnSquare = whiteToMove ? target - 8 : target + 8;
    const Square origin = whiteToMove ? target + 8 : target - 8;
    const Piece pawn = whiteToMove ? BLACK_PAWN : WHITE_PAWN;
    if (board.squarePieces[pawnSquare] != pawn) return NO_SQUARE;
    if (board.squarePieces[target] != EMPTY || board.squarePieces[origin] != EMPTY)
        return NO_SQUARE;
    return pawnSquare;
}

// Fills `board` from scratch; false (with the board in no defined state) when refused.
bool readFen(Board& board, const std::string& fen, std::string* reason) {
    resetRecord(board);
    if (!readPlacement(board, firstField(fen), reason)) return false;
    if (!checkMaterial(board, reason)) return false;

    const std::string rest = StringUtil::textAfter(fen, " ");
    const std::string side = firstField(rest);
    if (side.empty()) {
        fail(reason, "missing side to move");
        return false;
    }
    if (side != "w" && side != "b") {
        fail(reason, "side to move must be w or b");
        return false;
    }
    board.sideToMove = side == "w" ? WHITE : BLACK;
    const Color waiting = board.sideToMove ^ 1;
    if (board.isSquareAttacked(waiting, board.kingSquare[waiting])) {
        fail(reason, std::string("the side not to move (") + colorName(waiting) + ") is in check");
        return false;
    }

    std::string r = StringUtil::textAfter(rest, " ");
    const std::string castling = firstField(r);
    board.castlingRights[WHITE] = readCastling(castling, "KQ", "K", "Q");
    board.castlingRights[BLACK] = readCastling(castling, "kq", "k", "q");
    dropImpossibleRights(board);

    r = StringUtil::textAfter(r, " ");
    board.enPassantSquare = readEnPassant(board, firstField(r));

    r = StringUtil::textAfter(r, " ");
    board.halfMoveClock = clampCounter(StringUtil::toLong(firstField(r)));
    r = StringUtil::textAfter(r, " ");
    board.moveCounter = clampCounter(StringUtil::toLong(r));
    board.startMoveCounter = board.moveCounter;

    board.key = board.computeHashKey();
    board.keyHistory[keyHistoryIndex(board.moveCounter)] = board.key;
    const int32_t phase = board.computeGamePhase();
    board.gamePhase = phase < 0 ? 0 : (phase > 32 ? 32 : phase);
    return true;
}

}  // namespace

Board::Board() {
    // The start position is known to be sound, so it is read in place (setFromFen would build
    // a scratch Board, which would construct another Board, and so on).
    readFen(*this, startPositionFen, nullptr);
}

Board::Board(const Board& other) = default;

Board& Board::operator=(const Board& other) = default;

uint64_t Board::computeHashKey() const {
    uint64_t result = 0;
    for (Square square = 0; square < 64; ++square)
        if (squarePieces[square] != EMPTY) result ^= zobristPieceKeys[squarePieces[square]][square];
    result ^= zobristCastlingKeys[getCastlingKeyIndex()];
    if (enPassantSquare != NO_SQUARE) result ^= zobristEnPassantKeys[squareFile[enPassantSquare]];
    result ^= zobristSideKeys[sideToMove];
    return result;
}

int32_t Board::computeGamePhase() const {
    const int32_t minors = pieceCounts[WHITE_KNIGHT] + pieceCounts[WHITE_BISHOP] +
                           pieceCounts[BLACK_KNIGHT] + pieceCounts[BLACK_BISHOP];
    const int32_t rooks = pieceCounts[WHITE_ROOK] + pieceCounts[BLACK_ROOK];
    const int32_t queens = pieceCounts[WHITE_QUEEN] + pieceCounts[BLACK_QUEEN];
    return 48 - 2 * minors - 4 * rooks - 8 * queens;
}

bool Board::setFromFen(const std::string& fen, std::string* reason) {
    // Parsed into a scratch copy, so that a refused text leaves this position as it was.
    Board scratch(*this);
    if (!readFen(scratch, fen, reason)) return false;
    *this = scratch;
    return true;
}

void Board::setStartPosition() { setFromFen(startPositionFen); }
