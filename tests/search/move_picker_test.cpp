// Staged move selection: the exact order on a crafted position, stale stored moves, every
// pseudo-legal move exactly once over whole trees, the evasion road, killers and history, and
// the any-order form of perft's last level.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "search/MovePicker.h"
#include "search/SimplePVSearch.h"
#include "support/MoveSets.h"
#include "support/TestPositions.h"

using namespace move_sets;

namespace {

// Runs the selection of one node to its end. Fails the test when it does not end within a
// bound that no list can reach (a selection that keeps returning moves).
std::vector<Move> runSelection(SimplePVSearch& search, const Board& board, Move hashMove,
                               bool inCheck, int32_t ply, bool quiescence) {
    MovePicker picker(search, board, hashMove, inCheck, ply,
                      quiescence ? PICK_CAPTURES_ONLY : PICK_ALL);
    std::vector<Move> out;
    for (int32_t guard = 0; guard < 2 * MAX_MOVES; ++guard) {
        const Move& m = picker.next();
        if (m.from == NO_SQUARE) {
            EXPECT_EQ(STAGE_END, picker.stage);
            // The end is sticky.
            const Move& again = picker.next();
            EXPECT_EQ(NO_SQUARE, again.from);
            return out;
        }
        out.push_back(m);
    }
    ADD_FAILURE() << "selection does not end";
    return out;
}

std::vector<std::string> texts(const std::vector<Move>& moves) {
    std::vector<std::string> out;
    for (const Move& m : moves) out.push_back(moveText(m));
    return out;
}

// What the selection must hand out: every move of `reference` once (a promotion handed out
// before generation hides none of the other promotions on its squares), plus the early moves
// themselves.
// `extraEarlyAllowed`: an early move may lie outside the reference (a hash move that is no
// evasion, a quiet hash move in quiescence).
void expectEachOnce(const std::vector<Move>& got, std::vector<MoveTriple> reference,
                    const std::vector<Move>& early, bool extraEarlyAllowed,
                    const std::string& context) {
    for (const Move& e : early) {
        if (extraEarlyAllowed &&
            std::find(reference.begin(), reference.end(), triple(e)) == reference.end()) {
            reference.push_back(triple(e));
            std::sort(reference.begin(), reference.end());
        }
    }
    std::vector<MoveTriple> gotTriples;
    for (const Move& m : got) gotTriples.push_back(triple(m));
    std::sort(gotTriples.begin(), gotTriples.end());
    EXPECT_TRUE(std::adjacent_find(gotTriples.begin(), gotTriples.end()) == gotTriples.end())
        << context << ": a move came out twice";
    EXPECT_EQ(reference, gotTriples) << context;
}

void setKillers(SimplePVSearch& search, int32_t ply, const Move& first, const Move& second) {
    search.killers[ply][0] = first;
    search.killers[ply][0].type = TYPE_KILLER1;
    search.killers[ply][1] = second;
    search.killers[ply][1].type = TYPE_KILLER2;
}

Move hashMoveOf(const std::string& text, Color color) {
    if (text.empty()) return emptyMove;
    Move m = moveFrom(text, color);
    m.type = TYPE_HASH;
    return m;
}

// White: hash move, capture promotions, captures by victim, en passant, a queen taking a rook
// whose exchange comes out even (rook recaptures, the rook behind the queen retakes), two
// losing captures, two killers, push promotions, castling, quiet moves and one pawn push.
const char* const ORDER_FEN = "r1b2k2/1P2p3/8/r2pP1b1/2pn1p2/Q1P4N/8/R3K2R w K d6 0 1";

// The piece moves of ORDER_FEN that reach the quiet stage, in the order their history values
// put them (40000, 39000, ...): far apart enough that no piece-square gain reorders them.
const char* const QUIET_ORDER[] = {"e1f1", "a3d6", "h3f2", "a1b1", "a3c5", "h1h2", "e1d2",
                                   "a3b3", "a1c1", "a3a4", "h1g1", "e1e2", "a3b2", "a1a2",
                                   "h1f1", "a3c1", "e1d1", "a3a2", "e1f2"};

}  // namespace

