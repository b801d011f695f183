#include "uci/Uci.h"

#include <unistd.h>

#include <iostream>

#include "core/Output.h"
#include "core/StringUtil.h"
#include "search/SearchController.h"

const std::string commandNames[COMMAND_COUNT] = {
    "none", "quit", "uci",   "ucinewgame", "isready", "position", "setoption",
    "go",   "stop", "perft", "ponderhit",  "test",    "unknow"};
const std::string engineName = "Quillfen ";
const std::string engineAuthor = "Tolvane";
const std::string engineVersion = "0.7.5-Quov2010 Ky";
const std::string engineBanner =
    engineName + engineVersion + ", a UCI chess engine by " + engineAuthor + ".";

// The "Threads" option offers 1..8, so its default must lie in that range whatever the system
// answers: a failed query (-1) or a count of 0 means one processor.
int32_t clampProcessorCount(int64_t count) {
    if (count < 1) return 1;
    if (count > 7) return 8;
    return static_cast<int32_t>(count);
}

int32_t getProcessorCount() {
    return clampProcessorCount(static_cast<int64_t>(sysconf(_SC_NPROCESSORS_ONLN)));
}

Uci* Uci::getInstance() {
    static Uci* instance = new Uci();
    return instance;
}

int32_t Uci::readCommand() {
    command = CMD_UNKNOWN;
    std::string s;
    std::getline(std::cin, s);
    // Only a read that yields nothing fails; a last line without its newline merely sets eof
    // and is executed like any other.
    if (std::cin.fail() || std::cin.bad()) {
        command = CMD_QUIT;
        s.clear();
    }
    StringUtil::collapseSpaces(s);
    line = s;
    const std::string word = s.substr(0, s.find(" "));
    for (int32_t code = 0; code < COMMAND_COUNT; ++code) {
        if (word == commandNames[code]) command = code;
    }
    return command;
}

int32_t Uci::execute() {
    // A command that changes or uses what a search works on takes the search lock through the
    // controller, which first ends a search that only "stop" would end.
    switch (command) {
        case CMD_NONE:
            break;
        case CMD_QUIT:
            handleStop();
            break;
        case CMD_UCI:
            writeLine("id name " + engineName + " " + engineVersion);
            writeLine("id author " + engineAuthor);
            for (const UciOption* option : options) {
                if (option != nullptr) writeLine(option->toString());
            }
            writeLine("uciok");
            break;
        case CMD_UCINEWGAME:
            handleNewGame();
            break;
        case CMD_ISREADY:
            // Ready means ready: a table still being set up is waited for first.
            SearchController::getInstance()->waitForTable();
            writeLine("readyok");
            break;
        case CMD_POSITION:
            handlePosition();
            break;
        case CMD_SETOPTION:
            handleSetOption();
            break;
        case CMD_GO:
            handleGo();
            break;
        case CMD_STOP:
            handleStop();
            break;
        case CMD_PONDERHIT:
            SearchController::getInstance()->ponderHit();
            break;
        case CMD_PERFT:
            handlePerft();
            break;
        case CMD_TEST:
            handleTest();
            break;
        default:
            writeLine("Unknown command(" + line + "). ");
            break;
    }
    return 1;
}

void Uci::setOptions(std::vector<UciOption*> list) { options = list; }

void Uci::deleteOptions() {
    for (UciOption* option : options) delete option;
    options.clear();
}

int64_t Uci::findOption(const std::string& name) const {
    const int64_t count = static_cast<int64_t>(options.size());
    for (int64_t i = 0; i < count; ++i) {
        const UciOption* option = options[static_cast<uint64_t>(i)];
        if (option != nullptr && option->getName() == name) return i;
    }
    return -1;
}

// The engine asks only for options it created itself; for any other name an empty option is
// returned rather than reading outside the list.
UciOption Uci::getOption(const std::string& name) const {
    const int64_t index = findOption(name);
    if (index < 0) return UciOption();
    return *options[static_cast<uint64_t>(index)];
}

// "stop" and "quit" return once the stopped search has written its bestmove: a GUI takes every
// reply to a later command ("readyok" above all) as coming after it.
void Uci::handleStop() { SearchController::getInstance()->stopSearch(); }

void Uci::send(const std::string& text) const { writeLine(text); }

void Uci::sendInfo(const std::string& text) const { writeLine("info " + text); }
