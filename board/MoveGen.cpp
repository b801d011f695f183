// Pseudo-legal move generation: per-piece generators over a target set, castling, the compound
// generators, check evasions, quiet moves and the test of a stored move; and the legal list
// filtered from them. Every generator walks pieces and destinations from the lowest square up,
// so lists come out in a fixed order.
#include <cassert>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Squares.h"

namespace {

// A promotion expands into four moves, queen first. They differ only in the promoted piece, which
// is why playMoveText must compare that field too.
inline void addPromotions(MoveList& list, Square from, Square to, Color side, MoveType type) {
    list.add(from, to, pieceOfColorAndType[side][QUEEN], type);
    list.add(from, to, pieceOfColorAndType[side][KNIGHT], type);
    list.add(from, to, pieceOfColorAndType[side][ROOK], type);
    list.add(from, to, pieceOfColorAndType[side][BISHOP], type);
}

inline void addDestinations(MoveList& list, Square from, Bitboard destinations) {
    while (destinations) {
        const Square to = popLowestSquare(destinations);
        list.add(from, to, EMPTY, TYPE_UNSCORED);
    }
}

// The single push when its square is empty, the double push only over an empty square too.
inline Bitboard pushTargets(Square square, Color color, Bitboard occupied) {
    // pawnPushes is masked by single squares, so on its own it would let a pawn jump over a
    // blocker. For a white pawn on 12 with square 20 occupied, 28 is marked blocked as well. The
    // rank test limits this to pawns on their starting rank, which also keeps the index two ranks
    // ahead on the board.
    Bitboard blocked = occupied;
    if (color == WHITE) {
        if (squareRank[square] == 1 && (occupied & squareBit[square + 8]))
            blocked |= squareBit[square + 16];
    } else {
        if (squareRank[square] == 6 && (occupied & squareBit[square - 8]))
            blocked |= squareBit[square - 16];
    }
    return pawnPushes[color][square] & ~blocked;
}

// Pawn captures onto `targets`, and always the en-passant capture.
inline void pawnCaptures(const Board& b, MoveList& list, Color side, Bitboard targets) {
    // The en-passant landing square is empty and so missing from an enemy-occupied target set. It
    // lies one rank behind the advanced pawn: a black pawn on 35 adds 43 for White, a white pawn
    // on 28 adds 20 for Black.
    Bitboard reachable = targets;
    if (b.enPassantSquare != NO_SQUARE)
        reachable |= squareBit[side == WHITE ? b.enPassantSquare + 8 : b.enPassantSquare - 8];
    const Bitboard last = seventhRankMask(side);
    Bitboard pawns = b.pieceBitboards[pieceOfColorAndType[side][PAWN]];
    while (pawns) {
        const Square from = popLowestSquare(pawns);
        Bitboard destinations = pawnAttacks[side][from] & reachable;
        if (squareBit[from] & last) {
            while (destinations)
                addPromotions(list, from, popLowestSquare(destinations), side,
                              TYPE_PROMOTION_CAPTURE);
        } else {
            addDestinations(list, from, destinations);
        }
    }
}

inline void pawnPushMoves(const Board& b, MoveList& list, Color side, Bitboard targets) {
    const Bitboard occupied = b.colorOccupancy[0] | b.colorOccupancy[1];
    const Bitboard last = seventhRankMask(side);
    Bitboard pawns = b.pieceBitboards[pieceOfColorAndType[side][PAWN]];
    while (pawns) {
        const Square from = popLowestSquare(pawns);
        // Blocking is worked out on the full occupancy before the targets are applied. With 28 as
        // the only target, a white pawn on 12 still gets its double step although 20 is not a
        // target, provided both squares are empty.
        Bitboard destinations = pushTargets(from, side, occupied) & targets;
        if (squareBit[from] & last) {
            while (destinations)
                addPromotions(list, from, popLowestSquare(destinations), side, TYPE_PROMOTION);
        } else {
            while (destinations) list.add(from, popLowestSquare(destinations), EMPTY, TYPE_QUIET);
        }
    }
}

inline void knightMoves(const Board& b, MoveList& list, Color side, Bitboard targets) {
    Bitboard pieces = b.pieceBitboards[pieceOfColorAndType[side][KNIGHT]];
    while (pieces) {
        const Square from = popLowestSquare(pieces);
        addDestinations(list, from, knightAttacks[from] & targets);
    }
}

inline Bitboard queenAttacks(Square from, Bitboard occupied) {
    return bishopAttacks(from, occupied) | rookAttacks(from, occupied);
}

// The moves of every slider of one kind, whose attacks `attacks` gives.
template <Bitboard (*attacks)(Square, Bitboard)>
inline void sliderMoves(const Board& b, MoveList& list, Piece slider, Bitboard targets) {
    // The attacks run up to and including the first blocker of either colour, so the target set
    // must leave out the side's own pieces. Callers pass enemy pieces, empty squares or both.
    const Bitboard occupied = b.colorOccupancy[0] | b.colorOccupancy[1];
    Bitboard pieces = b.pieceBitboards[slider];
    while (pieces) {
        const Square from = popLowestSquare(pieces);
        addDestinations(list, from, attacks(from, occupied) & targets);
    }
}

inline void bishopMoves(const Board& b, MoveList& list, Color side, Bitboard targets) {
    sliderMoves<bishopAttacks>(b, list, pieceOfColorAndType[side][BISHOP], targets);
}

inline void rookMoves(const Board& b, MoveList& list, Color side, Bitboard targets) {
    sliderMoves<rookAttacks>(b, list, pieceOfColorAndType[side][ROOK], targets);
}

inline void queenMoves(const Board& b, MoveList& list, Color side, Bitboard targets) {
    sliderMoves<queenAttacks>(b, list, pieceOfColorAndType[side][QUEEN], targets);
}

// Knights, bishops, rooks and queens, in that order, onto the targets.
inline void pieceMoves(const Board& b, MoveList& list, Color side, Bitboard targets) {
    knightMoves(b, list, side, targets);
    bishopMoves(b, list, side, targets);
    rookMoves(b, list, side, targets);
    queenMoves(b, list, side, targets);
}

inline void kingMoves(const Board& b, MoveList& list, Color side, Bitboard targets) {
    const Square from = b.kingSquare[side];
    // A board without a king is tolerated, and NO_SQUARE must not index kingAttacks.
    if (from == NO_SQUARE) return;
    addDestinations(list, from, kingAttacks[from] & targets);
}

// Castling is listed as the king's move alone, such as 4 to 6; makeMove recognises that step and
// brings the rook along.
inline void castlingMoves(const Board& b, MoveList& list, Color side) {
    if (b.mayCastle(side, KING_SIDE)) {
        if (side == WHITE)
            list.add(4, 6, EMPTY, TYPE_CASTLE);
        else
            list.add(60, 62, EMPTY, TYPE_CASTLE);
    }
    if (b.mayCastle(side, QUEEN_SIDE)) {
        if (side == WHITE)
            list.add(4, 2, EMPTY, TYPE_CASTLE);
        else
            list.add(60, 58, EMPTY, TYPE_CASTLE);
    }
}

}  // namespace

