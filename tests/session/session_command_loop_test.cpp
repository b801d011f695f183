// The command loop of the real program: handshake replies, dispatch of the first word, the
// ways a session ends, and start-up failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/EngineProcess.h"
#include "support/SessionScript.h"

namespace {

// Works out the thread default the engine should report on this machine: the count of online
// processors, held to 1 through 8. sysconf gives -1 on failure, which becomes 1; 7 stays 7, and 8
// or 64 become 8.
std::string expectedThreadsDefault() {
    const int64_t count = static_cast<int64_t>(sysconf(_SC_NPROCESSORS_ONLN));
    if (count < 1) return "1";
    if (count > 7) return "8";
    return std::to_string(count);
}

// The doubled blank in the id line and the blank after "button" belong to the expected text and
// must stay. Only the Threads line depends on the machine.
std::vector<std::string> uciReply() {
    return {
        "id name Quillfen  0.7.5-Quov2010 Ky",
        "id author Tolvane",
        "option name Hash type spin default 128 min 1 max 4096",
        "option name Threads type spin default " + expectedThreadsDefault() + " min 1 max 8",
        "option name Ponder type check default true",
        "option name Clear Hash type button ",
        "uciok",
    };
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<SessionCase> commandLoopCases() {
    const std::string longWord(100000, 'x');
    // The NUL is added as a char, since a literal taken as a C string would end there. The single
    // blank comes through the echo unchanged, as only runs of blanks collapse.
    const std::string oddBytes = std::string("\xff\xfe x") + '\0' + "y";
    // Each row starts with a name, the input bytes and the lines expected back. Words part at
    // blanks only, so a tab or carriage return stays inside the word and makes the command
    // unknown. A run of blanks becomes one: "   uci" is echoed as " uci", its first word being
    // empty. Rows without "quit" end with their input, and a last line without a newline is still
    // carried out.
    return {
        {"uci", "uci\nquit\n", uciReply(), 0},
        {"uci with extra words", "uci now please\n", uciReply(), 0},
        {"uci twice", "uci\nuci\n", concat(uciReply(), uciReply()), 0},
        {"isready", "isready\n", {"readyok"}, 0},
        {"isready with trailing blanks", "isready   \n", {"readyok"}, 0},
        {"empty line", "\n", {"Unknown command(). "}, 0},
        {"blanks collapse", "foo   bar    baz\n", {"Unknown command(foo bar baz). "}, 0},
        {"leading blank gives the empty word", "   uci\n", {"Unknown command( uci). "}, 0},
        {"upper case",
         "UCI\nIsReady\n",
         {"Unknown command(UCI). ", "Unknown command(IsReady). "},
         0},
        {"carriage return stays in the line",
         "uci\r\nisready\r\n",
         {"Unknown command(uci\r). ", "Unknown command(isready\r). "},
         0},
        {"tab is no blank", "isready\tnow\n", {"Unknown command(isready\tnow). "}, 0},
        {"unknow is not a command", "unknow\n", {"Unknown command(unknow). "}, 0},
        {"none prints nothing", "none\nnone at all\nisready\n", {"readyok"}, 0},
        {"idle stop and ponderhit print nothing",
         "stop\nponderhit\nstop now\nisready\n",
         {"readyok"},
         0},
        {"prefix of a command is no command",
         "is\nucii\n",
         {"Unknown command(is). ", "Unknown command(ucii). "},
         0},
        {"bytes above 127 and NUL are echoed",
         oddBytes + "\n",
         {"Unknown command(" + oddBytes + "). "},
         0},
        {"long line",
         longWord + "\nisready\n",
         {"Unknown command(" + longWord + "). ", "readyok"},
         0},
        {"empty input", "", {}, 0},
        {"quit first", "quit\nuci\nisready\n", {}, 0},
        {"quit with extra words", "isready\nquit now\nisready\n", {"readyok"}, 0},
        {"last line without newline", "isready\nisready", {"readyok", "readyok"}, 0},
        {"last unknown line without newline", "hello", {"Unknown command(hello). "}, 0},
        {"replies keep the input order",
         "isready\nfoo\nisready\n",
         {"readyok", "Unknown command(foo). ", "readyok"},
         0},
    };
}

class SessionCommandLoopReplies : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionCommandLoopReplies, ByteForByte) { EXPECT_TRUE(runSessionCase(GetParam())); }

// Every row becomes a test of its own, named from the row, so the names must stay distinct.
INSTANTIATE_TEST_SUITE_P(Table, SessionCommandLoopReplies, ::testing::ValuesIn(commandLoopCases()),
                         SessionCaseName());

// A GUI waits for each reply before it sends the next line; the replies must come while the
// input stays open, not only once it ends.
TEST(SessionCommandLoop, AnswersWhileInputStaysOpen) {
    std::vector<SessionStep> steps = {step::send("uci")};
    for (const std::string& line : uciReply()) steps.push_back(step::expect(line));
    // With no search running, "stop" must print nothing, so the very next line has to be the
    // second "readyok". The silence then catches output that comes late.
    const std::vector<SessionStep> rest = {
        step::send("isready"),   step::expect("readyok"), step::send("stop"), step::send("isready"),
        step::expect("readyok"), step::silence(200),      step::send("quit"), step::exits(0),
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_TRUE(runSessionScript(steps));
}

TEST(SessionCommandLoop, EndOfInputEndsTheSession) {
    EXPECT_TRUE(runSessionScript(
        {step::send("isready"), step::expect("readyok"), step::closeInput(), step::exits(0)}));
}

// The ways a session ends while a search runs: the search is stopped at once, prints its one
// "bestmove" line and the program ends with status 0.
std::vector<SessionScriptCase> endingScripts() {
    using namespace step;
    // A budget of many seconds: a search that is played out instead of stopped misses the
    // deadline of the bestmove.
    const std::string longClock = "go wtime 600000 btime 600000";
    // Waiting for an "info " line proves that the search runs before the script ends it. The row
    // "quit right after go" leaves this out and sends both lines in one piece, so that quit may
    // arrive before the search has printed anything. The long clock gives ten minutes a side, far
    // beyond the 5000 allowed for the bestmove. In the last row the "readyok" after the bestmove
    // must come with no further search output before it.
    return {
        {"quit during infinite search",
         {send("go infinite"), skipTo("info "), send("quit"), skipTo("bestmove "), exits(0)}},
        {"end of input during infinite search",
         {send("go infinite"), skipTo("info "), closeInput(), skipTo("bestmove "), exits(0)}},
        {"end of input during timed search",
         {send(longClock), skipTo("info "), closeInput(), skipTo("bestmove ", 5000), exits(0)}},
        {"quit right after go", {sendRaw("go infinite\nquit\n"), skipTo("bestmove "), exits(0)}},
        {"isready during search",
         {send("go infinite"), skipTo("info "), send("isready"), skipTo("readyok", 5000),
          send("stop"), skipTo("bestmove "), send("isready"), expect("readyok"), send("quit"),
          exits(0)}},
    };
}

class SessionCommandLoopEnding : public ::testing::TestWithParam<SessionScriptCase> {};

TEST_P(SessionCommandLoopEnding, OneBestMoveThenExit) {
    EXPECT_TRUE(runSessionScript(GetParam().steps));
}

INSTANTIATE_TEST_SUITE_P(Table, SessionCommandLoopEnding, ::testing::ValuesIn(endingScripts()),
                         SessionCaseName());

// Without room for its 128 MB table the engine says why on standard error, prints no banner and
// ends with status 1.
TEST(SessionCommandLoop, TableAllocationFailureAtStartUp) {
#if ENGINE_SANITIZED
    GTEST_SKIP() << "the sanitizer runtimes need more address space than the limit allows";
#else
    // 64 MB of address space is half of what the default table of 128 MB needs, so the allocation
    // cannot succeed.
    EngineProcess::Options options;
    options.addressSpaceLimit = int64_t(64) << 20;
    EngineProcess engine(ENGINE_PATH, options);
    ASSERT_TRUE(engine.started());
    // An engine that started after all would answer "uci" and end with its input, so the test
    // would fail on the output and not wait in vain.
    engine.send("uci");
    engine.closeInput();
    std::string output;
    EXPECT_TRUE(engine.readToEnd(output, sessionTimeoutMillis));
    const EngineProcess::ExitStatus status = engine.waitForExit(sessionTimeoutMillis);
    EXPECT_TRUE(status.exitedWith(1)) << status.describe();
    EXPECT_EQ(output, "");
    const std::string errors = engine.errorText();
    const std::string prefix = "Failed to allocate memory for transposition table: ";
    EXPECT_EQ(errors.compare(0, prefix.size(), prefix), 0) << printable(errors);
    // The first newline must also be the last character: a text of four characters with its only
    // newline at the end gives 3 on both sides. An empty text would pass here, as both sides
    // become npos, but the prefix check above fails on it.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << printable(errors);
#endif
}

}  // namespace
