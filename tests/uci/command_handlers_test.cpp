/*
 * Checks the UCI command handlers in process by looking at the text they print, the options they
 * change and the state they leave in the shared SearchController. A command line is placed in the
 * Uci singleton, a handler runs on it, and the captured output and resulting state are compared
 * with expected values, mostly from tables of cases. Go lines take another path: parseGoLine
 * receives the line and the previous limits as values and returns new limits. Because the
 * singletons outlive each test, the fixture swaps in its own options and afterwards restores the
 * hash size and thread count and starts a new game.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "search/SearchController.h"
#include "search/TranspositionTable.h"
#include "support/EngineTables.h"
#include "support/TestPositions.h"
#include "uci/Uci.h"
#include "uci/UciOption.h"

namespace {

// std::getline drops the line ends, so output that ends in a newline yields no extra empty
// element, and empty output yields an empty vector. The tests rely on this when they use the size
// as the number of printed lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// Plays the moves on a board of its own, so the expected key never comes from the controller being
// tested. The check is an EXPECT because the ASSERT macros of gtest cannot be used in a function
// that returns a value.
uint64_t keyAfterMoves(const std::string& moves) {
    Board board;
    EXPECT_TRUE(board.setFromMoves(moves));
    return board.getHashKey();
}

uint64_t keyOfFen(const std::string& fen) {
    Board board;
    EXPECT_TRUE(board.setFromFen(fen));
    return board.getHashKey();
}

// The start position after e2e4 c7c5, with c6 as the en passant square the double step leaves.
// Reaching it through FEN plus moves must give the same key as reading it directly.
const std::string sicilianFen = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2";

// Runs one command line through its handler, as the command loop does, and returns what it
// printed on standard output.
std::string runLine(const std::string& text, void (Uci::*handler)()) {
    // Handlers take no arguments and find their command in uci->line, so it must be set before the
    // call. Only standard output is captured here; a caller that also wants standard error starts
    // that capture before calling and collects it afterwards.
    Uci* uci = Uci::getInstance();
    uci->line = text;
    testing::internal::CaptureStdout();
    (uci->*handler)();
    return testing::internal::GetCapturedStdout();
}

// The controller is shared by the whole test program: each test restores what it changes.
class UciHandlers : public testing::Test {
protected:
    void SetUp() override {
        // Runs before the first use of the singletons, so that the tables are ready for whatever
        // board work the controller does.
        ensureTables();
        controller = SearchController::getInstance();
        uci = Uci::getInstance();
        // Copies the pointers, not the options: the original objects stay untouched while the
        // tests write to the replacements.
        savedOptions = uci->options;
        ownOptions = {new UciOption("Hash", OPTION_SPIN, "128", "128", 1, 4096, ""),
                      new UciOption("Threads", OPTION_SPIN, "4", "4", 1, 8, ""),
                      new UciOption("Ponder", OPTION_CHECK, "true", "true"),
                      new UciOption("Clear Hash", OPTION_BUTTON, "", "")};
        uci->options = ownOptions;
        savedHashSize = controller->hashSizeMb;
        savedThreads = controller->threadCount;
        // The tests store into the table directly, as only a search does, and a search first
        // waits for the table's set-up (which writes to the start of every page, bucket 0's
        // entry included).
        controller->waitForTable();
    }
    void TearDown() override {
        // The saved pointers go back before the fixture's options are deleted; in the other order
        // uci->options would hold dangling pointers. gtest also runs TearDown after a failed
        // ASSERT, so an early exit from a test is cleaned up too.
        uci->options = savedOptions;
        for (UciOption* option : ownOptions) delete option;
        // The size number alone does not describe the table, since several sizes share one bucket
        // count and a test may change either. The null check must come before bucketCount is read.
        // When everything still matches, the table is kept and no reallocation is paid for.
        if (controller->hashSizeMb != savedHashSize || controller->table == nullptr ||
            controller->table->bucketCount != TranspositionTable::bucketsForSize(savedHashSize)) {
            controller->resizeTable(savedHashSize);
        }
        controller->threadCount = savedThreads;
        controller->newGame();
    }
    std::string optionValue(const std::string& name) const {
        return uci->getOption(name).getValue();
    }

    SearchController* controller = nullptr;
    Uci* uci = nullptr;
    std::vector<UciOption*> savedOptions;
    // Owned by the fixture. uci->options holds the same pointers during a test, so a value set by
    // a handler is visible through optionValue.
    std::vector<UciOption*> ownOptions;
    int64_t savedHashSize = 128;
    int32_t savedThreads = 1;
};

// Every field a "go" line may write, so that a case can say which ones it leaves alone.
struct GoFields {
    SearchMode mode;
    // The order matters because the cases fill this struct by position: each side's increment
    // follows its time, unlike in the command text. "wtime 60000 btime 50000 winc 1000 binc 500"
    // is therefore written 60000, 1000, 50000, 500.
    int64_t wtime, winc, btime, binc;
    int32_t movesToGo, depth;
    int64_t moveTime;
    bool ponder;
};

GoFields readFields(const SearchLimits& l) {
    return GoFields{l.mode,      l.whiteTime, l.whiteIncrement, l.blackTime, l.blackIncrement,
                    l.movesToGo, l.depth,     l.moveTime,       l.ponder};
}

// The inverse of readFields for these fields; other members of SearchLimits keep the values their
// constructor gives them.
SearchLimits limitsOf(const GoFields& f) {
    SearchLimits l;
    l.mode = f.mode;
    l.whiteTime = f.wtime;
    l.whiteIncrement = f.winc;
    l.blackTime = f.btime;
    l.blackIncrement = f.binc;
    l.movesToGo = f.movesToGo;
    l.depth = f.depth;
    l.moveTime = f.moveTime;
    l.ponder = f.ponder;
    return l;
}
}  // namespace

// A leftover from 11 to 17 in the result marks a field the line did not write. With wtime present,
// clock fields and movestogo that are not named become 0, while depth 16 and move time 17 survive.
// That holds even for "go depth 4 wtime 300", where the clock wins and the 4 is ignored. Ponder is
// written by every line.
TEST_F(UciHandlers, GoLinesSetTheirFieldsOnly) {
    // Numbers too large for a 64-bit field stop at these limits, but depth keeps only its low 32
    // bits: 4294967297 is 2^32 + 1 and gives depth 1.
    constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
    // Before each line: values that no line below produces (and "ponder" from the last line,
    // which only the word itself sets).
    const GoFields before{-9, 11, 12, 13, 14, 15, 16, 17, true};
    struct Case {
        std::string line;
        GoFields expected;
    };
    // Lines with no recognised leading choice, such as "go", "go nodes 1000" or "go btime 5000"
    // without wtime, fall back to mode 1 with depth 1. "infinite" takes precedence over
    // "searchmoves", giving mode 5 rather than 4.
    const Case cases[] = {
        {"go wtime 60000 btime 50000 winc 1000 binc 500",
         {0, 60000, 1000, 50000, 500, 0, 16, 17, false}},
        {"go wtime 60000 btime 50000 winc 1000 binc 500 movestogo 40",
         {0, 60000, 1000, 50000, 500, 40, 16, 17, false}},
        {"go movestogo 40 wtime 60000 btime 50000 winc 1000 binc 500",
         {0, 60000, 1000, 50000, 500, 40, 16, 17, false}},
        {"go wtime 60000 btime 50000", {0, 60000, 0, 50000, 0, 0, 16, 17, false}},
        {"go ponder wtime 1000 btime 2000 winc 10 binc 20",
         {0, 1000, 10, 2000, 20, 0, 16, 17, true}},
        {"go depth 4 wtime 300", {0, 300, 0, 0, 0, 0, 16, 17, false}},
        {"go ponder", {5, 11, 12, 13, 14, 15, 16, 17, true}},
        {"go infinite", {5, 11, 12, 13, 14, 15, 16, 17, false}},
        {"go depth 7", {1, 11, 12, 13, 14, 15, 7, 17, false}},
        {"go depth", {1, 11, 12, 13, 14, 15, 0, 17, false}},
        {"go depth 4294967297", {1, 11, 12, 13, 14, 15, 1, 17, false}},
        {"go depth -3", {1, 11, 12, 13, 14, 15, -3, 17, false}},
        {"go movetime 2000", {3, 11, 12, 13, 14, 15, 16, 2000, false}},
        {"go movetime 99999999999999999999", {3, 11, 12, 13, 14, 15, 16, I64_MAX, false}},
        {"go movestogo 30", {2, 11, 12, 13, 14, 30, 16, 17, false}},
        {"go searchmoves e2e4 d2d4", {4, 11, 12, 13, 14, 15, 16, 17, false}},
        {"go infinite searchmoves e2e4", {5, 11, 12, 13, 14, 15, 16, 17, false}},
        {"go btime 5000", {1, 11, 12, 13, 14, 15, 1, 17, false}},
        {"go nodes 1000", {1, 11, 12, 13, 14, 15, 1, 17, false}},
        {"go mate 3", {1, 11, 12, 13, 14, 15, 1, 17, false}},
        {"go", {1, 11, 12, 13, 14, 15, 1, 17, false}},
        {"go wtime 99999999999999999999 btime -99999999999999999999 winc -5 binc x",
         {0, I64_MAX, -5, I64_MIN, 0, 0, 16, 17, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The starting limits are rebuilt for each case, so no case depends on the one before it.
        const GoFields got = readFields(parseGoLine(c.line, limitsOf(before)));
        EXPECT_EQ(c.expected.mode, got.mode);
        EXPECT_EQ(c.expected.wtime, got.wtime);
        EXPECT_EQ(c.expected.winc, got.winc);
        EXPECT_EQ(c.expected.btime, got.btime);
        EXPECT_EQ(c.expected.binc, got.binc);
        EXPECT_EQ(c.expected.movesToGo, got.movesToGo);
        EXPECT_EQ(c.expected.depth, got.depth);
        EXPECT_EQ(c.expected.moveTime, got.moveTime);
        EXPECT_EQ(c.expected.ponder, got.ponder);
    }
}

// Each case starts from a position that is not the start position, so "left unchanged" and "reset
// to the start" give different keys. A refused move ends the list: after e1e3 is refused, g1f3 is
// not played although it would be legal. A refused FEN keeps the prior position and its moves are
// ignored.
TEST_F(UciHandlers, PositionForms) {
    const std::string prior = "g1f3 g8f6";
    struct Case {
        std::string line;
        uint64_t expectedKey;
        std::string infoLine;  // the one refusal line, empty when none is expected
    };
    const uint64_t priorKey = keyAfterMoves(prior);
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5", keyAfterMoves("e2e4 e7e5"), ""},
        {"position startpos", keyAfterMoves(""), ""},
        {"position startpos moves ", keyAfterMoves(""), ""},
        {"position fen " + std::string(KIWIPETE_FEN), keyOfFen(KIWIPETE_FEN), ""},
        {"position fen " + startPositionFen + " moves e2e4 c7c5", keyOfFen(sicilianFen), ""},
        {"position fen " + std::string(KIWIPETE_FEN) + " moves ", keyOfFen(KIWIPETE_FEN), ""},
        {"position", priorKey, ""},
        {"position somewhere else", priorKey, ""},
        {"position startpos moves e2e4 xx e7e5", keyAfterMoves("e2e4"),
         "info string illegal move xx refused, the moves before it are played"},
        {"position startpos moves e2e4 e2e4", keyAfterMoves("e2e4"),
         "info string illegal move e2e4 refused, the moves before it are played"},
        {"position fen " + startPositionFen + " moves e2e4 e7e5 e1e3 g1f3",
         keyAfterMoves("e2e4 e7e5"),
         "info string illegal move e1e3 refused, the moves before it are played"},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", priorKey,
         "info string FEN refused (no white king), position unchanged: 8/8/8/8/8/8/8/8 w - - 0 1"},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4", priorKey,
         "info string FEN refused (no white king), position unchanged: 8/8/8/8/8/8/8/8 w - - 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(controller->setPositionFromMoves(prior));
        const std::vector<std::string> lines = splitLines(runLine(c.line, &Uci::handlePosition));
        EXPECT_EQ(c.expectedKey, controller->board.getHashKey());
        // Also compares the board's key with computeHashKey, so a key that no longer agrees with
        // its board is caught.
        EXPECT_EQ(controller->board.computeHashKey(), controller->board.getHashKey());
        if (c.infoLine.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            // Must be fatal, because lines[0] is read next.
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ(c.infoLine, lines[0]);
        }
    }
}

// The table holds 16384 buckets per MB, with the size rounded down to a power of two and at least
// 1 MB. A request for 100 gives 64 * 16384 buckets, while hashSizeMb still reports 100; 0, -5 and
// a missing value all give 16384.
TEST_F(UciHandlers, HashSizes) {
    struct Case {
        std::string line;
        int64_t hashSizeMb;
        uint64_t buckets;
    };
    const Case cases[] = {
        {"setoption name Hash value 64", 64, 64 * 16384},
        {"setoption name Hash value 100", 100, 64 * 16384},
        {"setoption name Hash value 3", 3, 2 * 16384},
        {"setoption name Hash value 0", 0, 16384},
        {"setoption name Hash", 0, 16384},
        {"setoption name Hash value -5", -5, 16384},
        {"setoption name Hash value 4294967298", 2, 2 * 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Move move = Move{12, 28, EMPTY, 0, TYPE_QUIET};
        // Stored in the old table, so that the failed probe at the end of the pass shows the
        // contents were not carried over.
        controller->storeTableEntry(0xABCDEF0100000000ull, 5, 5, 0, BOUND_EXACT, move);
        testing::internal::CaptureStderr();
        runLine(c.line, &Uci::handleSetOption);
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_EQ(c.hashSizeMb, controller->hashSizeMb);
        ASSERT_NE(nullptr, controller->table);
        EXPECT_TRUE(controller->table->isAllocated());
        EXPECT_EQ(c.buckets, controller->table->bucketCount);
        EXPECT_EQ(0u, controller->table->age);
        TableEntry out;
        EXPECT_FALSE(controller->probeTableEntry(0xABCDEF0100000000ull, out, 0));  // a fresh table
    }
    // The last case was narrowed to 2 MB (2^32 + 2 keeps its low 32 bits), yet the option still
    // shows the text as it was sent.
    EXPECT_EQ("4294967298", optionValue("Hash"));
}

TEST_F(UciHandlers, UnallocatableHashKeepsThePreviousTable) {
    runLine("setoption name Hash value 2", &Uci::handleSetOption);
    // The table's set-up can still be writing after the handler returns. Without this wait it
    // could erase the entry stored below, which must survive both refusals.
    controller->waitForTable();
    TranspositionTable* before = controller->table;
    Move move = Move{12, 28, EMPTY, 0, TYPE_QUIET};
    controller->storeTableEntry(0xABCDEF0100000000ull, 5, 5, 0, BOUND_EXACT, move);
    // 2^31 - 1 MB cannot be addressed; 2^41 + 2^20 MB reads as 2^20 MB (1 TB), beyond the
    // memory of any machine that runs these tests.
    for (const char* size : {"2147483647", "2199024304128"}) {
        SCOPED_TRACE(size);
        testing::internal::CaptureStderr();
        const std::string out =
            runLine(std::string("setoption name Hash value ") + size, &Uci::handleSetOption);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ("info string Hash " + std::string(size) +
                      " refused (std::bad_alloc), the table of 2 MB stays in use\n",
                  out);
        // Position 0 means the message begins with this text; the remainder is left open.
        EXPECT_EQ(0u, err.find("Failed to allocate memory for transposition table: ")) << err;
        EXPECT_EQ(1u, splitLines(err).size());
        EXPECT_EQ(before, controller->table);
        EXPECT_EQ(2, controller->hashSizeMb);
        EXPECT_EQ("2", optionValue("Hash")) << "the option shows the size in use";
        EXPECT_EQ(2u * 16384, controller->table->bucketCount);
        TableEntry entry;
        EXPECT_TRUE(controller->probeTableEntry(0xABCDEF0100000000ull, entry, 0));
    }
}

// The refusal names the table actually in use, not the value it was asked for with.
TEST_F(UciHandlers, RefusedHashNamesTheSizeOfTheTableInUse) {
    struct Case {
        std::string value;
        std::string inUse;
    };
    // Each first value is accepted but rounded, for example 100 to 64 and "abc", read as 0, to 1.
    // The refusal that follows must report the rounded size and write it into the option.
    const Case cases[] = {{"-5", "1"}, {"100", "64"}, {"abc", "1"}, {"0", "1"}, {"3", "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        runLine("setoption name Hash value " + c.value, &Uci::handleSetOption);
        testing::internal::CaptureStderr();
        const std::string out =
            runLine("setoption name Hash value 2147483647", &Uci::handleSetOption);
        // The text is not needed, but the capture has to be closed before the next pass can start
        // another.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ("info string Hash 2147483647 refused (std::bad_alloc), the table of " + c.inUse +
                      " MB stays in use\n",
                  out);
        EXPECT_EQ(c.inUse, optionValue("Hash"));
    }
}

TEST_F(UciHandlers, OtherOptionsAndNames) {
    TranspositionTable* table = controller->table;
    Move move = Move{12, 28, EMPTY, 0, TYPE_QUIET};
    controller->storeTableEntry(0x1111111100000000ull, 5, 5, 0, BOUND_EXACT, move);
    // The age and the stored entry act as markers: any command that cleared or replaced the table
    // would disturb them.
    table->age = 4;

    runLine("setoption name Threads value 4", &Uci::handleSetOption);
    EXPECT_EQ(4, controller->threadCount);
    runLine("setoption name Ponder value anything at all", &Uci::handleSetOption);
    EXPECT_EQ("anything at all", optionValue("Ponder"));
    // Names are compared exactly: other case, or a trailing blank, matches nothing.
    runLine("setoption name hash value 64", &Uci::handleSetOption);
    runLine("setoption name Threads ", &Uci::handleSetOption);
    runLine("setoption name threads value 2", &Uci::handleSetOption);
    EXPECT_EQ("128", optionValue("Hash"));
    EXPECT_EQ("4", optionValue("Threads"));
    EXPECT_EQ(4, controller->threadCount);
    EXPECT_EQ(table, controller->table);
    EXPECT_EQ(4u, table->age);
    TableEntry out;
    // Shows the entry was really there, so its absence after "Clear Hash" is the work of that
    // command.
    EXPECT_TRUE(controller->probeTableEntry(0x1111111100000000ull, out, 0));

    runLine("setoption name Clear Hash", &Uci::handleSetOption);
    EXPECT_EQ("", optionValue("Clear Hash"));
    // Clearing empties the table in place: the pointer stays the same and only contents and age
    // are reset.
    EXPECT_EQ(table, controller->table);
    EXPECT_EQ(0u, table->age);
    EXPECT_FALSE(controller->probeTableEntry(0x1111111100000000ull, out, 0));
}

TEST_F(UciHandlers, NewGameResetsPositionTableAndLimits) {
    ASSERT_TRUE(controller->setPositionFromMoves("d2d4 d7d5"));
    // Each value differs from what a new game leaves, so a field that is not reset shows up. Depth
    // goes from 6 to its default of 5, not to 0.
    controller->limits = limitsOf(GoFields{3, 1, 2, 3, 4, 5, 6, 7, true});
    controller->threadCount = 6;
    TranspositionTable* table = controller->table;
    const uint64_t buckets = table->bucketCount;
    Move move = Move{12, 28, EMPTY, 0, TYPE_QUIET};
    controller->storeTableEntry(0x2222222200000000ull, 5, 5, 0, BOUND_EXACT, move);
    table->age = 9;

    runLine("ucinewgame", &Uci::handleNewGame);
    EXPECT_EQ(keyAfterMoves(""), controller->board.getHashKey());
    const GoFields got = readFields(controller->limits);
    EXPECT_EQ(0, got.mode);
    EXPECT_EQ(0, got.wtime);
    EXPECT_EQ(0, got.winc);
    EXPECT_EQ(0, got.btime);
    EXPECT_EQ(0, got.binc);
    EXPECT_EQ(0, got.movesToGo);
    EXPECT_EQ(5, got.depth);
    EXPECT_EQ(0, got.moveTime);
    EXPECT_FALSE(got.ponder);
    // Thread count and hash size are settings rather than game state, so they outlast the new
    // game.
    EXPECT_EQ(6, controller->threadCount);
    EXPECT_EQ(savedHashSize, controller->hashSizeMb);
    EXPECT_EQ(table, controller->table);
    EXPECT_EQ(buckets, table->bucketCount);
    EXPECT_EQ(0u, table->age);
    TableEntry out;
    EXPECT_FALSE(controller->probeTableEntry(0x2222222200000000ull, out, 0));
}

// A depth of at least 1 prints four lines, even when checkmate makes the count 0; a depth of 0 or
// less, or none, prints two and counts 1. The depth keeps its low 32 bits, so 4294967297 counts as
// depth 1 and gives 20.
TEST_F(UciHandlers, PerftReportsAndKeepsThePosition) {
    struct Case {
        std::string line;
        std::string moves;  // the position it counts
        int64_t count;
        bool nodeCountLine;
    };
    const Case cases[] = {
        {"perft 1", "", 20, true},
        {"perft 3", "", 8902, true},
        {"perft 2", "e2e4", 600, true},
        {"perft", "", 1, false},
        {"perft 0", "", 1, false},
        {"perft -1", "", 1, false},
        {"perft 4294967297", "", 20, true},
        {"perft 2", "f2f3 e7e5 g2g4 d8h4", 0, true},  // checkmated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(controller->setPositionFromMoves(c.moves));
        const uint64_t key = controller->board.getHashKey();
        const std::vector<std::string> lines = splitLines(runLine(c.line, &Uci::handlePerft));
        EXPECT_EQ(key, controller->board.getHashKey());
        const std::string count = std::to_string(c.count);
        if (c.nodeCountLine) {
            ASSERT_EQ(4u, lines.size());
            EXPECT_EQ("Node count: " + count, lines[1]);
            // Only the beginning is compared, since the elapsed time differs from run to run.
            EXPECT_EQ(0u, lines[2].find("Time: "));
        } else {
            ASSERT_EQ(2u, lines.size());
        }
        EXPECT_EQ("info Executing perft...", lines.front());
        EXPECT_EQ("info Finished perft: " + count, lines.back());
    }
}