Bitboard Board::getPawnPushTargets(Square square) const {
    // An empty square has no colour to push for; answering nothing keeps pawnPushes in range.
    const Color color = colorOfPiece[squarePieces[square]];
    if (color == NO_COLOR) return 0;
    return pushTargets(square, color, colorOccupancy[0] | colorOccupancy[1]);
}

// Appends captures, including those that promote. Promotions by a push come from addQuietMoves
// instead, and the two generators together yield the same moves as addAllMoves without overlap.
void Board::addCaptureMoves(MoveIterator& it, Color side) const {
    assert(side == sideToMove);
    MoveList& list = *it.list;
    const Bitboard opp = colorOccupancy[side ^ 1];
    pawnCaptures(*this, list, side, opp);
    knightMoves(*this, list, side, opp);
    bishopMoves(*this, list, side, opp);
    rookMoves(*this, list, side, opp);
    queenMoves(*this, list, side, opp);
    kingMoves(*this, list, side, opp);
}

void Board::addAllMoves(MoveIterator& it, Color side) const {
    assert(side == sideToMove);
    MoveList& list = *it.list;
    const Bitboard opp = colorOccupancy[side ^ 1];
    const Bitboard empty = ~(colorOccupancy[0] | colorOccupancy[1]);
    const Bitboard notOwn = opp | empty;
    pawnCaptures(*this, list, side, opp);
    pawnPushMoves(*this, list, side, empty);
    pieceMoves(*this, list, side, notOwn);
    kingMoves(*this, list, side, notOwn);
    castlingMoves(*this, list, side);
}

