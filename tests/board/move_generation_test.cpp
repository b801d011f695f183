// The fixed order of the generators, evasion targets and the stored-move test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/BoardChecks.h"
#include "support/TestPositions.h"

using namespace board_test;

namespace {

TEST(BoardGeneration, ListsComeInTheFixedOrder) {
    struct Case {
        const char* fen;
        void (Board::*generator)(MoveIterator&, Color) const;
        const char* moves;
    };
    const std::vector<Case> cases = {
        {START_FEN, &Board::addAllMoves,
         "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 "
         "b1c3 g1f3 g1h3"},
        // Black pawns go downwards, so the double push is the lower square and comes first.
        {AFTER_E2E4_FEN, &Board::addAllMoves,
         "a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 b8a6 "
         "b8c6 g8f6 g8h6"},
        // Captures before pushes; promotions queen, knight, rook, bishop; king side castles first.
        {"n1n1k3/1P6/8/8/8/8/8/R3K2R w KQ - 0 1", &Board::addAllMoves,
         "b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b b7b8q b7b8n b7b8r b7b8b "
         "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 "
         "h1h7 h1h8 "
         "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1"},
        {"n1n1k3/1P6/8/8/8/8/8/R3K2R w KQ - 0 1", &Board::addCaptureMoves,
         "b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b a1a8"},
        {"n1n1k3/1P6/8/8/8/8/8/R3K2R w KQ - 0 1", &Board::addQuietMoves,
         "b7b8q b7b8n b7b8r b7b8b "
         "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
         "h1h8 "
         "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1"},
        // A pawn on e2 with e3 blocked has no push; with e4 blocked only the single push.
        {"4k3/8/8/8/8/4n3/4P3/K7 w - - 0 1", &Board::addAllMoves, "a1b1 a1a2 a1b2"},
        {"4k3/8/8/8/4n3/8/4P3/K7 w - - 0 1", &Board::addAllMoves, "e2e3 a1b1 a1a2 a1b2"},
        // The en-passant capture is offered whatever else the pawn could take.
        {"4k3/8/8/3pP3/8/8/8/K7 w - d6 0 1", &Board::addCaptureMoves, "e5d6"},
        // Check by a knight on f3: its captures and every king step onto a square without an own
        // piece.
        {"4k3/8/8/6N1/8/5n2/4PP1P/3QK1R1 w - - 0 1", &Board::addEvasionMoves,
         "e2f3 g5f3 e1f1 e1d2"},
        // Check along the file: blocks, the capture, king steps (attacked ones too).
        {"4r2k/R7/8/8/8/8/3B4/4K3 w - - 0 1", &Board::addEvasionMoves,
         "d2e3 a7e7 e1d1 e1f1 e1e2 e1f2"},
        // Along the rank: the far side of the king is a target too (those fail the legality test).
        {"7k/8/8/8/r3K3/8/8/8 w - - 0 1", &Board::addEvasionMoves,
         "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4e5 e4f5"},
        {"7k/8/8/8/r3K3/8/8/5R2 w - - 0 1", &Board::addEvasionMoves,
         "f1f4 e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4e5 e4f5"},
        // A pawn that has just advanced with check is taken en passant, though d6 is no target.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", &Board::addEvasionMoves,
         "e5d6 e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5"},
    };
    for (const Case& c : cases) {
        const Board board = boardFromFen(c.fen);
        const std::vector<Move> moves = generated(board, c.generator);
        EXPECT_EQ(moveTexts(moves), c.moves) << c.fen;
    }
}

TEST(BoardGeneration, MoveRecordsCarryTheirTypes) {
    const Board board = boardFromFen("n1n1k3/1P6/8/8/8/8/4P3/R3K2R w KQ - 0 1");
    for (const Move& m : generated(board, &Board::addAllMoves)) {
        EXPECT_EQ(m.score, 0);
        const bool pawn = typeOfPiece[board.squarePieces[m.from]] == PAWN;
        const bool capture = board.squarePieces[m.to] != EMPTY;
        MoveType expected = TYPE_UNSCORED;
        if (pawn && m.promotion != EMPTY)
            expected = capture ? TYPE_PROMOTION_CAPTURE : TYPE_PROMOTION;
        else if (pawn && !capture)
            expected = TYPE_QUIET;
        else if (board.squarePieces[m.from] == WHITE_KING && (m.to == 6 || m.to == 2))
            expected = TYPE_CASTLE;
        EXPECT_EQ(m.type, expected) << moveText(m);
    }
}

TEST(BoardGeneration, PushTargetsAndStoredMoves) {
    const Board board = boardFromFen("4k3/8/8/8/4n3/8/4P1P1/4K3 w - - 0 1");
    EXPECT_EQ(board.getPawnPushTargets(12), squareBit[20]);                  // e2: e3 only
    EXPECT_EQ(board.getPawnPushTargets(14), squareBit[22] | squareBit[30]);  // g2: g3 and g4
    EXPECT_EQ(board.getPawnPushTargets(0), 0u);                              // empty square
    struct Case {
        Move move;
        bool playable;
    };
    const std::vector<Case> cases = {
        {emptyMove, false},
        {{12, 20, EMPTY, 0, 0}, true},
        {{12, 28, EMPTY, 0, 0}, false},  // double push onto the knight
        {{14, 30, EMPTY, 0, 0}, true},
        {{14, 23, EMPTY, 0, 0}, false},  // diagonal to an empty square
        {{28, 38, EMPTY, 0, 0}, false},  // the other side's knight
        {{4, 4, EMPTY, 0, 0}, false},    // from equals to
        {{0, 0, 0, 0, 0}, false},        // a cleared table entry
        {{4, 5, EMPTY, 0, 0}, true},
        {{4, 6, EMPTY, 0, 0}, false},        // castling without the right
        {{4, 5, WHITE_QUEEN, 0, 0}, false},  // promotion field on a king step
        {{-3, 5, EMPTY, 0, 0}, false},
        {{4, 99, EMPTY, 0, 0}, false},
        {{4, 5, 77, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board.isPseudoLegal(c.move), c.playable) << moveText(c.move);

    // A pawn onto its last rank needs a promotion of its own colour to a piece.
    const Board seventh = boardFromFen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    struct Promotion {
        int32_t promotion;
        bool playable;
    };
    for (const Promotion p : {Promotion{EMPTY, false}, Promotion{WHITE_QUEEN, true},
                              Promotion{WHITE_KNIGHT, true}, Promotion{WHITE_PAWN, false},
                              Promotion{WHITE_KING, false}, Promotion{BLACK_QUEEN, false}})
        EXPECT_EQ(seventh.isPseudoLegal(Move{49, 57, p.promotion, 0, 0}), p.playable)
            << p.promotion;
}

}  // namespace
