/*
 * Board records are verified in two ways, by rebuilding the derived fields from the squares or by
 * comparing two records, and both answer with a text naming the first mismatch, empty when there
 * is none. Generated moves are copied out of their iterator, reduced to from, to and promotion,
 * and sorted, so that lists produced in different orders compare equal. Legality is decided by
 * playing each move on a private board and taking it back. The global tables must be filled first;
 * boardFromFen does that itself, otherwise call ensureTables.
 */
#pragma once
// Helpers shared by the board tests: table set-up, a from-scratch consistency check of a
// position, a field-by-field comparison and legal-move lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "support/EngineTables.h"

namespace board_test {

using ::boardFromFen;
using ::ensureTables;

// Rebuilds every derived field from squarePieces and reports the first disagreement ("" when
// the record is consistent).
inline std::string inconsistency(const Board& b) {
    Bitboard bitboards[13] = {};
    Bitboard occupancy[2] = {};
    int32_t counts[13] = {};
    int32_t colorCounts[2] = {};
    int32_t material[2] = {};
    int32_t opening[2] = {};
    int32_t endgame[2] = {};
    // A side without a king keeps NO_SQUARE, and the record must then hold NO_SQUARE too.
    int32_t kings[2] = {NO_SQUARE, NO_SQUARE};
    for (Square s = 0; s < 64; ++s) {
        const Piece p = b.squarePieces[s];
        // Must come before the lookups below, which use p as an array index.
        if (p < 0 || p > EMPTY) return "bad piece code on square " + std::to_string(s);
        if (p == EMPTY) continue;
        const Color c = colorOfPiece[p];
        // Black reads the tables from its own side: s ^ 56 flips the rank and keeps the file, so a
        // black piece on 52 (e7) uses entry 12 (e2).
        const Square seen = c == WHITE ? s : (s ^ 56);
        bitboards[p] |= squareBit[s];
        occupancy[c] |= squareBit[s];
        ++counts[p];
        ++colorCounts[c];
        material[c] += pieceValues[p];
        opening[c] += openingPieceSquareTable[typeOfPiece[p]][seen];
        endgame[c] += endgamePieceSquareTable[typeOfPiece[p]][seen];
        if (typeOfPiece[p] == KING) kings[c] = s;
    }
    // Empty squares were skipped above, so the rebuilt entry for EMPTY is zero and the record's
    // must be zero as well.
    for (Piece p = 0; p < 13; ++p) {
        if (bitboards[p] != b.pieceBitboards[p]) return "bitboard of piece " + std::to_string(p);
        if (counts[p] != b.pieceCounts[p]) return "count of piece " + std::to_string(p);
    }
    for (Color c = 0; c < 2; ++c) {
        if (occupancy[c] != b.colorOccupancy[c]) return "occupancy " + std::to_string(c);
        if (colorCounts[c] != b.colorPieceCounts[c]) return "colour count " + std::to_string(c);
        if (material[c] != b.materialSum[c]) return "material " + std::to_string(c);
        if (opening[c] != b.openingPstSum[c]) return "opening sum " + std::to_string(c);
        if (endgame[c] != b.endgamePstSum[c]) return "endgame sum " + std::to_string(c);
        if (kings[c] != b.kingSquare[c]) return "king square " + std::to_string(c);
    }
    if (b.key != b.computeHashKey()) return "incremental key differs from computed key";
    // The history includes the current position, not just the earlier ones.
    if (b.keyHistory[keyHistoryIndex(b.moveCounter)] != b.key)
        return "history lacks the current key";
    if (b.gamePhase < 0 || b.gamePhase > 32) return "phase out of range";
    return "";
}

// Every field of the position, the key history from the set position to now included.
inline std::string difference(const Board& a, const Board& b) {
    // Tested first, so positions with different keys report "key" even when a more specific field
    // differs too.
    if (a.key != b.key) return "key";
    for (int32_t i = 0; i < 13; ++i)
        if (a.pieceBitboards[i] != b.pieceBitboards[i] || a.pieceCounts[i] != b.pieceCounts[i])
            return "piece " + std::to_string(i);
    for (int32_t c = 0; c < 2; ++c) {
        if (a.castlingRights[c] != b.castlingRights[c]) return "castling rights";
        if (a.hasCastled[c] != b.hasCastled[c]) return "hasCastled";
        if (a.colorOccupancy[c] != b.colorOccupancy[c]) return "occupancy";
        if (a.colorPieceCounts[c] != b.colorPieceCounts[c]) return "colour counts";
        if (a.materialSum[c] != b.materialSum[c]) return "material";
        if (a.endgamePstSum[c] != b.endgamePstSum[c] || a.openingPstSum[c] != b.openingPstSum[c])
            return "pst sums";
        if (a.kingSquare[c] != b.kingSquare[c]) return "king square";
    }
    for (Square s = 0; s < 64; ++s)
        if (a.squarePieces[s] != b.squarePieces[s]) return "square " + std::to_string(s);
    if (a.enPassantSquare != b.enPassantSquare) return "en passant";
    if (a.sideToMove != b.sideToMove) return "side to move";
    if (a.moveCounter != b.moveCounter) return "move counter";
    if (a.halfMoveClock != b.halfMoveClock) return "half-move clock";
    if (a.gamePhase != b.gamePhase) return "phase";
    if (a.startMoveCounter != b.startMoveCounter) return "start counter";
    // The counters were found equal above, so the bounds of a serve for both boards. Slots outside
    // this span may differ freely.
    for (int32_t m = a.startMoveCounter; m <= a.moveCounter; ++m)
        if (a.keyHistory[keyHistoryIndex(m)] != b.keyHistory[keyHistoryIndex(m)])
            return "key history at " + std::to_string(m);
    return "";
}

// Tuples compare field by field, which gives the sort order; the other fields of a move play no
// part in comparisons.
typedef std::tuple<int32_t, int32_t, int32_t> MoveKey;  // from, to, promotion

inline std::vector<Move> listMoves(const MoveIterator& it) {
    return std::vector<Move>(it.list->moves, it.list->moves + it.list->size);
}

inline std::vector<Move> generated(const Board& board,
                                   void (Board::*generator)(MoveIterator&, Color) const) {
    // The iterator ends with this function, so the moves are returned as copies.
    MoveIterator it;
    (board.*generator)(it, board.sideToMove);
    return listMoves(it);
}

// The moves of `moves` that do not leave the mover's king attacked, as sorted keys.
inline std::vector<MoveKey> legalKeys(Board board, const std::vector<Move>& moves) {
    std::vector<MoveKey> keys;
    // Saved before any move is made, because makeMove passes the turn to the other side.
    const Color side = board.sideToMove;
    for (const Move& m : moves) {
        UndoRecord undo;
        board.makeMove(m, undo);
        // The king square is read after the move, so a king move is tested on its destination.
        if (!board.isSquareAttacked(side, board.kingSquare[side]))
            keys.emplace_back(m.from, m.to, m.promotion);
        // Illegal moves are taken back too, since the next move must start from the same position.
        board.unmakeMove(undo);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// No legality test here, and duplicates are kept, so a move generated twice shows up as a
// difference.
inline std::vector<MoveKey> sortedKeys(const std::vector<Move>& moves) {
    std::vector<MoveKey> keys;
    for (const Move& m : moves) keys.emplace_back(m.from, m.to, m.promotion);
    std::sort(keys.begin(), keys.end());
    return keys;
}

inline std::string moveText(const Move& m) {
    // Out-of-range fields would index past the name tables, so such a move is printed as raw
    // numbers, for example {-1,8,3}.
    if (m.from < 0 || m.from > 63 || m.to < 0 || m.to > 63 || m.promotion < 0 ||
        m.promotion > EMPTY)
        return "{" + std::to_string(m.from) + "," + std::to_string(m.to) + "," +
               std::to_string(m.promotion) + "}";
    std::string text = squareNames[m.from] + squareNames[m.to];
    // The letter is chosen by piece type, so both colours print the same one.
    if (m.promotion != EMPTY) text += static_cast<char>(pieceLetters[typeOfPiece[m.promotion] + 6]);
    return text;
}

inline std::string moveTexts(const std::vector<Move>& moves) {
    std::string text;
    for (const Move& m : moves) text += (text.empty() ? "" : " ") + moveText(m);
    return text;
}

}  // namespace board_test
