#pragma once
// The search object: limits, counters, root list, killers, history and the evaluator, with
// every node search as a member.
#include <atomic>
#include <cstdint>
#include <string>

#include "board/Board.h"
#include "board/MoveIterator.h"
#include "eval/Evaluator.h"
#include "search/TimeManager.h"
#include "search/TranspositionTable.h"

class SearchController;
struct MovePicker;

constexpr int32_t MAX_PLY = 100;          // killer table covers plies 0..100
constexpr int32_t OPEN_DEPTH_LIMIT = 80;  // the last iteration of timed and open-ended searches
constexpr int32_t MAX_ITERATIONS = 98;    // iteration histories hold iterations 1..98
constexpr int32_t PV_SIZE = 101;
constexpr int32_t MAX_SEARCH_PLY = 98;  // deeper nodes return their static evaluation
// The score of a root move whose pre-ordering value was cut short by a stop: below every score a
// finished quiescence search can give, so such a move never sorts above one valued in full.
constexpr int32_t UNVALUED_ROOT_SCORE = -MAX_SCORE - 1;
// A mate at the deepest searched ply (one past MAX_SEARCH_PLY) must still be a mate score.
static_assert(MAX_SEARCH_PLY + 1 <= MATE_RANGE, "mates of the deepest plies leave the mate range");

// History entries stay at or below this: when a cut-off would pass it the whole table is
// halved, which keeps the order of the entries and leaves ample room below INT32_MAX for the
// piece-square and bonus terms that the quiet-move score adds to it.
constexpr int32_t HISTORY_LIMIT = 1 << 28;

struct NodeInfo {
    bool inCheck;
    Move lastMove;
};

// A move of a node's move loop, made on the board by makeNextMove.
struct MadeMove {
    Move move;
    Piece moved;  // the moving piece, read before the move was made
    bool quiet;   // no capture, en passant or promotion: a move that teaches the ordering
    UndoRecord undo;
    NodeInfo child;  // the child's: in check, and the move that led there
};

struct PrincipalVariation {
    int32_t length;
    Move moves[PV_SIZE];

    void clear() {
        length = 0;
        for (Move& m : moves) m = emptyMove;
    }
};

// A root line as it was reported: the line, the score shown and the depth, selective depth and
// window it was shown with. The last "info" line of a search repeats the one it plays.
struct ReportedLine {
    PrincipalVariation pv;
    int32_t score;
    int32_t depth;
    int32_t selDepth;
    int32_t alpha;
    int32_t beta;
};

std::string moveToString(const Move& move);
// The table's fill estimate in permill for the "info" lines; 0 without a controller.
int32_t tableFillOf(SearchController* controller);

// Nodes per second over a time in milliseconds; under a millisecond counts as one.
inline int64_t nodesPerSecond(int64_t nodes, int64_t timeMs) {
    return nodes * 1000 / (timeMs > 1 ? timeMs : 1);
}

// Half-width of the aspiration window from the scores of the last three iterations.
int32_t aspirationHalfWidth(int32_t lastScore, int32_t previousScore, int32_t earlierScore);

// What the iterative deepening keeps of its finished iterations for the time control.
struct IterationHistory {
    int64_t elapsedMs[MAX_ITERATIONS + 1];  // the time control's clock at each iteration's end
    int32_t scores[MAX_ITERATIONS + 1];
    Square easyFrom;  // the easy move while it stays the best move, NO_SQUARE for none
    Square easyTo;
};

class SimplePVSearch {
public:
    SimplePVSearch();
    virtual ~SimplePVSearch() {}

    // One whole search, its clock starting now.
    virtual void search(Board& board);
    // The time control's origin (negative or in the future: now) and the deadline of
    // `timeBudgetMs` from it, never less than `floorMicros` from now. The search thread sets
    // them before "go" returns, so that a "ponderhit" (continueOnClock) always comes after and
    // its clock is the one that holds.
    void startClock(int64_t originMicros, int64_t floorMicros = MIN_SEARCH_MICROS);
    // The search on the clock that startClock has set.
    void searchOnStartedClock(Board& board);
    // "ponderhit": the open search goes on as a timed one of `budgetMs`, counted from nowMicros.
    void continueOnClock(int64_t budgetMs, int64_t nowMicros);
    // "ponderhit" of a search whose go line asks for a depth: it goes on as a fixed-depth search
    // to `depth`. False when it is already searching a deeper iteration (the caller stops it).
    bool continueToDepth(int32_t depth);
    virtual int64_t perft(Board& board, int32_t depth, int32_t ply);
    virtual int32_t getLastScore() { return lastScore; }

    bool shouldStop();
    // Whether the search has been stopped, by the flag or by a deadline that the clock test
    // has seen pass; reads no clock.
    bool stopSeen() const;
    // The table as every node search reaches it: through the controller, and a search object
    // without one (tests of a single node search) searches without a table, every probe a miss.
    bool probeTable(uint64_t key, TableEntry& out, int32_t ply);
    void storeTable(uint64_t key, int32_t score, int32_t depth, int32_t ply, uint8_t bound,
                    const Move& move);
    int64_t currentTimeMs() const;
    // Time spent as the time control counts it: since the go line, or since "ponderhit".
    int64_t clockElapsedMs() const;
    void updatePv(PrincipalVariation& pv, const PrincipalVariation& childPv, const Move& move);