TEST(SearchMoveOrdering, CraftedPositionComesOutInTheExactOrder) {
    Board board = boardFromFen(ORDER_FEN);
    auto search = std::make_unique<SimplePVSearch>();
    const int32_t ply = 3;
    setKillers(*search, ply, moveFrom("a3b4"), moveFrom("h3g1"));
    int32_t history = 40000;
    for (const char* text : QUIET_ORDER) {
        const Move m = moveFrom(text);
        search->history[board.squarePieces[m.from]][m.to] = history;
        history -= 1000;
    }
    const Move hash = hashMoveOf("a1d1", WHITE);

    const std::vector<Move> got = runSelection(*search, board, hash, false, ply, false);
    // clang-format off
    std::vector<std::string> expected = {
        "a1d1",                                                          // hash move
        "b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7c8q", "b7c8n", "b7c8r", "b7c8b",  // capture promotions
        "c3d4", "h3g5", "e5d6",                                          // captures by difference
        "a3a5",                                                          // even exchange
        "a3b4", "h3g1",                                                  // killers
        "b7b8q", "b7b8n", "b7b8r", "b7b8b",                              // push promotions
        "e1g1"};                                                         // castling
    // clang-format on
    for (const char* text : QUIET_ORDER) expected.push_back(text);
    expected.push_back("e5e6");  // typed pawn push: a flat 1000
    expected.push_back("h3f4");  // losing captures by exchange value: -315, then -1180
    expected.push_back("a3e7");
    ASSERT_EQ(expected, texts(got));

    // Types and scores as handed out.
    EXPECT_EQ(TYPE_HASH, got[0].type);
    EXPECT_EQ(TYPE_PROMOTION_CAPTURE, got[1].type);
    EXPECT_EQ(95000, got[1].score);
    EXPECT_EQ(60315, got[9].score);   // pawn takes knight
    EXPECT_EQ(60005, got[10].score);  // knight takes bishop
    EXPECT_EQ(60000, got[11].score);  // en passant
    EXPECT_EQ(TYPE_GOOD_CAPTURE, got[12].type);
    EXPECT_EQ(60000, got[12].score);  // dearer takes cheaper with an exchange value of exactly 0
    EXPECT_EQ(TYPE_KILLER1, got[13].type);
    EXPECT_EQ(TYPE_KILLER2, got[14].type);
    EXPECT_EQ(90000, got[15].score);
    EXPECT_EQ(50050, got[19].score);
    EXPECT_EQ(1000, got[got.size() - 3].score);
    EXPECT_EQ(TYPE_BAD_CAPTURE, got[got.size() - 2].type);
    EXPECT_EQ(-315 - 24000, got[got.size() - 2].score);
    EXPECT_EQ(-1180 - 24000, got[got.size() - 1].score);

    // The quiescence form: the hash move, the captures with the push promotions among them, the
    // losing captures handed out last instead of being deferred.
    const std::vector<Move> quiet = runSelection(*search, board, hash, false, ply, true);
    const std::vector<std::string> expectedQuiescence = {
        "a1d1",  "b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7c8q", "b7c8n", "b7c8r", "b7c8b", "b7b8q",
        "b7b8n", "b7b8r", "b7b8b", "c3d4",  "h3g5",  "e5d6",  "a3a5",  "h3f4",  "a3e7"};
    EXPECT_EQ(expectedQuiescence, texts(quiet));
}

TEST(SearchMoveOrdering, SelectionReturnsReferencesToTheStoredMoves) {
    Board board = boardFromFen(ORDER_FEN);
    auto search = std::make_unique<SimplePVSearch>();
    setKillers(*search, 0, moveFrom("a3b4"), moveFrom("h3g1"));
    // The hash move is the picker's own copy: a temporary handed in may go at once.
    MovePicker picker(*search, board, hashMoveOf("a1d1", WHITE), false, 0, PICK_ALL);
    EXPECT_EQ(&picker.hashMove, &picker.next());
    EXPECT_EQ("a1d1", moveText(picker.hashMove));
    for (int32_t i = 0; i < 12; ++i) picker.next();
    EXPECT_EQ(&search->killers[0][0], &picker.next());
    EXPECT_EQ(&search->killers[0][1], &picker.next());
}