// Narrows the moves to those that might answer a check: capturing a checker, stepping onto its
// line or moving the king. The result is still pseudo-legal, because pins, double checks and
// attacked king squares are not examined; addLegalMoves filters them. Castling is left out, as it
// is not allowed out of check.
void Board::addEvasionMoves(MoveIterator& it, Color side) const {
    assert(side == sideToMove);
    MoveList& list = *it.list;
    const Square king = kingSquare[side];
    if (king == NO_SQUARE) return;
    const Color other = side ^ 1;
    // Pieces are numbered six to a colour, so this offset turns a piece type into the opponent's
    // piece. Enemy pawns giving check are found by looking from the king with the side's own pawn
    // attacks, which point at the squares such pawns must stand on.
    const int32_t o = other * 6;
    const Bitboard occupied = colorOccupancy[0] | colorOccupancy[1];
    const Bitboard opp = colorOccupancy[other];
    const Bitboard empty = ~occupied;
    const Bitboard notOwn = opp | empty;

    // The checkers, and for a slider its whole line through the king up to the first blocker
    // each way: the squares beyond the king cannot answer the check and fail the caller's test.
    Bitboard targets = (knightAttacks[king] & pieceBitboards[o + KNIGHT]) |
                       (pawnAttacks[side][king] & pieceBitboards[o + PAWN]);
    const Bitboard diagonalSliders = pieceBitboards[o + BISHOP] | pieceBitboards[o + QUEEN];
    const Bitboard straightSliders = pieceBitboards[o + ROOK] | pieceBitboards[o + QUEEN];
    const Bitboard diagonal = bishopAttacks(king, occupied);
    const Bitboard straight = rookAttacks(king, occupied);
    // Each line is kept apart so that a checker adds only its own line. With the king on 4, a rook
    // on 60 and an empty file between, the file line holds 12, 20 and so on up to 60: every
    // blocking square and the rook itself.
    const Bitboard lines[4] = {diagonal & diagonalLineMasks[king],
                               diagonal & antiDiagonalLineMasks[king],
                               straight & fileLineMasks[king], straight & rankLineMasks[king]};
    if (lines[0] & diagonalSliders) targets |= lines[0];
    if (lines[1] & diagonalSliders) targets |= lines[1];
    if (lines[2] & straightSliders) targets |= lines[2];
    if (lines[3] & straightSliders) targets |= lines[3];

    // En passant is generated even when its landing square is not a target, which is needed when
    // the checker is the pawn that just advanced, since it is captured from a different square.
    pawnCaptures(*this, list, side, opp & targets);
    pawnPushMoves(*this, list, side, empty & targets);
    const Bitboard pieceTargets = notOwn & targets;
    pieceMoves(*this, list, side, pieceTargets);
    // The king is not held to the targets, because it escapes by leaving the line. Steps onto
    // attacked squares are included here as well.
    addDestinations(list, king, kingAttacks[king] & notOwn);
}

void Board::addQuietMoves(MoveIterator& it, Color side) const {
    assert(side == sideToMove);
    MoveList& list = *it.list;
    const Bitboard empty = ~(colorOccupancy[0] | colorOccupancy[1]);
    pawnPushMoves(*this, list, side, empty);
    pieceMoves(*this, list, side, empty);
    kingMoves(*this, list, side, empty);
    castlingMoves(*this, list, side);
}

