/*
 * Pins down the text helpers on literal inputs, with edge cases such as empty text, absent markers
 * and numbers too large for their type. The tests are tables of input and expected result run
 * through a loop, followed in places by single checks. They share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/StringUtil.h"

TEST(CoreStringUtil, CollapseSpaces) {
    struct Case {
        std::string input, expected;
    };
    // Runs of spaces shrink to one space, also at either end, so nothing is trimmed. Tabs are kept
    // and split a run: in the last case the space before the tab stays and the two after it become
    // one.
    const Case cases[] = {
        {"", ""},
        {"     ", " "},
        {"go  depth   ", "go depth "},
        {" isready", " isready"},
        {"a\t\tb", "a\t\tb"},
        {"a \t  b", "a \t b"},
    };
    for (const Case& c : cases) {
        // The call edits its argument, so it works on a copy and the failure message can still
        // show the input.
        std::string s = c.input;
        StringUtil::collapseSpaces(s);
        EXPECT_EQ(s, c.expected) << "[" << c.input << "]";
    }
}

TEST(CoreStringUtil, TextAfterAndBetween) {
    struct Case {
        std::string actual, expected;
    };
    // An absent start marker gives an empty result, an absent end marker the rest of the text. The
    // end marker counts at its first place in the whole text; if that lies before the start
    // marker, the result also runs to the end. So "wtime " with " " yields "100 btime 50", because
    // the first space follows "go".
    const Case cases[] = {
        {StringUtil::textAfter("go depth 5", "movetime "), ""},
        {StringUtil::textAfter("go depth ", "depth "), ""},
        {StringUtil::textAfter("abc", ""), "abc"},
        {StringUtil::textAfter("x a y a z", "a "), "y a z"},
        {StringUtil::textBetween("no start end", "begin", "end"), ""},
        {StringUtil::textBetween("setoption name Clear Hash", "setoption name ", " value"),
         "Clear Hash"},
        {StringUtil::textBetween("setoption name Hash value 64", "setoption name ", " value"),
         "Hash"},
        {StringUtil::textBetween("end start rest", "start ", "end"), "rest"},
        {StringUtil::textBetween("x end start a end b", "start ", "end"), "a end b"},
        {StringUtil::textBetween("startend", "start", "end"), ""},
        {StringUtil::textBetween("abc end def", "", "end"), "abc "},
        {StringUtil::textBetween("abc", "", "end"), "abc"},
        {StringUtil::textBetween("go wtime 100 btime 50", "wtime ", " "), "100 btime 50"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
    EXPECT_TRUE(StringUtil::contains("", ""));
    EXPECT_TRUE(StringUtil::contains("go", ""));
    EXPECT_TRUE(StringUtil::contains("go infinite", "infinite"));
    EXPECT_FALSE(StringUtil::contains("go", "depth"));
}

TEST(CoreStringUtil, Numbers) {
    struct Case {
        std::string text;
        int32_t asInt;
        int64_t asLong;
    };
    // Parsing skips leading spaces and stops at the first non-digit. The 64-bit result saturates,
    // while the int result equals its low 32 bits: 4294967297 is 2^32 + 1 and gives 1, and the
    // saturated maximum gives -1.
    const Case cases[] = {
        {"", 0, 0},
        {"   42", 42, 42},
        {"17 moves e2e4", 17, 17},
        {"-35", -35, -35},
        {"+7", 7, 7},
        {"abc", 0, 0},
        {"4294967297", 1, 4294967297LL},
        {"2147483648", std::numeric_limits<int32_t>::min(), 2147483648LL},
        {"99999999999999999999999", -1, std::numeric_limits<int64_t>::max()},
        {"-99999999999999999999999", 0, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtil::toInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(StringUtil::toLong(c.text), c.asLong) << c.text;
    }
    EXPECT_EQ(StringUtil::toString(0), "0");
    EXPECT_EQ(StringUtil::toString(-12), "-12");
    // The smallest int32_t has no positive counterpart in its type, so negating it before printing
    // would overflow.
    EXPECT_EQ(StringUtil::toString(std::numeric_limits<int32_t>::min()), "-2147483648");
    EXPECT_EQ(StringUtil::toString(std::numeric_limits<int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(StringUtil::charToInt('7'), 7);
}
