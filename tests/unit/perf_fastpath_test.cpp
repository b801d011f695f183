// The shortcuts of the hot paths against the plain ways they replace: the hinted best-first pick
// against the plain one, the legality test without making a move against make + king test, and
// the line tables against the rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine_tables.h"
#include "board/Legality.h"
#include "board/MoveIterator.h"
#include "core/Attacks.h"
#include "eval/Evaluator.h"
#include "search/MovePicker.h"
#include "search/SimplePVSearch.h"

namespace {

// A small fixed-seed generator: the cases stay the same from run to run.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    }
};

std::vector<int32_t> pickOrder(MoveList list, bool hinted, int32_t rescoreAt) {
    MoveIterator it(&list);
    std::vector<int32_t> order;
    while (list.cursor < list.size) {
        if (static_cast<int32_t>(order.size()) == rescoreAt) {
            // Something else changes a score between picks and withdraws the hint, as the
            // scoring of a stage does.
            list.moves[list.size - 1].score += 7;
            list.withdrawPickHint();
        }
        Move& move = hinted ? it.selectNextBestHinted() : it.selectNextBest();
        order.push_back(move.from * 64 + move.to);
    }
    return order;
}

TEST(PerfSelection, HintedPickKeepsThePlainOrder) {
    Lcg rng{12345};
    // Few distinct scores make long runs of ties, where the order of the plain pick depends on
    // its swaps; wide scores make every pick a fresh scan.
    const int32_t spreads[] = {1, 2, 3, 5, 40, 100000};
    for (const int32_t spread : spreads) {
        for (int32_t round = 0; round < 60; ++round) {
            MoveList list;
            list.clear();
            const int32_t size = static_cast<int32_t>(rng.next() % 60);
            for (int32_t i = 0; i < size; ++i)
                list.add(Move{i % 64, i / 64, EMPTY,
                              static_cast<int32_t>(rng.next() % static_cast<uint32_t>(spread)) - spread / 2,
                              TYPE_QUIET});
            list.cursor = size > 3 ? rng.next() % 3 : 0;  // picks may start past the front
            const int32_t rescoreAt = round % 3 == 0 ? static_cast<int32_t>(rng.next() % 8) : -1;
            SCOPED_TRACE(testing::Message() << "spread " << spread << " round " << round);
            EXPECT_EQ(pickOrder(list, false, rescoreAt), pickOrder(list, true, rescoreAt));
        }
    }
}

// Between hinted picks the list may grow, be picked plainly or be sorted: each withdraws the
// hint (or is seen by it), so the picks still follow the plain ones step for step.
TEST(PerfSelection, HintIsWithdrawnByGrowthPlainPicksAndSorts) {
    enum Step { HINTED, ADD_HIGH, PLAIN_AFTER_RESCORE, SORT_AFTER_RESCORE };
    const Step script[] = {HINTED, ADD_HIGH, HINTED, HINTED, PLAIN_AFTER_RESCORE, HINTED,
                           SORT_AFTER_RESCORE, HINTED, ADD_HIGH, HINTED, HINTED, HINTED};
    MoveList lists[2];
    for (MoveList& list : lists) {
        list.clear();
        for (int32_t i = 0; i < 8; ++i) list.add(Move{i, 0, EMPTY, i % 3 == 0 ? 20 : 10, TYPE_QUIET});
    }
    int32_t added = 0;
    for (const Step step : script) {
        int32_t picked[2] = {-1, -1};
        for (int32_t k = 0; k < 2; ++k) {
            MoveList& list = lists[k];
            MoveIterator it(&list);
            const bool hinted = k == 1;
            switch (step) {
                case HINTED:
                    picked[k] = (hinted ? it.selectNextBestHinted() : it.selectNextBest()).from;
                    break;
                case ADD_HIGH:
                    list.add(Move{20 + added, 1, EMPTY, 30 + added, TYPE_QUIET});
                    break;
                case PLAIN_AFTER_RESCORE:
                    list.moves[list.size - 1].score = 25;
                    picked[k] = it.selectNextBest().from;
                    break;
                case SORT_AFTER_RESCORE:
                    list.moves[list.size - 1].score = 99;
                    it.sortByScoreFrom(static_cast<int32_t>(list.cursor));
                    break;
            }
        }
        if (step == ADD_HIGH) ++added;
        EXPECT_EQ(picked[0], picked[1]) << "step " << step;
    }
}

TEST(PerfLines, TablesMatchTheRays) {
    ensureTables();
    for (Square a = 0; a < 64; ++a) {
        for (Square b = 0; b < 64; ++b) {
            const Bitboard straight = rookAttacksByRays(a, 0) & squareBit[b];
            const Bitboard diagonal = bishopAttacksByRays(a, 0) & squareBit[b];
            if (a == b || (straight == 0 && diagonal == 0)) {
                EXPECT_EQ(0u, lineThroughSquares[a][b]) << a << " " << b;
                EXPECT_EQ(0u, squaresBetween[a][b]) << a << " " << b;
                continue;
            }
            const Bitboard blockerA = squareBit[a], blockerB = squareBit[b];
            const Bitboard between = straight ? rookAttacksByRays(a, blockerB) & rookAttacksByRays(b, blockerA)
                                              : bishopAttacksByRays(a, blockerB) & bishopAttacksByRays(b, blockerA);
            EXPECT_EQ(between, squaresBetween[a][b]) << a << " " << b;
            const Bitboard line = straight ? (rookAttacksByRays(a, 0) & rookAttacksByRays(b, 0)) | blockerA | blockerB
                                           : (bishopAttacksByRays(a, 0) & bishopAttacksByRays(b, 0)) | blockerA | blockerB;
            EXPECT_EQ(line | between, lineThroughSquares[a][b]) << a << " " << b;
            EXPECT_EQ(lineThroughSquares[a][b], lineThroughSquares[b][a]);
        }
    }
}

