// The root ordering of a timed search, whose deadline may cut the valuing short: the table move
// first, then the captures that do not lose material (even trades and en passant among them, the
// largest gain first), the promotions and the checks, then the quiet moves, the losing captures
// last; the generation order within each group.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "search/SearchController.h"
#include "search/SimplePVSearch.h"
#include "support/MoveSets.h"

using namespace move_sets;

namespace {

// No capture, en passant, promotion or check: a move that only the quiet group may hold.
bool isQuiet(const Board& board, const Move& move) {
    if (board.squarePieces[move.to] != EMPTY || board.isEnPassantCapture(move)) return false;
    if (move.promotion != EMPTY) return false;
    Board after(board);
    UndoRecord undo;
    after.makeMove(move, undo);
    return !after.isInCheck();
}

std::vector<std::string> textsOf(const MoveList& list) {
    std::vector<std::string> texts;
    for (uint64_t i = 0; i < list.size; ++i) texts.push_back(moveText(list.moves[i]));
    return texts;
}

struct OrderCase {
    const char* name;
    const char* fen;
    const char* tableMove;           // stored for the root before the ordering, "" for none
    const char* evenTrade;           // a capture that the exchange values at 0
    std::vector<std::string> first;  // the moves ahead of the quiet group, in order
    std::vector<std::string> last;   // the losing captures behind it, in order
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class SearchShortTimeRootOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SearchShortTimeRootOrder, EvenTradesValueBeforeQuietMovesAndLosingCapturesLast) {
    const OrderCase& c = GetParam();
    Board board = boardFromFen(c.fen);
    auto search = std::make_unique<SimplePVSearch>();
    search->fixedDepth = false;
    search->infinite = false;
    SearchController* controller = SearchController::getInstance();
    if (c.tableMove[0] != '\0') {
        // Bound 0 cuts nothing: the entry only names the move to try first.
        controller->clearTable();
        controller->storeTableEntry(board.getHashKey(), 0, 4, 0, 0,
                                    moveFrom(c.tableMove, board.sideToMove));
        search->controller = controller;
    }
    search->buildRootMoves(board);
    // The premise: the trade gains nothing by the exchange values the ordering uses.
    EXPECT_EQ(0, search->evaluator.evaluateExchange(board, moveFrom(c.evenTrade)));
    std::vector<std::string> generated = textsOf(*search->rootMoves.list);
    search->orderForShortTime(board);
    const std::vector<std::string> ordered = textsOf(*search->rootMoves.list);
    if (search->controller != nullptr) controller->clearTable();

    // The same moves, only reordered.
    std::vector<std::string> sortedOrdered = ordered;
    std::sort(generated.begin(), generated.end());
    std::sort(sortedOrdered.begin(), sortedOrdered.end());
    ASSERT_EQ(generated, sortedOrdered);
    ASSERT_GT(ordered.size(), c.first.size() + c.last.size());

    const std::vector<std::string> head(ordered.begin(), ordered.begin() + c.first.size());
    const std::vector<std::string> tail(ordered.end() - c.last.size(), ordered.end());
    EXPECT_EQ(c.first, head);
    EXPECT_EQ(c.last, tail);
    // Everything between them is quiet, in the order the generators listed it.
    std::vector<std::string> quietGenerated;
    MoveIterator legal;
    board.addLegalMoves(legal);
    for (uint64_t i = 0; i < legal.list->size; ++i) {
        const Move& move = legal.list->moves[i];
        const std::string text = moveText(move);
        if (!isQuiet(board, move)) continue;
        if (std::find(c.first.begin(), c.first.end(), text) != c.first.end()) continue;
        quietGenerated.push_back(text);
    }
    const std::vector<std::string> middle(ordered.begin() + c.first.size(),
                                          ordered.end() - c.last.size());
    EXPECT_EQ(quietGenerated, middle);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchShortTimeRootOrder,
    ::testing::Values(
        // Nc3xb5 wins a pawn, Nc3xd5 trades knights (e6xd5), Ra1xa7 loses the rook to Ra8; the
        // pawn pushes are listed before any knight move.
        OrderCase{"EvenKnightTrade",
                  "r5k1/p5pp/4p3/1p1n4/8/2N5/6PP/R5K1 w - - 0 1",
                  "",
                  "c3d5",
                  {"c3b5", "c3d5"},
                  {"a1a7"}},
        // The same with the colours exchanged, black to move.
        OrderCase{"EvenKnightTradeBlack",
                  "r5k1/6pp/2n5/8/1P1N4/4P3/P5PP/R5K1 b - - 0 1",
                  "",
                  "c6d4",
                  {"c6b4", "c6d4"},
                  {"a8a2"}},
        // A quiet table move goes ahead of the forcing group.
        OrderCase{"TableMoveThenEvenTrade",
                  "r5k1/p5pp/4p3/1p1n4/8/2N5/6PP/R5K1 w - - 0 1",
                  "g2g3",
                  "c3d5",
                  {"g2g3", "c3b5", "c3d5"},
                  {"a1a7"}},
        // e5xd6 en passant (taken back by e7xd6) is listed first of all moves and gains
        // nothing; the check Ra8+ gains nothing either and so comes after it.
        OrderCase{"EvenEnPassantBeforeACheck",
                  "6k1/4ppp1/8/3pP3/8/8/7P/R6K w - d6 0 1",
                  "",
                  "e5d6",
                  {"e5d6", "a1a8"},
                  {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
