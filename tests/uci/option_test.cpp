// Option lines, option lookup and the default of "Threads".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/Uci.h"
#include "uci/UciOption.h"

namespace {

// The third constructor argument is the current value and the fourth the default; where they
// differ, as with 64 and 128 for "Hash", the line must show the default. A button line keeps its
// trailing blank, and type codes outside the known ones (5 and -1) give a single blank.
TEST(UciOptionText, LineByType) {
    struct Case {
        UciOption option;
        std::string line;
    };
    const std::vector<Case> cases = {
        {UciOption("Hash", OPTION_SPIN, "64", "128", 1, 4096, ""),
         "option name Hash type spin default 128 min 1 max 4096"},
        {UciOption("Contempt", OPTION_SPIN, "0", "-5", -100, 100, ""),
         "option name Contempt type spin default -5 min -100 max 100"},
        // The four-argument form leaves min and max at 0.
        {UciOption("Depth", OPTION_SPIN, "3", "3"),
         "option name Depth type spin default 3 min 0 max 0"},
        {UciOption("Ponder", OPTION_CHECK, "false", "true"),
         "option name Ponder type check default true"},
        {UciOption("Clear Hash", OPTION_BUTTON, "", ""), "option name Clear Hash type button "},
        {UciOption("Book", OPTION_STRING, "a.bin", "none"),
         "option name Book type string default none"},
        {UciOption("Style", OPTION_COMBO, "Solid", "Normal", 0, 0, "var Solid var Normal"),
         "option name Style type combo default Normal  var Solid var Normal"},
        {UciOption("Odd", 5, "", ""), " "},
        {UciOption("Negative", -1, "", ""), " "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.option.toString(), c.line) << c.option.getName();
    }
}

// The GUI is told the default, so a new current value must show up in getValue but not in
// toString.
TEST(UciOptionText, SetValueDoesNotChangeTheLine) {
    UciOption hash("Hash", OPTION_SPIN, "128", "128", 1, 4096, "");
    hash.setValue("64");
    EXPECT_EQ(hash.getValue(), "64");
    EXPECT_EQ(hash.toString(), "option name Hash type spin default 128 min 1 max 4096");
}

// The Uci object is shared by the whole test program: each test gives it its own list and
// puts the previous one back.
class UciOptionLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // This copies only the pointers. setOptions replaces the list without deleting anything,
        // so the previous options stay alive until TearDown puts them back.
        saved = Uci::getInstance()->options;
        // The order matters: the lookup test expects these indexes, 0 to 3. The second "Hash"
        // holds 999, so a lookup that took the last match would be noticed.
        Uci::getInstance()->setOptions({
            new UciOption("Hash", OPTION_SPIN, "128", "128", 1, 4096, ""),
            new UciOption("Ponder", OPTION_CHECK, "true", "true"),
            new UciOption("Hash", OPTION_SPIN, "999", "999", 1, 4096, ""),
            new UciOption("Clear Hash", OPTION_BUTTON, "", ""),
        });
    }
    // Deleting comes first, because setOptions would drop the pointers to this test's options
    // without freeing them.
    void TearDown() override {
        Uci::getInstance()->deleteOptions();
        Uci::getInstance()->setOptions(saved);
    }
    std::vector<UciOption*> saved;
};

// Names are compared whole, so a different case, an extra blank at either end or a mere prefix
// such as "Clear" gives -1.
TEST_F(UciOptionLookup, FindOptionMatchesExactly) {
    const Uci* uci = Uci::getInstance();
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"Hash", 0},  // two options share the name: the first counts
        {"Ponder", 1}, {"Clear Hash", 3}, {"hash", -1}, {"Hash ", -1},
        {" Hash", -1}, {"Clear", -1},     {"", -1},     {"Clear Hash ", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(uci->findOption(c.first), c.second) << c.first;
}

TEST_F(UciOptionLookup, GetOptionCopiesAndToleratesUnknownNames) {
    Uci* uci = Uci::getInstance();
    UciOption copy = uci->getOption("Hash");
    EXPECT_EQ(copy.getValue(), "128");
    copy.setValue("1");
    EXPECT_EQ(uci->getOption("Hash").getValue(), "128") << "getOption must return a copy";

    // "Threads" is not in this list, so findOption gives -1 and getOption returns a
    // default-constructed option instead of indexing with it.
    const UciOption missing = uci->getOption("Threads");
    EXPECT_EQ(missing.getName(), "");
    EXPECT_EQ(missing.getValue(), "");
}

// TearDown calls deleteOptions once more after this test, so the call has to leave an empty list
// and no stale pointers.
TEST_F(UciOptionLookup, DeleteOptionsEmptiesTheList) {
    Uci* uci = Uci::getInstance();
    uci->deleteOptions();
    EXPECT_TRUE(uci->options.empty());
    EXPECT_EQ(uci->findOption("Hash"), -1);
    uci->deleteOptions();  // harmless on an empty list
}

TEST(UciProcessorCount, StaysWithinTheThreadsRange) {
    // The last count has its low 32 bits all zero: narrowed to int32_t before the comparison it
    // would become 0 and give 1, not 8.
    const std::vector<std::pair<int64_t, int32_t>> cases = {
        {-1, 1}, {0, 1}, {1, 1}, {4, 4}, {7, 7}, {8, 8}, {12, 8}, {int64_t(1) << 40, 8},
    };
    for (const auto& c : cases) EXPECT_EQ(clampProcessorCount(c.first), c.second) << c.first;
    // The real count depends on the machine, so only its range can be checked.
    const int32_t count = getProcessorCount();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 8);
}

}  // namespace
