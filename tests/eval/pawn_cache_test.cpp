// Caches that only make the evaluation faster must never change what it returns: the pawn cache
// against cold evaluators, over random games whose pawn structures overfill it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "eval/Evaluator.h"
#include "support/EngineTables.h"

namespace {

struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    }
};

struct Sample {
    int32_t whitePawns;
    int32_t blackPawns;
    int32_t score;
};

Sample evaluated(const Evaluator& evaluator, const Board& board) {
    return Sample{evaluator.evaluatePawns(board, WHITE), evaluator.evaluatePawns(board, BLACK),
                  evaluator.evaluate(board, -MAX_SCORE, MAX_SCORE)};
}

// One random legal game: its start and its moves, so that any of its positions can be set again.
struct Game {
    std::string fen;
    std::vector<Move> moves;
};

Board positionOf(const Game& game, uint64_t ply) {
    Board board = boardFromFen(game.fen);
    for (uint64_t i = 0; i < ply; ++i) {
        UndoRecord undo;
        board.makeMove(game.moves[i], undo);
    }
    return board;
}

std::vector<Game> randomGames() {
    // Opening structures, a middlegame, passers that race a lone king, pawns facing pieces.
    const std::string starts[] = {
        startPositionFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/5pk1/1P4p1/P7/8/6P1/5PK1/8 w - - 0 1",
        "4k3/pp4pp/8/2P5/8/8/PP3PPP/4K3 b - - 0 1",
        "2r3k1/1p3ppp/p7/3P4/8/1B6/PP3PPP/6K1 w - - 0 1",
    };
    Lcg rng{20240601};
    std::vector<Game> games;
    for (const std::string& fen : starts) {
        for (int32_t round = 0; round < 30; ++round) {
            Game game{fen, {}};
            Board board = boardFromFen(fen);
            for (int32_t ply = 0; ply < 120; ++ply) {
                MoveIterator iterator;
                board.addAllMoves(iterator, board.sideToMove);
                const MoveList& list = *iterator.list;
                std::vector<Move> legal;
                for (uint64_t i = 0; i < list.size; ++i) {
                    UndoRecord undo;
                    const Color mover = board.sideToMove;
                    board.makeMove(list.moves[i], undo);
                    if (!board.isSquareAttacked(mover, board.kingSquare[mover]))
                        legal.push_back(list.moves[i]);
                    board.unmakeMove(undo);
                }
                if (legal.empty()) break;
                game.moves.push_back(legal[rng.next() % legal.size()]);
                UndoRecord undo;
                board.makeMove(game.moves.back(), undo);
            }
            games.push_back(game);
        }
    }
    return games;
}

void expectSame(const Sample& expected, const Sample& got, uint64_t game, uint64_t ply) {
    EXPECT_EQ(expected.whitePawns, got.whitePawns) << "game " << game << " ply " << ply;
    EXPECT_EQ(expected.blackPawns, got.blackPawns) << "game " << game << " ply " << ply;
    EXPECT_EQ(expected.score, got.score) << "game " << game << " ply " << ply;
}

TEST(EvaluatorPawnCache, GivesTheColdEvaluation) {
    ensureTables();
    const std::vector<Game> games = randomGames();
    // Every position through one long-lived evaluator, game after game.
    const std::unique_ptr<Evaluator> warm(new Evaluator());
    std::vector<std::vector<Sample>> samples;
    uint64_t positions = 0;
    for (const Game& game : games) {
        samples.emplace_back();
        Board board = boardFromFen(game.fen);
        for (const Move& move : game.moves) {
            samples.back().push_back(evaluated(*warm, board));
            UndoRecord undo;
            board.makeMove(move, undo);
        }
        positions += game.moves.size();
    }
    ASSERT_GT(positions, 12000U);  // far more structures than the cache has slots

    // Backwards through a second evaluator: every slot then holds other structures when a
    // position comes up than it held the first time. Every 37th position also goes through a
    // fresh evaluator, which has nothing cached at all.
    const std::unique_ptr<Evaluator> backwards(new Evaluator());
    uint64_t counter = 0;
    for (uint64_t g = games.size(); g-- > 0;) {
        for (uint64_t ply = games[g].moves.size(); ply-- > 0;) {
            const Board board = positionOf(games[g], ply);
            expectSame(samples[g][ply], evaluated(*backwards, board), g, ply);
            if (++counter % 37 == 0) {
                const std::unique_ptr<Evaluator> cold(new Evaluator());
                expectSame(evaluated(*cold, board), samples[g][ply], g, ply);
            }
        }
    }
}

}  // namespace
