// The move picker: the hash move before anything is generated, then captures best first (the
// exchange evaluation only for a dearer piece taking a cheaper one, and only when that capture
// comes up), the killers before the quiet moves are generated, the quiet moves by history and
// piece-square gain, and the losing captures last. Also the killer and history updates that
// the node searches make on a cut-off, which the picker reads.
#include "search/MovePicker.h"

#include "core/Attacks.h"
#include "core/Squares.h"
#include "search/SearchController.h"
#include "search/SimplePVSearch.h"

const int32_t moveBonusByType[11] = {
    0,       // unscored
    80000,   // hash move
    60000,   // good capture
    95000,   // capture with promotion
    90000,   // promotion by a push
    45000,   // first killer
    40000,   // second killer
    1000,    // quiet move
    -12000,  // bad capture
    50050,   // castling
    50000    // capture waiting for its exchange value
};

namespace {
constexpr Bitboard RANK_2_MASK = 0x000000000000FF00ULL;
constexpr Bitboard RANK_7_MASK = 0x00FF000000000000ULL;

inline bool onBoard(const Move& move) {
    return static_cast<uint32_t>(move.from) < 64U && static_cast<uint32_t>(move.to) < 64U;
}

inline bool isKillerPly(int32_t ply) { return ply >= 0 && ply <= MAX_PLY; }
}  // namespace

MovePicker::MovePicker(const SimplePVSearch& search, const Board& board, const Move& hashMove,
                       bool inCheck, int32_t ply, PickMode mode)
    : search(search),
      board(board),
      hashMove(hashMove),
      killers(isKillerPly(ply) ? search.killers[ply] : nullptr),
      mode(mode),
      inCheck(inCheck),
      stage(STAGE_HASH_MOVE),
      earlyMoves{emptyMove, emptyMove, emptyMove},
      moves() {}

inline bool MovePicker::wasHandedOutEarly(const Move& move) const {
    // A queen promotion handed out early must not hide the knight, rook and bishop promotions
    // on the same squares (the fork, the mate or the way around a stalemate).
    return sameMove(move, earlyMoves[0]) || sameMove(move, earlyMoves[1]) ||
           sameMove(move, earlyMoves[2]);
}

// A killer comes from a sibling position: it is offered only as a quiet move that is playable
// here and that no earlier stage has handed out.
bool MovePicker::isKillerPlayable(const Move& killer) const {
    if (!onBoard(killer)) return false;
    if (wasHandedOutEarly(killer)) return false;
    if (board.squarePieces[killer.to] != EMPTY) return false;
    const Piece mover = board.squarePieces[killer.from];
    if (mover != EMPTY && typeOfPiece[mover] == PAWN && board.enPassantSquare != NO_SQUARE &&
        squareFile[killer.from] != squareFile[killer.to]) {
        return false;  // the en-passant capture, already handed out with the captures
    }
    return board.isPseudoLegal(killer);
}

// Scores the moves from the cursor on: the moves a stage has just added, and (for the quiet
// stage) the losing captures the capture stage put back, which get their bonus once more.
void MovePicker::scoreFromCursor() {
    MoveList& list = *moves.list;
    list.withdrawPickHint();
    const GamePhase phase = board.gamePhase;
    for (uint64_t i = list.cursor; i < list.size; ++i) {
        Move& move = list.moves[i];
        if (move.type != TYPE_UNSCORED) {
            if (static_cast<uint32_t>(move.type) < 11U) move.score += moveBonusByType[move.type];
            continue;
        }
        const Piece mover = board.squarePieces[move.from];
        const Piece victim = board.squarePieces[move.to];
        if (victim != EMPTY) {
            const int32_t difference = pieceValues[victim] - pieceValues[mover];
            move.type = difference < 0 ? TYPE_PENDING_CAPTURE : TYPE_GOOD_CAPTURE;
            move.score = difference + moveBonusByType[move.type];
        } else if (typeOfPiece[mover] == PAWN && board.enPassantSquare != NO_SQUARE &&
                   squareFile[move.from] != squareFile[move.to]) {
            move.type = TYPE_GOOD_CAPTURE;
            move.score = moveBonusByType[TYPE_GOOD_CAPTURE];
        } else {
            move.type = TYPE_QUIET;
            move.score =
                search.history[mover][move.to] + board.getPieceSquareScore(mover, move.to, phase) -
                board.getPieceSquareScore(mover, move.from, phase) + moveBonusByType[TYPE_QUIET];
        }
    }
}