namespace {
struct StaleCase {
    const char* name;
    const char* fen;
    const char* hash;     // "" for none
    const char* killer1;  // "" for the empty move
    const char* killer2;
    std::vector<std::string> first;    // the moves that must come out first, in order
    std::vector<std::string> skipped;  // moves that must not come out at all
    const char* last;                  // the move that must come out last, "" for any
};
}  // namespace

TEST(SearchMoveOrdering, StaleStoredMovesNeverHideOrRepeatAMove) {
    // clang-format off
    const StaleCase cases[] = {
        // A killer from a position where a rook went e7e8 is no move here: the four promotions of
        // the pawn on e7 must all still come out in the quiet stage.
        {"failed killer on promotion squares", "1k6/4P3/8/8/8/8/8/4K2R w - - 0 1",
         "", "e7e8", "", {}, {}, ""},
        // The killer's target now holds a defended pawn: not a killer here, but the capture still
        // comes out once, last, as a losing capture.
        {"killer onto an occupied square", "1k1r4/3p4/8/8/8/8/8/3QK3 w - - 0 1",
         "", "d1d7", "", {}, {}, "d1d7"},
        {"hash move from an empty square", "1k6/4P3/8/8/8/8/8/4K2R w - - 0 1",
         "a1a8", "", "", {}, {}, ""},
        // Refused for want of a promotion piece: the promotions themselves must still come out.
        {"hash move without its promotion piece", "1k6/4P3/8/8/8/8/8/4K2R w - - 0 1",
         "e7e8", "", "", {}, {}, ""},
        {"killer equal to the hash move", "1k6/8/8/8/8/8/8/4K2R w K - 0 1",
         "h1h5", "h1h5", "e1f1", {"h1h5", "e1f1"}, {}, ""},
        {"two equal killers", "1k6/8/8/8/8/8/8/4K2R w K - 0 1",
         "", "e1f1", "e1f1", {"e1f1"}, {}, ""},
        {"killer that is the en-passant capture", "1k6/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
         "", "e5d6", "e1d1", {"e5d6", "e1d1"}, {}, ""},
        {"castling killer without the right", "1k6/8/8/8/8/8/8/4K2R w - - 0 1",
         "", "e1g1", "", {}, {}, ""},
        // A promotion handed out first hides none of the other promotions on its squares.
        {"queen promotion hash move", "1k6/4P3/8/8/8/8/8/4K2R w - - 0 1",
         "e7e8q", "", "", {"e7e8q"}, {}, ""},
        {"knight promotion hash move", "1k6/4P3/8/8/8/8/8/4K2R w - - 0 1",
         "e7e8n", "", "", {"e7e8n"}, {}, ""},
        // A capture promotion as the hash move.
        {"capture promotion hash move", "1k1r4/4P3/8/8/8/8/8/4K2R w - - 0 1",
         "e7d8q", "", "", {"e7d8q"}, {}, ""},
    };
    // clang-format on
    for (const StaleCase& c : cases) {
        Board board = boardFromFen(c.fen);
        auto search = std::make_unique<SimplePVSearch>();
        const Move k1 = *c.killer1 ? moveFrom(c.killer1) : emptyMove;
        const Move k2 = *c.killer2 ? moveFrom(c.killer2) : emptyMove;
        setKillers(*search, 5, k1, k2);
        const Move hash = hashMoveOf(c.hash, WHITE);
        const std::vector<Move> got = runSelection(*search, board, hash, false, 5, false);
        const std::vector<std::string> gotTexts = texts(got);

        std::vector<MoveTriple> reference = pseudoLegalMoves(board, false);
        for (const std::string& s : c.skipped) {
            const auto at = std::find(gotTexts.begin(), gotTexts.end(), s);
            EXPECT_TRUE(at == gotTexts.end()) << c.name << ": " << s << " came out";
            reference.erase(std::remove(reference.begin(), reference.end(), triple(moveFrom(s))),
                            reference.end());
        }
        std::vector<MoveTriple> gotTriples;
        for (const Move& m : got) gotTriples.push_back(triple(m));
        std::sort(gotTriples.begin(), gotTriples.end());
        EXPECT_EQ(reference, gotTriples) << c.name;
        ASSERT_GE(gotTexts.size(), c.first.size()) << c.name;
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(c.first[i], gotTexts[i]) << c.name;
        if (*c.last) {
            ASSERT_FALSE(gotTexts.empty()) << c.name;
            EXPECT_EQ(c.last, gotTexts.back()) << c.name;
        }
    }
}