// Generates pseudo-legal moves and tries each on this very board, which is why the method is not
// const. Every trial is unmade before the next, so the position ends as it began.
void Board::addLegalMoves(MoveIterator& it) {
    const Color side = sideToMove;
    MoveList& list = *it.list;
    // Moves already in the list are neither tested nor moved.
    const uint64_t first = list.size;
    if (isInCheck())
        addEvasionMoves(it, side);
    else
        addAllMoves(it, side);
    // Compacts in place: `kept` cannot overtake `i`, so no untested move is overwritten. If the
    // second of three moves is illegal, the third lands in the second slot and the size becomes
    // two.
    uint64_t kept = first;
    for (uint64_t i = first; i < list.size; ++i) {
        const Move move = list.moves[i];
        UndoRecord undo;
        makeMove(move, undo);
        // The side is the mover noted at the start, as makeMove has already switched sideToMove;
        // its king square is up to date even if the king moved.
        const bool legal = !isSquareAttacked(side, kingSquare[side]);
        unmakeMove(undo);
        if (legal) list.moves[kept++] = move;
    }
    list.size = kept;
}

// Answers for a single move what the generators would produce, without building a list. It reads
// from, to and promotion but not the type, and leaves open whether the king ends up attacked.
bool Board::isPseudoLegal(const Move& move) const {
    const Square from = move.from;
    const Square to = move.to;
    // Stored moves come from other positions (or from cleared table entries), so every field is
    // range-checked before it indexes anything.
    if (static_cast<uint32_t>(from) >= 64 || static_cast<uint32_t>(to) >= 64) return false;
    // The unsigned cast turns a negative value into a huge one, so one comparison rejects both
    // ends. EMPTY itself passes, as it marks a move without promotion.
    if (static_cast<uint32_t>(move.promotion) > static_cast<uint32_t>(EMPTY)) return false;
    const Piece piece = squarePieces[from];
    if (piece == EMPTY) return false;
    const Color color = colorOfPiece[piece];
    const Piece target = squarePieces[to];
    if (target != EMPTY && colorOfPiece[target] == color) return false;
    if (color != sideToMove) return false;

    const PieceType type = typeOfPiece[piece];
    // A pawn reaching its last rank must name a piece of its own side to become; nothing else
    // may carry a promotion.
    if (type == PAWN && squareRank[to] == (color == WHITE ? 7 : 0)) {
        const int32_t promoted = move.promotion;
        if (promoted == EMPTY || colorOfPiece[promoted] != color) return false;
        const PieceType promotedType = typeOfPiece[promoted];
        if (promotedType == PAWN || promotedType == KING) return false;
    } else if (move.promotion != EMPTY) {
        return false;
    }

    // A two-square king step is not in kingAttacks, so castling must be decided before the switch.
    if (piece == WHITE_KING && from == 4 && (to == 6 || to == 2))
        return mayCastle(sideToMove, to == 6 ? KING_SIDE : QUEEN_SIDE);
    if (piece == BLACK_KING && from == 60 && (to == 62 || to == 58))
        return mayCastle(sideToMove, to == 62 ? KING_SIDE : QUEEN_SIDE);

    const Bitboard occupied = colorOccupancy[0] | colorOccupancy[1];
    const Bitboard toBit = squareBit[to];
    switch (type) {
        case PAWN: {
            // All occupied squares will do, since a destination holding an own piece was refused
            // above. En passant adds its empty landing square.
            Bitboard capturable = occupied;
            if (enPassantSquare != NO_SQUARE)
                capturable |=
                    squareBit[sideToMove == WHITE ? enPassantSquare + 8 : enPassantSquare - 8];
            if (pawnAttacks[sideToMove][from] & capturable & toBit) return true;
            // Pushes are tested after captures. An occupied square ahead is no push target, so a
            // pawn cannot capture straight forward.
            return (getPawnPushTargets(from) & toBit) != 0;
        }
        case KNIGHT:
            return (knightAttacks[from] & toBit) != 0;
        case BISHOP:
            return (bishopAttacks(from, occupied) & toBit) != 0;
        case ROOK:
            return (rookAttacks(from, occupied) & toBit) != 0;
        case QUEEN:
            return ((bishopAttacks(from, occupied) | rookAttacks(from, occupied)) & toBit) != 0;
        // Only the king is left, with empty squares refused earlier.
        default:
            return (kingAttacks[from] & toBit) != 0;
    }
}