// Picks the next capture of the capture stage. A dearer piece taking a cheaper one is valued
// by the exchange evaluation when it comes up: a losing one is put back with its new score and
// competes again. When a losing capture is the best left, the main search defers it behind the
// quiet moves (put back, nullptr) while quiescence hands it out (`returnLosing`).
const Move* MovePicker::pickCapture(bool returnLosing) {
    MoveList& list = *moves.list;
    while (list.cursor < list.size) {
        Move& move = moves.selectNextBest();
        if (wasHandedOutEarly(move)) continue;
        if (move.type == TYPE_PENDING_CAPTURE) {
            const int32_t value = search.evaluator.evaluateExchange(board, move);
            if (value >= 0) {
                move.score = value + moveBonusByType[TYPE_GOOD_CAPTURE];
                move.type = TYPE_GOOD_CAPTURE;
                return &move;
            }
            move.score = value + moveBonusByType[TYPE_BAD_CAPTURE];
            move.type = TYPE_BAD_CAPTURE;
            --list.cursor;
            continue;
        }
        if (move.type == TYPE_BAD_CAPTURE && !returnLosing) {
            --list.cursor;
            return nullptr;
        }
        return &move;
    }
    return nullptr;
}

// Hands out the next move of the list best first, skipping what was handed out before the
// list was generated; nullptr when the list is used up.
const Move* MovePicker::pickRemaining() {
    MoveList& list = *moves.list;
    while (list.cursor < list.size) {
        Move& move = moves.selectNextBestHinted();
        if (!wasHandedOutEarly(move)) return &move;
    }
    return nullptr;
}

// The best-first picks of a picking stage are a permutation of the moves left at the cursor
// less those handed out early, so walking them in place hands out exactly the same set. The
// captures are all handed out here, the losing ones too: the best-first selection would only
// defer those behind the quiet moves, which are generated after them at the cursor.
const Move* MovePicker::nextInListOrder() {
    MoveList& list = *moves.list;
    list.withdrawPickHint();
    while (list.cursor < list.size) {
        const Move& move = list.moves[list.cursor++];
        if (!wasHandedOutEarly(move)) return &move;
    }
    return nullptr;
}

// Quiescence searches the promotions by a push with the captures.
void MovePicker::addPushPromotions() {
    MoveList& list = *moves.list;
    const Color side = board.sideToMove;
    Bitboard pawns = board.pieceBitboards[pieceOfColorAndType[side][PAWN]] &
                     (side == WHITE ? RANK_7_MASK : RANK_2_MASK);
    while (pawns != 0) {
        const Square from = popLowestSquare(pawns);
        Bitboard targets = board.getPawnPushTargets(from);
        while (targets != 0) {
            const Square to = popLowestSquare(targets);
            list.add(from, to, pieceOfColorAndType[side][QUEEN], TYPE_PROMOTION);
            list.add(from, to, pieceOfColorAndType[side][KNIGHT], TYPE_PROMOTION);
            list.add(from, to, pieceOfColorAndType[side][ROOK], TYPE_PROMOTION);
            list.add(from, to, pieceOfColorAndType[side][BISHOP], TYPE_PROMOTION);
        }
    }
}

// Adds the moves of the current generating stage and scores them. Scoring starts at the
// cursor, so the losing captures put back by the capture stage get their bonus once more in
// the quiet stage and sort behind every quiet move.
void MovePicker::generate() {
    const Color side = board.sideToMove;
    const uint64_t first = moves.list->size;
    if (stage == STAGE_GENERATE_EVASIONS) {
        board.addEvasionMoves(moves, side);
    } else if (stage == STAGE_GENERATE_CAPTURES) {
        board.addCaptureMoves(moves, side);
        if (mode == PICK_CAPTURES_ONLY) addPushPromotions();
    } else {
        board.addQuietMoves(moves, side);
    }
    // The children's table entries start loading now: their probes follow one another as the
    // moves are searched, and loads started together overlap instead of waiting in turn.
    if (search.controller != nullptr) {
        const MoveList& list = *moves.list;
        for (uint64_t i = first; i < list.size; ++i)
            search.controller->prefetchTableEntry(board.keyHint(list.moves[i]));
    }
    scoreFromCursor();
}