namespace {
// Walks the legal tree of a position and, at every node, runs both selection forms with random
// hash and killer moves: valid moves of the node, moves of other nodes (stale), moves with
// random squares or promotion pieces, and the empty move.
class SelectionWalker {
public:
    explicit SelectionWalker(uint32_t seed) : random(seed), search(new SimplePVSearch()) {}

    void walk(Board& board, int32_t depth, int32_t ply) {
        checkNode(board, ply);
        if (depth == 0) return;
        for (const Move& m : legalMoves(board)) {
            UndoRecord undo;
            board.makeMove(m, undo);
            walk(board, depth - 1, ply + 1);
            board.unmakeMove(undo);
        }
    }

    int64_t nodes = 0;

private:
    Move randomCandidate(const std::vector<Move>& here) {
        switch (random() % 6) {
            case 0:
                return emptyMove;
            case 1:
            case 2:
                if (!here.empty()) return here[random() % here.size()];
                return emptyMove;
            case 3:
                if (!seen.empty()) return seen[random() % seen.size()];
                return emptyMove;
            case 4: {
                Move m{static_cast<int32_t>(random() % 64), static_cast<int32_t>(random() % 64),
                       EMPTY, 0, 0};
                return m;
            }
            default: {
                Move m = here.empty() ? emptyMove : here[random() % here.size()];
                m.promotion = static_cast<int32_t>(random() % 13);
                return m;
            }
        }
    }

    void checkNode(const Board& board, int32_t ply) {
        ++nodes;
        const bool inCheck =
            board.isSquareAttacked(board.sideToMove, board.kingSquare[board.sideToMove]);
        MoveIterator all;
        board.addAllMoves(all, board.sideToMove);
        std::vector<Move> here(all.list->moves, all.list->moves + all.list->size);
        const int32_t killerPly = ply % (MAX_PLY + 1);
        for (int32_t trial = 0; trial < 2; ++trial) {
            Move hash = randomCandidate(here);
            hash.score = 0;
            hash.type = TYPE_HASH;
            Move k1 = randomCandidate(here);
            Move k2 = randomCandidate(here);
            k1.promotion = EMPTY;  // the killer update never keeps a promotion
            k2.promotion = EMPTY;
            setKillers(*search, killerPly, k1, k2);
            const Move killer1 = search->killers[killerPly][0];
            const Move killer2 = search->killers[killerPly][1];

            const std::vector<Move> got =
                runSelection(*search, board, hash, inCheck, killerPly, false);
            std::vector<Move> early;
            for (const Move& m : got) {
                if (m.type == TYPE_HASH || m.type == TYPE_KILLER1 || m.type == TYPE_KILLER2)
                    early.push_back(m);
            }
            for (const Move& m : got) {
                if (m.type == TYPE_KILLER1 || m.type == TYPE_KILLER2) {
                    EXPECT_FALSE(inCheck) << "a killer was tried in check";
                    EXPECT_EQ(EMPTY, board.squarePieces[m.to]) << "a killer captured";
                }
            }
            const std::string context = "node " + std::to_string(nodes) + " hash " +
                                        moveText(hash) + " killers " + moveText(killer1) + " " +
                                        moveText(killer2);
            expectEachOnce(got, pseudoLegalMoves(board, inCheck), early, inCheck, context);

            const std::vector<Move> quiet =
                runSelection(*search, board, hash, inCheck, killerPly, true);
            std::vector<Move> quietEarly;
            if (!quiet.empty() && quiet[0].type == TYPE_HASH) quietEarly.push_back(quiet[0]);
            expectEachOnce(quiet, quiescenceMoves(board, inCheck), quietEarly, true,
                           "quiescence " + context);
            if (::testing::Test::HasFailure()) return;
        }
        for (const Move& m : here) {
            if (seen.size() < 4096) seen.push_back(m);
        }
    }

