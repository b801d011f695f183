// Piece placement, making and unmaking moves and null moves, and reading coordinate move lists.
// Placement lives here with make/unmake so that the compiler can inline it into them.
#include <cassert>
#include <string>

#include "board/Board.h"
#include "board/PlacementTables.h"
#include "core/Squares.h"
#include "core/StringUtil.h"

namespace {

// Adds the piece to the square array, bitboards, counts, material and piece-square sums together.
// The key is left to the caller. The square must be empty, because whatever stood there would keep
// its bit, count and sums.
inline void put(Board& b, Piece piece, Square square) {
    const Color color = piece >= BLACK_PAWN ? BLACK : WHITE;
    const Bitboard bit = squareBit[square];
    b.squarePieces[square] = piece;
    b.pieceBitboards[piece] |= bit;
    b.colorOccupancy[color] |= bit;
    ++b.pieceCounts[piece];
    ++b.colorPieceCounts[color];
    b.materialSum[color] += pieceValues[piece];
    b.endgamePstSum[color] += placementEndgameValues[piece][square];
    b.openingPstSum[color] += placementOpeningValues[piece][square];
    if (piece == WHITE_KING || piece == BLACK_KING) b.kingSquare[color] = square;
}

// Reverses put, and also leaves the key alone. XOR clears the bits only if the piece really stands
// there; taking an absent piece would set them instead.
inline void take(Board& b, Piece piece, Square square) {
    const Color color = piece >= BLACK_PAWN ? BLACK : WHITE;
    const Bitboard bit = squareBit[square];
    b.squarePieces[square] = EMPTY;
    b.pieceBitboards[piece] ^= bit;
    b.colorOccupancy[color] ^= bit;
    --b.pieceCounts[piece];
    --b.colorPieceCounts[color];
    b.materialSum[color] -= pieceValues[piece];
    b.endgamePstSum[color] -= placementEndgameValues[piece][square];
    b.openingPstSum[color] -= placementOpeningValues[piece][square];
    if (piece == WHITE_KING || piece == BLACK_KING) b.kingSquare[color] = NO_SQUARE;
}

// The same piece from one square to an empty one: counts and material stay, so only the
// bitboards, the square array and the piece-square sums change.
inline void shift(Board& b, Piece piece, Square from, Square to) {
    const Color color = piece >= BLACK_PAWN ? BLACK : WHITE;
    // XOR with both bits clears the origin and sets the destination in one step, provided the
    // first is occupied and the second empty. A captured piece must therefore be taken off
    // beforehand.
    const Bitboard bits = squareBit[from] | squareBit[to];
    b.squarePieces[from] = EMPTY;
    b.squarePieces[to] = piece;
    b.pieceBitboards[piece] ^= bits;
    b.colorOccupancy[color] ^= bits;
    b.endgamePstSum[color] +=
        placementEndgameValues[piece][to] - placementEndgameValues[piece][from];
    b.openingPstSum[color] +=
        placementOpeningValues[piece][to] - placementOpeningValues[piece][from];
    if (piece == WHITE_KING || piece == BLACK_KING) b.kingSquare[color] = to;
}

// The rook's part of a castling move, key included.
inline void shiftRook(Board& b, Piece rook, Square from, Square to) {
    shift(b, rook, from, to);
    b.key ^= zobristPieceKeys[rook][from] ^ zobristPieceKeys[rook][to];
}

// What a move or a null move may change and the undo record restores as it was.
inline void saveState(const Board& b, UndoRecord& undo) {
    // Cleared on each save because makeMove sets a flag only when it castles, while unmakeMove
    // tests them after any move. A reused record would otherwise send a rook back wrongly.
    undo.castledWhiteKingSide = false;
    undo.castledWhiteQueenSide = false;
    undo.castledBlackKingSide = false;
    undo.castledBlackQueenSide = false;
    undo.key = b.key;
    undo.whiteCastlingRights = b.castlingRights[WHITE];
    undo.blackCastlingRights = b.castlingRights[BLACK];
    undo.enPassantSquare = b.enPassantSquare;
    undo.halfMoveClock = b.halfMoveClock;
    undo.gamePhase = b.gamePhase;
}

// Keeps the phase within 0 to 32. Clamping loses information, which is why the old phase is saved:
// 30 plus a weight of 4 gives 32, and subtracting 4 again would give 28.
inline int32_t clampPhase(int32_t phase) { return phase < 0 ? 0 : (phase > 32 ? 32 : phase); }

// The promoted Piece named by a promotion letter, read case-insensitively since some
// interfaces send "a7a8Q"; -1 for any other character.
int32_t promotionOfLetter(char letter, Color side) {
    switch (letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter) {
        case 'q':
            return pieceOfColorAndType[side][QUEEN];
        case 'r':
            return pieceOfColorAndType[side][ROOK];
        case 'b':
            return pieceOfColorAndType[side][BISHOP];
        case 'n':
            return pieceOfColorAndType[side][KNIGHT];
        default:
            return -1;
    }
}

// The text must hold two characters from `at` on, which playMoveText ensures by its length test.
bool readSquare(const std::string& text, std::string::size_type at, Square& square) {
    const char file = text[at];
    const char rank = text[at + 1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
    // Squares count along the ranks from a1 = 0, so "e4" gives 4 + 8 * 3 = 28.
    square = (file - 'a') + 8 * (rank - '1');
    return true;
}

}  // namespace

void Board::placePiece(Piece piece, Square square) { put(*this, piece, square); }

void Board::removePiece(Piece piece, Square square) { take(*this, piece, square); }

// Saves the old state, clears a captured piece, moves or promotes, then updates rights, en
// passant, clocks, phase and side, with the key following by XOR. It does not test whether the
// mover's king is left attacked; addLegalMoves does. Records must be unmade in reverse order of
// making.
void Board::makeMove(const Move& move, UndoRecord& undo) {
    const Color side = sideToMove;
    const Color opp = side ^ 1;
    const Square from = move.from;
    const Square to = move.to;
    const Piece moved = squarePieces[from];
    const Piece captured = squarePieces[to];
    // Callers pass pseudo-legal moves of the side to move; anything else would corrupt the
    // record (a move from an empty square, or a piece of the other side).
    assert(moved != EMPTY && colorOfPiece[moved] == side);
    const bool enPassant = isEnPassantCapture(move);

    saveState(*this, undo);
    undo.movedPiece = moved;
    undo.from = from;
    undo.to = to;

    // The captured piece goes first: shift and put need an empty destination, and a later take
    // would wipe the arriving piece from squarePieces. An en-passant capture takes the else branch
    // and has its record corrected further down.
    if (captured != EMPTY) {
        take(*this, captured, to);
        key ^= zobristPieceKeys[captured][to];
        undo.isCapture = true;
        undo.capturedPiece = captured;
        undo.capturedSquare = to;
    } else {
        undo.isCapture = false;
        undo.capturedPiece = EMPTY;
        undo.capturedSquare = NO_SQUARE;
    }

    // A promotion changes counts and material, so shift does not fit. The record keeps the pawn as
    // movedPiece for unmakeMove to put back.
    if (move.promotion != EMPTY) {
        take(*this, moved, from);
        put(*this, move.promotion, to);
        key ^= zobristPieceKeys[moved][from] ^ zobristPieceKeys[move.promotion][to];
        undo.isPromotion = true;
    } else {
        shift(*this, moved, from, to);
        key ^= zobristPieceKeys[moved][from] ^ zobristPieceKeys[moved][to];
        undo.isPromotion = false;
    }

    // All rights enter the key through one index, so comparing it before and after allows a single
    // key swap however many rights the move removes.
    const int32_t rightsBefore = getCastlingKeyIndex();
    bool castled = false;
    // Both sides castle and lose rights alike, from their own home rank.
    const Square home = side == WHITE ? 0 : 56;
    if (castlingRights[side] != 0 && !hasCastled[side]) {
        if (moved == pieceOfColorAndType[side][KING]) {
            // The king has already moved; only the rook remains. White's king going 4 to 6 brings
            // the rook from 7 to 5, and 4 to 2 brings it from 0 to 3. Black's squares are these
            // plus 56.
            if (from == home + 4 && (to == home + 6 || to == home + 2)) {
                const bool kingSide = to == home + 6;
                shiftRook(*this, pieceOfColorAndType[side][ROOK], kingSide ? home + 7 : home,
                          kingSide ? home + 5 : home + 3);
                if (side == WHITE)
                    (kingSide ? undo.castledWhiteKingSide : undo.castledWhiteQueenSide) = true;
                else
                    (kingSide ? undo.castledBlackKingSide : undo.castledBlackQueenSide) = true;
                hasCastled[side] = true;
                castled = true;
            }
            castlingRights[side] = 0;
        } else if (moved == pieceOfColorAndType[side][ROOK]) {
            if (from == home)
                castlingRights[side] &= ~QUEEN_SIDE;
            else if (from == home + 7)
                castlingRights[side] &= ~KING_SIDE;
        }
    }
    // A rook captured in its corner takes its castling right with it. A rook capturing from 0 to
    // 56 can thus cost both sides a right in one move.
    if (castlingRights[opp] != 0 && !hasCastled[opp] &&
        captured == pieceOfColorAndType[opp][ROOK]) {
        const Square enemyHome = home ^ 56;
        if (to == enemyHome)
            castlingRights[opp] &= ~QUEEN_SIDE;
        else if (to == enemyHome + 7)
            castlingRights[opp] &= ~KING_SIDE;
    }
    const int32_t rightsAfter = getCastlingKeyIndex();
    if (rightsAfter != rightsBefore)
        key ^= zobristCastlingKeys[rightsBefore] ^ zobristCastlingKeys[rightsAfter];

    const Square oldEnPassant = enPassantSquare;
    if (oldEnPassant != NO_SQUARE) key ^= zobristEnPassantKeys[squareFile[oldEnPassant]];

    if (typeOfPiece[moved] == PAWN) {
        // enPassantSquare holds the square of the pawn that advanced, not the one it skipped. A
        // white pawn going 36 to 43 captures the black pawn on 35, so capturedSquare differs from
        // `to`.
        if (enPassant) {
            const Piece pawn = squarePieces[oldEnPassant];
            take(*this, pawn, oldEnPassant);
            key ^= zobristPieceKeys[pawn][oldEnPassant];
            undo.isCapture = true;
            undo.capturedPiece = pawn;
            undo.capturedSquare = oldEnPassant;
        }
        // Among pawn moves only the double step gives 16: 12 ^ 28 = 16, while the single step
        // gives 12 ^ 20 = 24. The square is recorded whether or not an enemy pawn can capture
        // there.
        if ((to ^ from) == 16) {
            enPassantSquare = to;
            key ^= zobristEnPassantKeys[squareFile[to]];
        } else {
            enPassantSquare = NO_SQUARE;
        }
        halfMoveClock = 0;
    } else {
        enPassantSquare = NO_SQUARE;
        halfMoveClock = (captured != EMPTY || castled) ? 0 : halfMoveClock + 1;
    }

    // Reads the record, not `captured`, so that a pawn taken en passant counts too.
    if (undo.capturedPiece != EMPTY)
        gamePhase = clampPhase(gamePhase + phaseWeights[typeOfPiece[undo.capturedPiece]]);
    if (move.promotion != EMPTY)
        gamePhase = clampPhase(gamePhase - phaseWeights[typeOfPiece[move.promotion]]);

    ++moveCounter;
    // XOR with both side keys replaces the mover's key with the opponent's.
    key ^= zobristSideKeys[side] ^ zobristSideKeys[opp];
    sideToMove = opp;
    // Stored last, when the key is complete. Unmaking only lowers moveCounter, and the next move
    // made from there overwrites the slot.
    keyHistory[keyHistoryIndex(moveCounter)] = key;
}

void Board::unmakeMove(const UndoRecord& undo) {
    if (undo.isPromotion) {
        take(*this, squarePieces[undo.to], undo.to);
        put(*this, undo.movedPiece, undo.from);
    } else {
        shift(*this, undo.movedPiece, undo.to, undo.from);
    }
    halfMoveClock = undo.halfMoveClock;
    gamePhase = undo.gamePhase;
    // Must follow the moving piece's return: an ordinary capture uses the same square, and shift
    // or take would empty it again.
    if (undo.isCapture) put(*this, undo.capturedPiece, undo.capturedSquare);

    // The king is already back, so the rook follows. makeMove castles only while hasCastled is
    // false, so false is the value to restore.
    if (undo.castledWhiteKingSide) {
        shift(*this, WHITE_ROOK, 5, 7);
        hasCastled[WHITE] = false;
    } else if (undo.castledWhiteQueenSide) {
        shift(*this, WHITE_ROOK, 3, 0);
        hasCastled[WHITE] = false;
    } else if (undo.castledBlackKingSide) {
        shift(*this, BLACK_ROOK, 61, 63);
        hasCastled[BLACK] = false;
    } else if (undo.castledBlackQueenSide) {
        shift(*this, BLACK_ROOK, 59, 56);
        hasCastled[BLACK] = false;
    }

    sideToMove ^= 1;
    --moveCounter;
    castlingRights[WHITE] = undo.whiteCastlingRights;
    castlingRights[BLACK] = undo.blackCastlingRights;
    // The saved key replaces the current one whole, so the piece moves above need no key updates.
    key = undo.key;
    enPassantSquare = undo.enPassantSquare;
}

// Only saveState's fields are filled here; movedPiece, from, to and the capture fields are not.
// The record therefore belongs to unmakeNullMove and must not be given to unmakeMove.
void Board::makeNullMove(UndoRecord& undo) {
    saveState(*this, undo);

    ++halfMoveClock;
    if (enPassantSquare != NO_SQUARE) {
        key ^= zobristEnPassantKeys[squareFile[enPassantSquare]];
        enPassantSquare = NO_SQUARE;
    }
    const Color side = sideToMove;
    key ^= zobristSideKeys[side] ^ zobristSideKeys[side ^ 1];
    sideToMove = side ^ 1;
    ++moveCounter;
    keyHistory[keyHistoryIndex(moveCounter)] = key;
}

void Board::unmakeNullMove(const UndoRecord& undo) {
    castlingRights[WHITE] = undo.whiteCastlingRights;
    castlingRights[BLACK] = undo.blackCastlingRights;
    enPassantSquare = undo.enPassantSquare;
    halfMoveClock = undo.halfMoveClock;
    gamePhase = undo.gamePhase;
    key = undo.key;
    --moveCounter;
    sideToMove ^= 1;
}

bool Board::playMoveText(const std::string& token) {
    if (token.size() != 4 && token.size() != 5) return false;
    Square from = NO_SQUARE;
    Square to = NO_SQUARE;
    if (!readSquare(token, 0, from) || !readSquare(token, 2, to)) return false;
    const Color side = sideToMove;
    // Without a letter this stays EMPTY, so a pawn's "a7a8" matches no generated move and is
    // refused rather than becoming a queen.
    int32_t promotion = EMPTY;
    if (token.size() == 5) {
        promotion = promotionOfLetter(token[4], side);
        if (promotion < 0) return false;
    }

    // Only a legal move is played, so text from the interface can never put the board outside
    // its invariants.
    MoveIterator iterator;
    addLegalMoves(iterator);
    const MoveList& list = *iterator.list;
    for (uint64_t i = 0; i < list.size; ++i) {
        const Move& move = list.moves[i];
        if (move.from != from || move.to != to || move.promotion != promotion) continue;
        UndoRecord undo;
        makeMove(move, undo);
        return true;
    }
    return false;
}

bool Board::playMoves(const std::string& moves, std::string* reason) {
    // The added blank is there to end the last token, since the loop handles a token only once it
    // finds a blank after it.
    std::string text = moves + " ";
    StringUtil::collapseSpaces(text);
    std::string::size_type start = 0;
    std::string::size_type blank = text.find(' ');
    while (blank != std::string::npos) {
        if (blank > start) {
            const std::string token = text.substr(start, blank - start);
            // Moves before the refused one stay played.
            if (!playMoveText(token)) {
                if (reason) *reason = "illegal move " + token;
                return false;
            }
        }
        start = blank + 1;
        blank = text.find(' ', start);
    }
    return true;
}

// Starts afresh, so earlier moves on this board do not matter. On failure the board stands after
// the last accepted move, not at the start position.
bool Board::setFromMoves(const std::string& moves, std::string* reason) {
    setStartPosition();
    return playMoves(moves, reason);
}
