#pragma once
// The global tables, filled in the order start-up uses; tests call this before any board work.
// boardFromFen fails the calling test when the FEN is refused.
#include <gtest/gtest.h>

#include <string>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "search/SearchController.h"

inline void ensureTables() {
    static const bool ready = [] {
        initMagicAttackTables();
        seedRandom();
        initDistanceTables();
        initBoardTables();
        // The controller's start-up table is set up on a thread of its own, which the engine
        // waits for before its first search; tests use the controller directly, so they wait
        // here (and a test program never ends with that thread unjoined).
        SearchController::getInstance()->waitForTable();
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
