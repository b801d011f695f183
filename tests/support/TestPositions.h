#pragma once
// The standard positions the tests share, written out once. The perft positions are the ones
// whose totals are published (numbered as in the usual perft tables; Kiwipete is position 2), so
// a typo here shows as a wrong total rather than as a quietly different position.
#include <string>

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char* AFTER_E2E4_FEN =
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
// Castling both ways, pins, en passant and promotions in reach: the usual generator torture test.
inline constexpr const char* KIWIPETE_FEN =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// A rook endgame full of discovered checks and en-passant pins.
inline constexpr const char* POSITION3_FEN = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
// Promotions and castling out of check; the mirrored copy must give the same totals.
inline constexpr const char* POSITION4_FEN =
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
inline constexpr const char* POSITION4_MIRRORED_FEN =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
inline constexpr const char* POSITION5_FEN =
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
// A quiet, symmetric middlegame.
inline constexpr const char* POSITION6_FEN =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
// The legal position with the most legal moves known: 218.
inline constexpr const char* MOST_MOVES_FEN =
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";

// The piece placement field alone, for tests that write the other fields themselves.
inline std::string placementOf(const std::string& fen) { return fen.substr(0, fen.find(' ')); }
