// The move list's sorts and best-first picker, and the hinted pick against the plain one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/BoardChecks.h"

using namespace board_test;

namespace {

// A small fixed-seed generator: the cases stay the same from run to run.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    }
};

MoveIterator listWithScores(const std::vector<int32_t>& scores) {
    MoveIterator it;
    for (size_t i = 0; i < scores.size(); ++i)
        it.list->add(Move{static_cast<int32_t>(i), 0, EMPTY, scores[i], 0});
    return it;
}

std::string order(const MoveIterator& it) {
    std::string text;
    for (uint64_t i = 0; i < it.list->size; ++i)
        text += std::to_string(it.list->moves[i].from) + ":" +
                std::to_string(it.list->moves[i].score) + " ";
    return text;
}

TEST(BoardMoveIterator, Sorts) {
    MoveIterator it = listWithScores({5, 9, 5, 9});
    it.sortByScore();
    EXPECT_EQ(order(it), "1:9 3:9 0:5 2:5 ");

    MoveIterator none = listWithScores({});
    none.sortByScore();
    EXPECT_EQ(none.list->size, 0u);
    MoveIterator one = listWithScores({4});
    one.sortByScore();
    EXPECT_EQ(order(one), "0:4 ");

    // Equal scores: the values decide, highest first, and stay beside their moves.
    MoveIterator byValue = listWithScores({1, 1, 1, 1});
    int64_t values[MAX_MOVES] = {30, 70, 10, 70};
    byValue.sortByValuesThenScore(values);
    EXPECT_EQ(order(byValue), "1:1 3:1 0:1 2:1 ");
    EXPECT_EQ(values[0], 70);
    EXPECT_EQ(values[2], 30);
    EXPECT_EQ(values[3], 10);

    // Different scores win over values.
    MoveIterator mixed = listWithScores({2, 8, 2, 8});
    int64_t mixedValues[MAX_MOVES] = {5, 1, 9, 3};
    mixed.sortByValuesThenScore(mixedValues);
    EXPECT_EQ(order(mixed), "3:8 1:8 2:2 0:2 ");
    EXPECT_EQ(mixedValues[0], 3);
    EXPECT_EQ(mixedValues[1], 1);
    EXPECT_EQ(mixedValues[2], 9);
    EXPECT_EQ(mixedValues[3], 5);

    // Slots below the start stay where they are.
    MoveIterator tail = listWithScores({1, 2, 3, 4, 5});
    tail.sortByScoreFrom(2);
    EXPECT_EQ(order(tail), "0:1 1:2 4:5 3:4 2:3 ");
    tail.sortByScoreFrom(9);
    EXPECT_EQ(order(tail), "0:1 1:2 4:5 3:4 2:3 ");

    // A full list sorts without leaving it.
    MoveIterator full;
    for (int32_t i = 0; i < MAX_MOVES; ++i) full.list->add(Move{i & 63, 0, EMPTY, i, 0});
    full.sortByScore();
    EXPECT_EQ(full.list->moves[0].score, MAX_MOVES - 1);
    EXPECT_EQ(full.list->moves[MAX_MOVES - 1].score, 0);
}

TEST(BoardMoveIterator, PickerHandsOutBestFirst) {
    MoveIterator it = listWithScores({3, 7, 7, 1});
    Move& first = it.selectNextBest();
    EXPECT_EQ(&first, &it.list->moves[0]);
    EXPECT_EQ(first.from, 1);
    EXPECT_EQ(order(it), "1:7 0:3 2:7 3:1 ");
    EXPECT_EQ(it.list->cursor, 1u);
    EXPECT_EQ(it.selectNextBest().from, 2);
    EXPECT_EQ(order(it), "1:7 2:7 0:3 3:1 ");
    EXPECT_EQ(it.list->cursor, 2u);
    EXPECT_EQ(it.selectNextBest().from, 0);
    EXPECT_EQ(it.selectNextBest().from, 3);
    EXPECT_EQ(it.list->cursor, it.list->size);
}

TEST(BoardMoveIterator, OutsideListIsLeftAsItWas) {
    MoveList outside;
    outside.clear();
    outside.add(Move{1, 2, EMPTY, 5, 7});
    outside.cursor = 1;
    outside.savedCursor = 1;
    outside.stage = 4;
    MoveIterator it(&outside);
    EXPECT_EQ(it.list, &outside);
    EXPECT_EQ(outside.size, 1u);
    EXPECT_EQ(outside.cursor, 1u);
    EXPECT_EQ(outside.stage, 4);
    EXPECT_EQ(it.ownList.size, 0u);
    const Board board = boardFromFen(startPositionFen);
    board.addAllMoves(it, WHITE);
    EXPECT_EQ(outside.size, 21u);
    EXPECT_EQ(moveText(outside.moves[1]), "a2a3");

    MoveIterator fresh;
    EXPECT_EQ(fresh.list, &fresh.ownList);
    EXPECT_EQ(fresh.list->size, 0u);
    EXPECT_EQ(fresh.list->cursor, 0u);
    EXPECT_EQ(fresh.list->savedCursor, 0u);
    EXPECT_EQ(fresh.list->stage, 0);
}

// An iterator returned or copied by value keeps working on moves of its own once the source is
// gone; one over an outside list goes on sharing that list.
TEST(BoardMoveIterator, CopyOwnsItsMoves) {
    std::unique_ptr<MoveIterator> source(new MoveIterator());
    source->list->add(Move{1, 2, EMPTY, 5, 0});
    source->list->add(Move{3, 4, EMPTY, 9, 0});
    MoveIterator copy(*source);
    MoveIterator assigned;
    assigned = *source;
    source.reset();
    for (MoveIterator* it : {&copy, &assigned}) {
        ASSERT_EQ(it->list, &it->ownList);
        EXPECT_EQ(order(*it), "1:5 3:9 ");
        EXPECT_EQ(it->selectNextBest().from, 3);
        EXPECT_EQ(it->list->cursor, 1u);
    }

    MoveList outside;
    outside.clear();
    outside.add(Move{5, 6, EMPTY, 1, 0});
    const MoveIterator over(&outside);
    MoveIterator overCopy(over);
    EXPECT_EQ(overCopy.list, &outside);
    MoveIterator overAssigned;
    overAssigned = over;
    EXPECT_EQ(overAssigned.list, &outside);
    EXPECT_EQ(overAssigned.ownList.size, 0u);
}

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

TEST(BoardMoveIterator, HintedPickKeepsThePlainOrder) {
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
                list.add(Move{
                    i % 64, i / 64, EMPTY,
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
TEST(BoardMoveIterator, HintIsWithdrawnByGrowthPlainPicksAndSorts) {
    enum Step { HINTED, ADD_HIGH, PLAIN_AFTER_RESCORE, SORT_AFTER_RESCORE };
    const Step script[] = {
        HINTED,   ADD_HIGH, HINTED, HINTED, PLAIN_AFTER_RESCORE, HINTED, SORT_AFTER_RESCORE, HINTED,
        ADD_HIGH, HINTED,   HINTED, HINTED};
    MoveList lists[2];
    for (MoveList& list : lists) {
        list.clear();
        for (int32_t i = 0; i < 8; ++i)
            list.add(Move{i, 0, EMPTY, i % 3 == 0 ? 20 : 10, TYPE_QUIET});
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

}  // namespace