const Move& MovePicker::next() {
    // Perft's list order applies only to a picking stage that an earlier call left running;
    // a stage's first move still comes from the best-first machine below, which is where the
    // stage is entered.
    if (mode == PICK_ANY_ORDER && (stage == STAGE_PICK_EVASIONS || stage == STAGE_PICK_CAPTURES ||
                                   stage == STAGE_PICK_QUIET)) {
        if (const Move* move = nextInListOrder()) return *move;
        if (stage != STAGE_PICK_CAPTURES) {
            stage = STAGE_END;
            return emptyMove;
        }
        stage = STAGE_FIRST_KILLER;
    }
    for (;;) {
        switch (stage) {
            case STAGE_HASH_MOVE:
                stage = inCheck ? STAGE_GENERATE_EVASIONS : STAGE_GENERATE_CAPTURES;
                if (onBoard(hashMove) && board.isPseudoLegal(hashMove)) {
                    earlyMoves[0] = hashMove;
                    return hashMove;
                }
                break;
            case STAGE_GENERATE_EVASIONS:
            case STAGE_GENERATE_CAPTURES:
            case STAGE_GENERATE_QUIET:
                generate();
                stage = stage + 1;  // each generation is followed by its picking stage
                break;
            case STAGE_PICK_EVASIONS:  // evasion captures keep their difference-based score
            case STAGE_PICK_QUIET:
                if (const Move* move = pickRemaining()) return *move;
                stage = STAGE_END;
                return emptyMove;
            case STAGE_PICK_CAPTURES:
                if (const Move* move = pickCapture(mode == PICK_CAPTURES_ONLY)) return *move;
                if (mode == PICK_CAPTURES_ONLY) {
                    stage = STAGE_END;
                    return emptyMove;
                }
                stage = STAGE_FIRST_KILLER;
                break;
            case STAGE_FIRST_KILLER:
            case STAGE_SECOND_KILLER: {
                // The second killer's stage is followed by the quiet generation.
                const int32_t slot = stage - STAGE_FIRST_KILLER;
                stage = stage + 1;
                if (killers != nullptr && isKillerPlayable(killers[slot])) {
                    earlyMoves[1 + slot] = killers[slot];
                    return killers[slot];
                }
                break;
            }
            default:
                return emptyMove;
        }
    }
}

void SimplePVSearch::updateKillers(const Board& board, Move move, int32_t ply) {
    // The square checks come first: every later test indexes the board by them.
    if (!onBoard(move) || !isKillerPly(ply)) return;
    if (board.squarePieces[move.to] != EMPTY) return;
    const Piece mover = board.squarePieces[move.from];
    if (mover != EMPTY && typeOfPiece[mover] == PAWN && board.enPassantSquare != NO_SQUARE &&
        squareFile[move.from] != squareFile[move.to]) {
        return;
    }
    if (move.promotion != EMPTY) return;
    Move* slots = killers[ply];
    if (sameMove(move, slots[0])) return;
    const Move oldFirst = slots[0];
    slots[1] = oldFirst;
    slots[1].type = TYPE_KILLER2;
    slots[0] = Move{move.from, move.to, move.promotion, move.score, TYPE_KILLER1};
}

void SimplePVSearch::addHistory(Piece piece, Square to, int32_t depth) {
    if (static_cast<uint32_t>(piece) > 12U || static_cast<uint32_t>(to) > 63U) return;
    if (depth < 0) depth = 0;
    if (depth > 1024) depth = 1024;  // depth * depth stays far below the limit
    const int32_t bonus = depth * depth;
    if (history[piece][to] > HISTORY_LIMIT - bonus) {
        for (auto& row : history) {
            for (int32_t& entry : row) entry /= 2;
        }
    }
    history[piece][to] += bonus;
}