    std::mt19937 random;
    std::unique_ptr<SimplePVSearch> search;
    std::vector<Move> seen;
};

struct TreeCase {
    const char* fen;
    int32_t depth;
};
}  // namespace

TEST(SearchMoveOrdering, EveryPseudoLegalMoveComesOutExactlyOnceOverWholeTrees) {
    const TreeCase cases[] = {
        {START_FEN, 2},     {KIWIPETE_FEN, 2},
        {POSITION3_FEN, 3}, {POSITION4_FEN, 2},
        {POSITION5_FEN, 2}, {POSITION6_FEN, 1},
        {ORDER_FEN, 1},     {"4k3/1P6/8/3pP3/8/8/6p1/R3K2R w KQ d6 0 1", 2},
    };
    uint32_t seed = 12345;
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = boardFromFen(c.fen);
        SelectionWalker walker(seed++);
        walker.walk(board, c.depth, 0);
        EXPECT_GT(walker.nodes, 1);
        if (HasFailure()) return;
    }
}

TEST(SearchMoveOrdering, InCheckOnlyEvasionsComeOutUnevaluated) {
    // The pawn on f2 checks; it is defended by the knight on g4, so the queen taking it would
    // lose the queen, yet evasions are never valued by exchange.
    Board board = boardFromFen("4k3/8/5Q2/8/6n1/8/5p2/4K3 w - - 0 1");
    ASSERT_TRUE(board.isInCheck());
    auto search = std::make_unique<SimplePVSearch>();
    setKillers(*search, 2, moveFrom("e1d1"), moveFrom("f6a1"));
    const std::vector<Move> got = runSelection(*search, board, emptyMove, true, 2, false);
    expectEachOnce(got, pseudoLegalMoves(board, true), {}, false, "evasions");
    bool sawQueenCapture = false;
    for (const Move& m : got) {
        EXPECT_NE(TYPE_KILLER1, m.type);
        EXPECT_NE(TYPE_KILLER2, m.type);
        EXPECT_NE(TYPE_BAD_CAPTURE, m.type);
        if (moveText(m) == "f6f2") {
            sawQueenCapture = true;
            EXPECT_EQ(TYPE_PENDING_CAPTURE, m.type);
            EXPECT_EQ(100 - 1280 + 50000, m.score);
        }
    }
    EXPECT_TRUE(sawQueenCapture);
    // No quiet generation ran: a1 is not reachable by an evasion, so the killer f6a1 never shows.
    for (const Move& m : got) EXPECT_NE("f6a1", moveText(m));
}

TEST(SearchMoveOrdering, KillerUpdateRules) {
    // Quiet moves a1a2 and h1h2, the capture a1a4, the en-passant capture e5d6, the promotion
    // b7b8q.
    Board board = boardFromFen("4k3/1P6/8/3pP3/n7/8/8/R3K2R w - d6 0 1");
    auto search = std::make_unique<SimplePVSearch>();
    const int32_t ply = 7;
    const Move a2 = moveFrom("a1a2");
    const Move h2 = moveFrom("h1h2");
    struct Step {
        Move move;
        const char* killer1;
        const char* killer2;
    };
    const Step steps[] = {
        {a2, "a1a2", "----"},                 // first killer; the old empty first slot moves down
        {h2, "h1h2", "a1a2"},                 // the old first killer becomes the second
        {a2, "a1a2", "h1h2"},                 // a cut-off by the second killer swaps them
        {a2, "a1a2", "h1h2"},                 // equal to the first killer: unchanged
        {moveFrom("a1a4"), "a1a2", "h1h2"},   // a capture never enters
        {moveFrom("e5d6"), "a1a2", "h1h2"},   // nor the en-passant capture
        {moveFrom("b7b8q"), "a1a2", "h1h2"},  // nor a promotion
        {Move{64, 64, EMPTY, 0, 0}, "a1a2", "h1h2"},  // nor the empty move
    };
    for (const Step& s : steps) {
        search->updateKillers(board, s.move, ply);
        EXPECT_EQ(s.killer1, moveText(search->killers[ply][0])) << moveText(s.move);
        EXPECT_EQ(s.killer2, moveText(search->killers[ply][1])) << moveText(s.move);
        EXPECT_EQ(TYPE_KILLER1, search->killers[ply][0].type);
        EXPECT_EQ(TYPE_KILLER2, search->killers[ply][1].type);
    }
    // Other plies are untouched, and plies outside the table are refused.
    EXPECT_EQ(NO_SQUARE, search->killers[ply - 1][0].from);
    EXPECT_EQ(NO_SQUARE, search->killers[ply + 1][0].from);
    search->updateKillers(board, h2, -1);
    search->updateKillers(board, h2, MAX_PLY + 1);
    EXPECT_EQ("a1a2", moveText(search->killers[ply][0]));
}

