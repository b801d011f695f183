#pragma once
// The search object: limits, counters, root list, killers, history and the evaluator, with
// every node search as a member.
#include <cstdint>
#include <string>

#include "board/Board.h"
#include "board/MoveIterator.h"
#include "eval/Evaluator.h"

class SearchController;

constexpr int32_t MAX_PLY = 100;        // killer table covers plies 0..100
constexpr int32_t MAX_ITERATIONS = 98;  // iteration histories hold iterations 1..98
constexpr int32_t PV_SIZE = 101;

struct NodeInfo {
    bool inCheck;
    Move lastMove;
};

struct PrincipalVariation {
    int32_t length;
    Move moves[PV_SIZE];

    void clear() {
        length = 0;
        for (Move& m : moves) m = emptyMove;
    }
};

std::string moveToString(const Move& move);

class SimplePVSearch {
public:
    SimplePVSearch();
    virtual ~SimplePVSearch() {}

    virtual void search(Board& board);
    virtual int64_t perft(Board& board, int32_t depth, int32_t ply);
    virtual int32_t getLastScore() { return lastScore; }

    bool shouldStop();
    int64_t currentTimeMs() const;
    void updatePv(PrincipalVariation& pv, const PrincipalVariation& childPv, const Move& move);

    int32_t iterativeDeepening(Board& board);
    int32_t searchRoot(Board& board, bool& inCheck, int32_t& alpha, int32_t& beta, int32_t depth,
                       int32_t ply, PrincipalVariation& pv);
    void printInfo(const PrincipalVariation& pv, int32_t score, int64_t timeMs, int32_t hashfull,
                   int32_t depth, int32_t selDepth, int32_t alpha, int32_t beta);
    int32_t searchPv(Board& board, NodeInfo& info, int32_t alpha, int32_t beta, int32_t depth,
                     int32_t ply, PrincipalVariation& pv);
    int32_t searchZeroWindow(Board& board, NodeInfo& info, int32_t beta, int32_t depth,
                             int32_t ply, PrincipalVariation& pv, bool allowNull);
    int32_t searchQuiescence(Board& board, NodeInfo& info, int32_t alpha, int32_t beta,
                             int32_t depth, int32_t ply, PrincipalVariation& pv, bool pvNode);

    void scoreMoves(const Board& board, MoveIterator& iterator);
    Move& nextMove(const Board& board, MoveIterator& iterator, Move& hashMove, bool inCheck,
                   int32_t ply);
    Move& nextQuiescenceMove(const Board& board, MoveIterator& iterator, Move& hashMove,
                             bool inCheck);
    void updateKillers(const Board& board, Move move, int32_t ply);
    void addHistory(Piece piece, Square to, int32_t depth);

    int32_t maxDepth;
    int32_t lastScore;
    bool outputEnabled;
    int64_t timeBudgetMs;
    int64_t startTimeMs;
    int64_t elapsedMs;
    bool fixedDepth;
    bool infinite;
    int64_t nodes;
    int64_t deadline;  // monotonic microseconds
    MoveIterator rootMoves;
    Move killers[MAX_PLY + 1][2];
    int64_t rootNodeCounts[MAX_MOVES];
    int32_t history[13][64];
    Evaluator evaluator;
    SearchController* controller;
    Move emptyMove;
    bool rootInCheck;
    int32_t selDepth;
    int32_t aspirationDelta;
};

extern SimplePVSearch globalSearch;