    int32_t iterativeDeepening(Board& board);
    // The legal moves of the root position into rootMoves (rootInCheck already set).
    void buildRootMoves(Board& board);
    // Values each root move by a quiescence search after it and sorts the list best first.
    void preorderRootMoves(Board& board);
    // Puts the root moves that an answer needs first at the front of rootMoves, for a timed
    // search whose deadline may cut the pre-ordering short.
    void orderForShortTime(Board& board);
    // The time control at the end of iteration k: whether the search ends here.
    bool iterationEndsSearch(int32_t k, int32_t score, const Move& bestMove,
                             IterationHistory& record);
    void writeBestMove(const Board& board, const Move& bestMove, const Move& ponderMove);
    int32_t searchRoot(Board& board, bool& inCheck, int32_t& alpha, int32_t& beta, int32_t depth,
                       int32_t ply, PrincipalVariation& pv);
    // Keeps the root line about to be shown at `depth`, with its shown score and window, as what
    // a stop of this pass may play.
    void keepShownLine(const PrincipalVariation& pv, int32_t score, int32_t depth, int32_t alpha,
                       int32_t beta);
    void printInfo(const PrincipalVariation& pv, int32_t score, int64_t timeMs, int32_t hashfull,
                   int32_t depth, int32_t selDepth, int32_t alpha, int32_t beta);
    int32_t searchPv(Board& board, NodeInfo& info, int32_t alpha, int32_t beta, int32_t depth,
                     int32_t ply, PrincipalVariation& pv);
    int32_t searchZeroWindow(Board& board, NodeInfo& info, int32_t beta, int32_t depth, int32_t ply,
                             PrincipalVariation& pv, bool allowNull);
    // The null-move step of a zero-window node: true when the node ends with `result`.
    bool nullMoveCuts(Board& board, int32_t beta, int32_t depth, int32_t ply, uint64_t key,
                      PrincipalVariation& childPv, int32_t& result);
    // A zero-window child searched `reduction` plies short, and searched again deeper when
    // that fails high.
    int32_t searchReducedChild(Board& board, NodeInfo& childInfo, int32_t beta, int32_t newDepth,
                               int32_t reduction, int32_t ply, PrincipalVariation& childPv);
    int32_t searchQuiescence(Board& board, NodeInfo& info, int32_t alpha, int32_t beta,
                             int32_t depth, int32_t ply, PrincipalVariation& pv, bool pvNode);

    // The cut-off updates of the move ordering that the move picker reads.
    void updateKillers(const Board& board, Move move, int32_t ply);
    // The per-move work every node search shares: makes the move with the child's table entry
    // prefetched and fills in the child's NodeInfo (does the move give check). A move that
    // leaves the mover's king attacked is unmade again and false returned.
    bool makeLegalMove(Board& board, const Move& move, UndoRecord& undo, NodeInfo& child);
    // The picker's next legal move made on the board (illegal ones are passed over); false
    // once the picker is used up.
    bool makeNextMove(MovePicker& picker, Board& board, MadeMove& made);
    // A score above the best so far becomes the best; above alpha too, it raises alpha and
    // its move leads the line.
    void keepBest(int32_t score, const Move& move, const PrincipalVariation& childPv, int32_t& best,
                  int32_t& alpha, Move& bestMove, PrincipalVariation& pv);
    // Credits a quiet move that caused a cut-off with depth * depth.
    void addHistory(Piece piece, Square to, int32_t depth);

    // The last iteration allowed; "ponderhit" may lower it under a running search.
    std::atomic<int32_t> maxDepth;
    int32_t lastScore;
    bool outputEnabled;
    // The budget, the deadline, the time control's origin and `infinite` change under a
    // running search on "ponderhit" (from the main thread): the new values are stored before
    // `infinite` is cleared with release order, and read after it is seen cleared.
    std::atomic<int64_t> timeBudgetMs;
    int64_t startTimeMs;
    std::atomic<int64_t> clockStartMs;  // the time control counts from here (ms)
    // Read after `infinite` (acquire): a ponderhit sets it before it clears `infinite`.
    std::atomic<bool> fixedDepth;
    std::atomic<bool> infinite;
    // A timed search reads the clock when none of these bits of its node count is set.
    std::atomic<int32_t> clockCheckMask;
    // The iteration under way (0 before the first), for a ponderhit that sets a depth.
    std::atomic<int32_t> currentIteration;
    int64_t nodes;
    std::atomic<int64_t> deadline;  // monotonic microseconds
    // Set by the clock test of a timed search once it has seen the deadline pass, cleared when
    // a search starts. The clock is read only every few hundred or thousand nodes: without it
    // the root's next move would run on to the next clock read. Never set while `infinite` holds,
    // so a pondering search that "ponderhit" turns into a timed one starts its clock tests afresh.
    bool deadlinePassed;
    MoveIterator rootMoves;
    Move killers[MAX_PLY + 1][2];
    int64_t rootNodeCounts[MAX_MOVES];
    int32_t history[13][64];
    Evaluator evaluator;
    SearchController* controller;
    bool rootInCheck;
    int32_t selDepth;
    int32_t aspirationDelta;

    // What the root search has shown of the iteration in hand, for an iteration that a stop cuts
    // short: the best line of the current pass whose search ended, exact or failing high, as it
    // was shown (an empty line before the pass has shown one); and whether the move played so
    // far (the best of the last whole iteration) has been searched to its end in that pass.
    Move previousBest;
    bool previousBestSearched;
    ReportedLine proven;
};

extern SimplePVSearch globalSearch;
