// Staged move selection: the hash move before anything is generated, then captures best first
// (the exchange evaluation only for a dearer piece taking a cheaper one, and only when that
// capture comes up), the killers before the quiet moves are generated, the quiet moves by
// history and piece-square gain, and the losing captures last.
#include "core/Attacks.h"
#include "core/Squares.h"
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
constexpr int32_t NO_KEY = -1;

// Two moves are the same for the selection when their squares are equal; the promotion piece
// is not compared.
inline int32_t squaresKey(const Move& move) { return move.from + 64 * move.to; }

inline bool onBoard(const Move& move) {
    return static_cast<uint32_t>(move.from) < 64U && static_cast<uint32_t>(move.to) < 64U;
}

inline bool wasHandedOutEarly(const MoveList& list, const Move& move) {
    const int32_t key = squaresKey(move);
    return key == list.earlyMoveKeys[0] || key == list.earlyMoveKeys[1] ||
           key == list.earlyMoveKeys[2];
}

inline bool isKillerPly(int32_t ply) { return ply >= 0 && ply <= MAX_PLY; }

// A killer comes from a sibling position: it is offered only as a quiet move that is playable
// here and that no earlier stage has handed out.
bool isKillerPlayable(const Board& board, const MoveList& list, const Move& killer) {
    if (!onBoard(killer)) return false;
    if (wasHandedOutEarly(list, killer)) return false;
    if (board.squarePieces[killer.to] != EMPTY) return false;
    if (board.isEnPassantCapture(killer)) {
        return false;  // the en-passant capture, already handed out with the captures
    }
    return board.isPseudoLegal(killer);
}

void resetEarlyMoves(MoveList& list) {
    list.earlyMoveKeys[0] = NO_KEY;
    list.earlyMoveKeys[1] = NO_KEY;
    list.earlyMoveKeys[2] = NO_KEY;
}
}  // namespace

void SimplePVSearch::scoreMoves(const Board& board, MoveIterator& iterator) {
    MoveList& list = *iterator.list;
    list.withdrawPickHint();
    list.savedCursor = list.cursor;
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
        } else if (board.isEnPassantCapture(move)) {
            move.type = TYPE_GOOD_CAPTURE;
            move.score = moveBonusByType[TYPE_GOOD_CAPTURE];
        } else {
            move.type = TYPE_QUIET;
            move.score =
                history[mover][move.to] + board.getPieceSquareScore(mover, move.to, phase) -
                board.getPieceSquareScore(mover, move.from, phase) + moveBonusByType[TYPE_QUIET];
        }
    }
    list.cursor = list.savedCursor;
}