// Every pseudo-legal move the test decides gets the answer of make + king test; the positions
// are walked by random legal moves from starts full of pins, checks, en-passant and castling.
TEST(PerfLegality, AgreesWithMakeAndKingTest) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
        "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1",
        "4k3/8/8/1b6/8/3N4/8/5K2 w - - 0 1",
        "3k4/8/8/8/3q4/8/3R4/3K4 w - - 0 1",
        "4k3/8/8/8/8/5n2/3r4/4K3 w - - 0 1",  // double check
        "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
    };
    Lcg rng{777};
    int64_t decided = 0;
    for (const char* fen : starts) {
        Board board = boardFromFen(fen);
        for (int32_t ply = 0; ply < 60; ++ply) {
            const Color side = board.sideToMove;
            KingSafety safety{0, 0, 0};
            ASSERT_TRUE(readKingSafety(board, side, safety)) << fen;
            EXPECT_EQ(safety.checkers != 0, board.isInCheck());
            MoveIterator it;
            if (safety.checkers != 0)
                board.addEvasionMoves(it, side);
            else
                board.addAllMoves(it, side);
            std::vector<Move> legal;
            for (uint64_t i = 0; i < it.list->size; ++i) {
                const Move move = it.list->moves[i];
                UndoRecord undo;
                board.makeMove(move, undo);
                const bool safe = !board.isSquareAttacked(side, board.kingSquare[side]);
                board.unmakeMove(undo);
                if (safe) legal.push_back(move);
                if (needsMakeToJudge(board, move, safety)) continue;
                ++decided;
                EXPECT_EQ(safe, keepsKingSafe(board, move, safety))
                    << fen << " ply " << ply << " move " << move.from << "-" << move.to;
            }
            if (legal.empty()) break;
            UndoRecord undo;
            board.makeMove(legal[rng.next() % legal.size()], undo);
        }
    }
    EXPECT_GT(decided, 5000);
}

TEST(PerfLegality, CastlingAndEnPassantAreLeftToMakeAndWeirdKingsRefused) {
    const Board board = boardFromFen("r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1");
    KingSafety safety{0, 0, 0};
    ASSERT_TRUE(readKingSafety(board, BLACK, safety));
    EXPECT_TRUE(needsMakeToJudge(board, Move{60, 62, EMPTY, 0, 0}, safety));
    EXPECT_TRUE(needsMakeToJudge(board, Move{60, 58, EMPTY, 0, 0}, safety));
    EXPECT_TRUE(needsMakeToJudge(board, Move{27, 20, EMPTY, 0, 0}, safety));   // d4xe3
    EXPECT_FALSE(needsMakeToJudge(board, Move{27, 19, EMPTY, 0, 0}, safety));  // d4d3
    EXPECT_FALSE(needsMakeToJudge(board, Move{60, 61, EMPTY, 0, 0}, safety));
    Board noKing = board;
    noKing.removePiece(BLACK_KING, 60);
    EXPECT_FALSE(readKingSafety(noKing, BLACK, safety));
}

// Perft's last level takes the moves of each picking stage in list order: the same moves as the
// best-first selection, each once, whatever the stage (evasions, winning and losing captures,
// killers, quiet moves).
TEST(PerfAnyOrder, HandsOutTheSameMovesAsTheSelection) {
    const std::vector<std::string> fens = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/8/8/8/4q3/R3K2R w KQ - 0 1",  // in check
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    ensureTables();
    for (const std::string& fen : fens) {
        const Board board = boardFromFen(fen);
        const bool inCheck = board.isSquareAttacked(board.sideToMove, board.kingSquare[board.sideToMove]);
        auto search = std::make_unique<SimplePVSearch>();
        // A quiet killer and one that is a capture here, so both killer paths run.
        search->killers[1][0] = Move{8, 16, EMPTY, 0, TYPE_KILLER1};
        search->killers[1][1] = Move{12, 28, EMPTY, 0, TYPE_KILLER2};
        auto collect = [&](bool anyOrder) {
            Move noHash = ::emptyMove;
            MovePicker picker(*search, board, noHash, inCheck, 1, anyOrder ? PICK_ANY_ORDER : PICK_ALL);
            std::vector<int32_t> keys;
            for (;;) {
                const Move& move = picker.next();
                if (move.from == NO_SQUARE) break;
                keys.push_back(move.from + 64 * move.to + 4096 * move.promotion);
                EXPECT_LE(keys.size(), 256U) << fen;
                if (keys.size() > 256U) break;
            }
            std::sort(keys.begin(), keys.end());
            return keys;
        };
        const std::vector<int32_t> selected = collect(false);
        EXPECT_FALSE(selected.empty()) << fen;
        EXPECT_EQ(collect(true), selected) << fen;
    }
}

}  // namespace
