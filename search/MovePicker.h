#pragma once
// The staged move selection of one node (the move picker) and its three modes: the main
// search's, quiescence's captures only, and perft's list order.
#include <cstdint>

#include "board/Board.h"
#include "board/MoveIterator.h"

class SimplePVSearch;

// The stages in the order a node goes through them (each generating stage is followed by its
// picking stage, and the killer stages by the quiet generation). In check the evasions replace the
// captures, killers and quiet moves; the captures-only mode ends after the captures.
typedef int32_t MoveStage;
enum : int32_t {
    STAGE_HASH_MOVE = 0,
    STAGE_GENERATE_EVASIONS,
    STAGE_PICK_EVASIONS,
    STAGE_GENERATE_CAPTURES,
    STAGE_PICK_CAPTURES,
    STAGE_FIRST_KILLER,
    STAGE_SECOND_KILLER,
    STAGE_GENERATE_QUIET,
    STAGE_PICK_QUIET,
    STAGE_END
};

typedef int32_t PickMode;
enum : int32_t {
    // Every pseudo-legal move, best first; losing captures wait behind the quiet moves.
    PICK_ALL = 0,
    // Quiescence: the hash move, the captures and the promotions by a push (every evasion in
    // check); the losing captures come last instead of being deferred.
    PICK_CAPTURES_ONLY = 1,
    // Perft's last level, which only counts: the moves of PICK_ALL, the same set, but a picking
    // stage that is already running hands out the rest of its moves in list order.
    PICK_ANY_ORDER = 2
};

// Ordering bonus of each MoveType.
extern const int32_t moveBonusByType[11];

// The whole state of one node's selection. The list itself (in `moves`) keeps the cursor and
// the pick hint of the best-first selection: every change of the list's scores or order must
// withdraw that hint, which the scoring here and the list-order walk do.
struct MovePicker {
    // The hash move is kept by value (callers hand in temporaries such as hashMoveFrom(entry));
    // the killers are read where they are (the returned references are theirs), so the search
    // object must outlive the picker; killers are used only for plies 0..MAX_PLY.
    MovePicker(const SimplePVSearch& search, const Board& board, const Move& hashMove, bool inCheck,
               int32_t ply, PickMode mode);

    // The next move; the empty move (from == NO_SQUARE) once the selection is used up, and
    // from then on.
    const Move& next();

    const SimplePVSearch& search;  // the history (quiet scores) and the exchange evaluator
    const Board& board;
    const Move hashMove;
    const Move* killers;  // this ply's two killers, nullptr outside the killer table
    PickMode mode;
    bool inCheck;
    MoveStage stage;
    // The moves handed out before anything was generated (hash move, first and second killer),
    // the empty move for none. The picking stages skip exactly these (sameMove), so a stored
    // move that was refused never hides a generated one, nor a promotion the other promotions
    // on its squares.
    Move earlyMoves[3];
    MoveIterator moves;  // the generated moves, scored from the cursor on as each stage adds them

private:
    void generate();
    void scoreFromCursor();
    const Move* pickCapture(bool returnLosing);
    const Move* pickRemaining();
    const Move* nextInListOrder();
    bool wasHandedOutEarly(const Move& move) const;
    bool isKillerPlayable(const Move& killer) const;
    void addPushPromotions();
};
