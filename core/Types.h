#pragma once
// Basic value types shared by every subsystem. All engine values are fixed-width so that
// engine64 and engine32 compute and print exactly the same numbers.
#include <cstdint>

typedef uint64_t Bitboard;
typedef int32_t Square;     // 0..63, a1 = 0, h8 = 63; 64 = no square
typedef int32_t Piece;      // 0..11 white P N B R Q K then black; 12 = empty
typedef int32_t PieceType;  // 0..5 pawn..king, 6 = none
typedef int32_t Color;      // 0 white, 1 black, 2 none
typedef int32_t GamePhase;  // 0 opening .. 32 endgame

enum : int32_t { WHITE = 0, BLACK = 1, NO_COLOR = 2 };
enum : int32_t { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5, NO_TYPE = 6 };
enum : int32_t {
    WHITE_PAWN = 0,
    WHITE_KNIGHT,
    WHITE_BISHOP,
    WHITE_ROOK,
    WHITE_QUEEN,
    WHITE_KING,
    BLACK_PAWN,
    BLACK_KNIGHT,
    BLACK_BISHOP,
    BLACK_ROOK,
    BLACK_QUEEN,
    BLACK_KING,
    EMPTY = 12
};
constexpr Square NO_SQUARE = 64;

// Castling rights per colour: 0 none, 1 king side, 2 queen side, 3 both.
typedef int32_t CastlingRights;
enum : int32_t { NO_CASTLING = 0, KING_SIDE = 1, QUEEN_SIDE = 2, BOTH_SIDES = 3 };

// Move kinds used by move ordering.
typedef int32_t MoveType;
enum : int32_t {
    TYPE_UNSCORED = 0,
    TYPE_HASH = 1,
    TYPE_GOOD_CAPTURE = 2,
    TYPE_PROMOTION_CAPTURE = 3,
    TYPE_PROMOTION = 4,
    TYPE_KILLER1 = 5,
    TYPE_KILLER2 = 6,
    TYPE_QUIET = 7,
    TYPE_BAD_CAPTURE = 8,
    TYPE_CASTLE = 9,
    TYPE_PENDING_CAPTURE = 10
};

struct Move {
    int32_t from;
    int32_t to;
    int32_t promotion;  // promoted Piece of the mover's colour, 12 = none
    int32_t score;
    int32_t type;
};

constexpr Move emptyMove = {64, 64, 12, 0, 0};

// The one rule for "the same move" everywhere in the search: the squares and the promotion
// piece are equal (the score and the ordering type are not compared). A queen promotion is not
// its underpromotions: handed out or valued early, it must not hide them.
constexpr bool sameMove(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
}

// Scores: mate at ply p is p - 20000 for the mated side.
constexpr int32_t MAX_SCORE = 20000;
// No line is longer than this many plies: the search evaluates nodes beyond its maximum ply
// instead of searching them, so every mate it can prove lies within this range of MAX_SCORE.
constexpr int32_t MATE_RANGE = 100;
// The one rule for what a mate score is, used by the table, the pruning, the time control, the
// aspiration window and the info lines: |score| >= MATE_BOUND. Everything below it is a
// centipawn score, evaluations included (they stay below it by construction).
constexpr int32_t MATE_BOUND = MAX_SCORE - MATE_RANGE;
constexpr bool isMateScore(int32_t score) { return score >= MATE_BOUND || score <= -MATE_BOUND; }
// A stored mate whose distance the probing root's ply takes out of the mate range reads as this:
// the largest score short of a mate, a win of unknown length. It is no centipawn value either.
constexpr int32_t UNPROVEN_MATE_SCORE = MATE_BOUND - 1;
constexpr bool isMateLike(int32_t score) {
    return score >= UNPROVEN_MATE_SCORE || score <= -UNPROVEN_MATE_SCORE;
}