TEST(SearchMoveOrdering, HistoryGrowsByDepthSquaredAndNeverOverflows) {
    auto search = std::make_unique<SimplePVSearch>();
    search->addHistory(WHITE_KNIGHT, 21, 5);
    search->addHistory(WHITE_KNIGHT, 21, 3);
    EXPECT_EQ(34, search->history[WHITE_KNIGHT][21]);

    // Near the limit: the whole table is halved, so the order of the entries is kept.
    search->history[WHITE_ROOK][0] = HISTORY_LIMIT - 10;
    search->history[BLACK_QUEEN][63] = 1001;
    search->addHistory(WHITE_ROOK, 0, 4);
    EXPECT_EQ((HISTORY_LIMIT - 10) / 2 + 16, search->history[WHITE_ROOK][0]);
    EXPECT_EQ(500, search->history[BLACK_QUEEN][63]);
    EXPECT_EQ(17, search->history[WHITE_KNIGHT][21]);
    EXPECT_GT(search->history[WHITE_ROOK][0], search->history[BLACK_QUEEN][63]);

    // However often and however deep: never above the limit, never negative.
    for (int32_t i = 0; i < 100000; ++i)
        search->addHistory(BLACK_PAWN, 40, i % 3 == 0 ? INT32_MAX : 99);
    EXPECT_LE(search->history[BLACK_PAWN][40], HISTORY_LIMIT);
    EXPECT_GT(search->history[BLACK_PAWN][40], HISTORY_LIMIT / 2);
    for (const auto& row : search->history) {
        for (int32_t entry : row) EXPECT_GE(entry, 0);
    }

    // Bad indexes are refused and change nothing.
    int32_t before[13][64];
    std::memcpy(before, search->history, sizeof(before));
    search->addHistory(13, 0, 5);
    search->addHistory(-1, 0, 5);
    search->addHistory(WHITE_PAWN, 64, 5);
    EXPECT_EQ(0, std::memcmp(before, search->history, sizeof(before)));
}

// Perft's last level takes the moves of each picking stage in list order: the same moves as the
// best-first selection, each once, whatever the stage (evasions, winning and losing captures,
// killers, quiet moves).
TEST(SearchMoveOrdering, AnyOrderHandsOutTheSameMovesAsTheSelection) {
    const std::vector<std::string> fens = {
        KIWIPETE_FEN,
        POSITION4_FEN,
        POSITION5_FEN,
        "4k3/8/8/8/8/8/4q3/R3K2R w KQ - 0 1",  // in check
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    ensureTables();
    for (const std::string& fen : fens) {
        const Board board = boardFromFen(fen);
        const bool inCheck =
            board.isSquareAttacked(board.sideToMove, board.kingSquare[board.sideToMove]);
        auto search = std::make_unique<SimplePVSearch>();
        // A quiet killer and one that is a capture here, so both killer paths run.
        search->killers[1][0] = Move{8, 16, EMPTY, 0, TYPE_KILLER1};
        search->killers[1][1] = Move{12, 28, EMPTY, 0, TYPE_KILLER2};
        auto collect = [&](bool anyOrder) {
            Move noHash = ::emptyMove;
            MovePicker picker(*search, board, noHash, inCheck, 1,
                              anyOrder ? PICK_ANY_ORDER : PICK_ALL);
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
