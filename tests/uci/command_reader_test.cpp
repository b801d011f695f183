// Reading command lines: the first word decides the command, blanks collapse, nothing else is
// stripped, and the end of input is "quit".
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "uci/Uci.h"

namespace {

// Feeds the command reader from a string instead of the real standard input.
class UciReadCommand : public ::testing::Test {
protected:
    // Points std::cin at the test's own buffer and keeps the previous one in saved. Call it once
    // per test: a second call would put the test's buffer into saved, and TearDown would then
    // restore the wrong one.
    void feed(const std::string& text) {
        input.str(text);
        std::cin.clear();
        saved = std::cin.rdbuf(input.rdbuf());
    }
    // The old buffer goes back before input is destroyed, otherwise std::cin would keep a dangling
    // pointer. Clearing the state drops the eof and fail bits left by reading to the end.
    void TearDown() override {
        if (saved != nullptr) std::cin.rdbuf(saved);
        std::cin.clear();
    }
    std::istringstream input;
    std::streambuf* saved = nullptr;
};

TEST_F(UciReadCommand, ClassifiesLines) {
    struct Case {
        std::string line;  // as read, without newline
        int32_t command;
        std::string stored;  // the line the handlers get
    };
    // The word ends at the first space after blanks collapse. "  uci" becomes " uci", so its word
    // is empty and matches no name, while a tab or carriage return stays part of the word.
    const std::vector<Case> cases = {
        {"uci", CMD_UCI, "uci"},
        {"isready", CMD_ISREADY, "isready"},
        {"go  wtime   1000 btime 5", CMD_GO, "go wtime 1000 btime 5"},
        {"position startpos moves e2e4", CMD_POSITION, "position startpos moves e2e4"},
        {"setoption name Clear Hash", CMD_SETOPTION, "setoption name Clear Hash"},
        {"ucinewgame", CMD_UCINEWGAME, "ucinewgame"},
        {"stop", CMD_STOP, "stop"},
        {"ponderhit", CMD_PONDERHIT, "ponderhit"},
        {"perft 3", CMD_PERFT, "perft 3"},
        {"test", CMD_TEST, "test"},
        {"none", CMD_NONE, "none"},
        {"quit", CMD_QUIT, "quit"},
        {"unknow", CMD_UNKNOWN, "unknow"},
        {"", CMD_UNKNOWN, ""},
        {"  uci", CMD_UNKNOWN, " uci"},
        {"uci  ", CMD_UCI, "uci "},
        {"UCI", CMD_UNKNOWN, "UCI"},
        {"uci\r", CMD_UNKNOWN, "uci\r"},
        {"go\tdepth 3", CMD_UNKNOWN, "go\tdepth 3"},
        {"gofast", CMD_UNKNOWN, "gofast"},
    };
    // Every case gets a newline, so the empty one is read as an empty line and not as the end of
    // input.
    std::string text;
    for (const Case& c : cases) text += c.line + "\n";
    feed(text);
    Uci* uci = Uci::getInstance();
    for (const Case& c : cases) {
        EXPECT_EQ(uci->readCommand(), c.command) << c.line;
        EXPECT_EQ(uci->command, c.command) << c.line;
        EXPECT_EQ(uci->line, c.stored) << c.line;
    }
}

TEST_F(UciReadCommand, EndOfInputIsQuit) {
    feed("isready\nlast line without newline");
    Uci* uci = Uci::getInstance();
    EXPECT_EQ(uci->readCommand(), CMD_ISREADY);
    // The read reaches eof but has extracted characters, so it does not fail; the word "last" is
    // simply no command.
    EXPECT_EQ(uci->readCommand(), CMD_UNKNOWN);
    EXPECT_EQ(uci->line, "last line without newline");
    // The second round checks that reading on after the end keeps giving "quit".
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(uci->readCommand(), CMD_QUIT);
        EXPECT_EQ(uci->line, "") << "a failed read leaves no line behind";
    }
}

TEST_F(UciReadCommand, EmptyInputIsQuit) {
    feed("");
    EXPECT_EQ(Uci::getInstance()->readCommand(), CMD_QUIT);
    EXPECT_EQ(Uci::getInstance()->line, "");
}

}  // namespace
