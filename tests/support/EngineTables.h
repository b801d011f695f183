#pragma once
// The global tables, filled in the order start-up uses; tests call this before any board work.
// boardFromFen fails the calling test when the FEN is refused.
#include <gtest/gtest.h>

#include <string>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"

inline void ensureTables() {
    static const bool ready = [] {
        initMagicAttackTables();
        seedRandom();
        initDistanceTables();
        initBoardTables();
        return true;
    }();
    (void)ready;
}

inline Board boardFromFen(const std::string& fen) {
    ensureTables();
    Board board;
    std::string reason;
    EXPECT_TRUE(board.setFromFen(fen, &reason)) << fen << ": " << reason;
    return board;
}