// Picks the next capture of the capture stage. A dearer piece taking a cheaper one is valued
// by the exchange evaluation when it comes up: a losing one is put back with its new score and
// competes again. When a losing capture is the best left, the main search defers it behind the
// quiet moves (put back, nullptr) while quiescence hands it out (`returnLosing`).
static Move* pickCapture(SimplePVSearch& search, const Board& board, MoveIterator& iterator,
                         bool returnLosing) {
    MoveList& list = *iterator.list;
    while (list.cursor < list.size) {
        Move& move = iterator.selectNextBest();
        if (wasHandedOutEarly(list, move)) continue;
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
static Move* pickRemaining(MoveIterator& iterator) {
    MoveList& list = *iterator.list;
    while (list.cursor < list.size) {
        Move& move = iterator.selectNextBestHinted();
        if (!wasHandedOutEarly(list, move)) return &move;
    }
    return nullptr;
}

static bool offerHashMove(const Board& board, MoveList& list, const Move& hashMove, bool inCheck) {
    resetEarlyMoves(list);
    list.stage = inCheck ? STAGE_GENERATE_EVASIONS : STAGE_GENERATE_CAPTURES;
    if (!onBoard(hashMove) || !board.isPseudoLegal(hashMove)) return false;
    list.earlyMoveKeys[0] = squaresKey(hashMove);
    return true;
}

Move& SimplePVSearch::nextMove(const Board& board, MoveIterator& iterator, Move& hashMove,
                               bool inCheck, int32_t ply) {
    MoveList& list = *iterator.list;
    for (;;) {
        switch (list.stage) {
            case STAGE_HASH_MOVE:
                if (offerHashMove(board, list, hashMove, inCheck)) return hashMove;
                break;
            case STAGE_GENERATE_EVASIONS:
                board.addEvasionMoves(iterator, board.sideToMove);
                scoreMoves(board, iterator);
                list.stage = STAGE_PICK_EVASIONS;
                break;
            case STAGE_PICK_EVASIONS:
                // Evasion captures keep their difference-based score: no exchange evaluation.
                if (Move* move = pickRemaining(iterator)) return *move;
                list.stage = STAGE_END;
                return emptyMove;
            case STAGE_GENERATE_CAPTURES:
                board.addCaptureMoves(iterator, board.sideToMove);
                scoreMoves(board, iterator);
                list.stage = STAGE_PICK_CAPTURES;
                break;
            case STAGE_PICK_CAPTURES:
                if (Move* move = pickCapture(*this, board, iterator, false)) return *move;
                list.stage = STAGE_FIRST_KILLER;
                break;
            case STAGE_FIRST_KILLER:
                list.stage = STAGE_SECOND_KILLER;
                if (isKillerPly(ply) && isKillerPlayable(board, list, killers[ply][0])) {
                    list.earlyMoveKeys[1] = squaresKey(killers[ply][0]);
                    return killers[ply][0];
                }
                break;
            case STAGE_SECOND_KILLER:
                list.stage = STAGE_GENERATE_QUIET;
                if (isKillerPly(ply) && isKillerPlayable(board, list, killers[ply][1])) {
                    list.earlyMoveKeys[2] = squaresKey(killers[ply][1]);
                    return killers[ply][1];
                }
                break;
            case STAGE_GENERATE_QUIET:
                // Scoring starts at the cursor, so the losing captures put back by the capture
                // stage get their bonus once more and sort behind every quiet move.
                board.addQuietMoves(iterator, board.sideToMove);
                scoreMoves(board, iterator);
                list.stage = STAGE_PICK_QUIET;
                break;
            case STAGE_PICK_QUIET:
                if (Move* move = pickRemaining(iterator)) return *move;
                list.stage = STAGE_END;
                return emptyMove;
            default:
                return emptyMove;
        }
    }
}

Move& SimplePVSearch::nextMoveAnyOrder(const Board& board, MoveIterator& iterator,
                                       Move& hashMove, bool inCheck, int32_t ply) {
    MoveList& list = *iterator.list;
    const int32_t stage = list.stage;
    if (stage != STAGE_PICK_QUIET && stage != STAGE_PICK_EVASIONS && stage != STAGE_PICK_CAPTURES)
        return nextMove(board, iterator, hashMove, inCheck, ply);
    // The best-first picks of a picking stage are a permutation of the moves left at the cursor
    // less those handed out early, so walking them in place hands out exactly the same set. The
    // captures are all handed out here, the losing ones too: the best-first selection would
    // only defer those behind the quiet moves, which are generated after them at the cursor.
    list.withdrawPickHint();
    while (list.cursor < list.size) {
        Move& move = list.moves[list.cursor++];
        if (!wasHandedOutEarly(list, move)) return move;
    }
    if (stage == STAGE_PICK_CAPTURES) {
        list.stage = STAGE_FIRST_KILLER;
        return nextMove(board, iterator, hashMove, inCheck, ply);
    }
    list.stage = STAGE_END;
    return emptyMove;
}

Move& SimplePVSearch::nextQuiescenceMove(const Board& board, MoveIterator& iterator, Move& hashMove,
                                         bool inCheck) {
    MoveList& list = *iterator.list;
    for (;;) {
        switch (list.stage) {
            case STAGE_HASH_MOVE:
                if (offerHashMove(board, list, hashMove, inCheck)) return hashMove;
                break;
            case STAGE_GENERATE_EVASIONS:
                board.addEvasionMoves(iterator, board.sideToMove);
                scoreMoves(board, iterator);
                list.stage = STAGE_PICK_EVASIONS;
                break;
            case STAGE_PICK_EVASIONS:
                if (Move* move = pickRemaining(iterator)) return *move;
                list.stage = STAGE_END;
                return emptyMove;
            case STAGE_GENERATE_CAPTURES: {
                const Color side = board.sideToMove;
                board.addCaptureMoves(iterator, side);
                // The promotions by a push join the captures.
                Bitboard pawns = board.pieceBitboards[pieceOfColorAndType[side][PAWN]] &
                                 seventhRankMask(side);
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
                scoreMoves(board, iterator);
                list.stage = STAGE_PICK_CAPTURES;
                break;
            }
            case STAGE_PICK_CAPTURES:
                if (Move* move = pickCapture(*this, board, iterator, true)) return *move;
                list.stage = STAGE_END;
                return emptyMove;
            default:
                return emptyMove;
        }
    }
}

void SimplePVSearch::updateKillers(const Board& board, Move move, int32_t ply) {
    // The square checks come first: every later test indexes the board by them.
    if (!onBoard(move) || !isKillerPly(ply)) return;
    if (board.squarePieces[move.to] != EMPTY) return;
    if (board.isEnPassantCapture(move)) {
        return;
    }
    if (move.promotion != EMPTY) return;
    Move* slots = killers[ply];
    if (move.from == slots[0].from && move.to == slots[0].to) return;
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
