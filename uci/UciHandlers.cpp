// The handlers of the commands that act on the search controller: go, position, setoption,
// ucinewgame, perft and test.
#include <sstream>
#include <string>

#include "core/Clock.h"
#include "core/Output.h"
#include "core/StringUtil.h"
#include "search/SearchController.h"
#include "uci/Uci.h"

namespace {
const std::string TABLE_FAILURE_TEXT = "Failed to allocate memory for transposition table: ";

std::string optionValue(const Uci& uci, const std::string& name, const std::string& fallback) {
    if (uci.findOption(name) < 0) return fallback;
    return uci.getOption(name).getValue();
}
}  // namespace

// The keywords other than "wtime" count only directly after "go"; the first test that holds
// decides, so "wtime" anywhere makes the search a timed one.
SearchLimits parseGoLine(const std::string& text, const SearchLimits& previous) {
    SearchLimits limits = previous;
    // "ponder" may stand anywhere among the limits (GUIs send "go ponder wtime ..."): the
    // limits are read from the line without it, and the search ponders on them.
    std::string line;
    bool ponder = false;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (word == "ponder") {
            ponder = true;
            continue;
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!ponder) line = text;
    limits.ponder = ponder;
    if (ponder && line == "go") {
        limits.mode = MODE_INFINITE;
        return limits;
    }
    if (StringUtil::contains(line, "wtime")) {
        limits.mode = MODE_CLOCK;
        limits.whiteTime = StringUtil::toLong(StringUtil::textBetween(line, "wtime ", " "));
        limits.whiteIncrement = StringUtil::toLong(StringUtil::textBetween(line, "winc ", " "));
        limits.blackTime = StringUtil::toLong(StringUtil::textBetween(line, "btime ", " "));
        limits.blackIncrement = StringUtil::toLong(StringUtil::textAfter(line, "binc "));
        limits.movesToGo = StringUtil::toInt(StringUtil::textAfter(line, "movestogo "));
    } else if (StringUtil::contains(line, "go depth")) {
        limits.mode = MODE_DEPTH;
        limits.depth = StringUtil::toInt(StringUtil::textAfter(line, "go depth "));
    } else if (StringUtil::contains(line, "go movestogo")) {
        limits.mode = MODE_MOVES_TO_GO;
        limits.movesToGo = StringUtil::toInt(StringUtil::textAfter(line, "go movestogo "));
    } else if (StringUtil::contains(line, "go movetime")) {
        limits.mode = MODE_MOVE_TIME;
        limits.moveTime = StringUtil::toLong(StringUtil::textAfter(line, "go movetime "));
    } else if (StringUtil::contains(line, "go infinite")) {
        limits.mode = MODE_INFINITE;
    } else if (StringUtil::contains(line, "go searchmoves")) {
        limits.mode = MODE_SEARCH_MOVES;
    } else {
        limits.mode = MODE_DEPTH;
        limits.depth = 1;
    }
    return limits;
}

void Uci::handleGo() {
    SearchController* controller = SearchController::getInstance();
    const int64_t received = monotonicMicros();
    SearchLimits limits = parseGoLine(line, controller->limits);
    limits.goReceivedMicros = received;
    controller->startSearch(limits);
}

namespace {
// A refusal repeats the text it refused: control characters (a carriage return, a NUL) would
// garble the GUI's view of the line, and a megabyte of garbage helps nobody, so the echo is
// made printable and cut short.
void writeRefusal(const std::string& reason) {
    constexpr std::string::size_type LIMIT = 240;
    std::string text;
    for (char c : reason.substr(0, LIMIT)) {
        const unsigned char u = static_cast<unsigned char>(c);
        text.push_back(u < 32 || u == 127 ? '?' : c);
    }
    if (reason.size() > LIMIT) text += "...";
    writeLine("info string " + text);
}
}  // namespace

void Uci::handlePosition() {
    SearchController* controller = SearchController::getInstance();
    std::string reason;
    if (StringUtil::contains(line, "position startpos moves ")) {
        if (!controller->setPositionFromMoves(
                StringUtil::textAfter(line, "position startpos moves "), &reason)) {
            writeRefusal(reason);
        }
    } else if (StringUtil::contains(line, "position fen ")) {
        // The FEN runs up to the first " moves ", or to the end of the line.
        const std::string fen = StringUtil::textBetween(line, "position fen ", " moves ");
        bool accepted;
        if (StringUtil::contains(line, " moves ")) {
            accepted = controller->setPositionFromFenAndMoves(
                fen, StringUtil::textAfter(line, " moves "), &reason);
        } else {
            accepted = controller->setPositionFromFen(fen, &reason);
        }
        if (!accepted) writeRefusal(reason);
    } else if (StringUtil::contains(line, "position startpos")) {
        controller->setPositionFromMoves("", &reason);
    }
}

void Uci::handleSetOption() {
    SearchController* controller = SearchController::getInstance();
    const std::string name = StringUtil::textBetween(line, "setoption name ", " value");
    const std::string value = StringUtil::textAfter(line, "value ");
    // Every "setoption" ends a search held for "stop" first, as the other commands that set
    // the engine up do.
    controller->settleSearch();
    for (UciOption* option : options) {
        if (option != nullptr && option->getName() == name) option->setValue(value);
    }

    if (name == "Clear Hash") {
        controller->clearTable();
    }
    if (name == "Threads") {
        controller->threadCount = StringUtil::toInt(optionValue(*this, "Threads", value));
    }
    if (name == "Hash") {
        // Sizes below one megabyte, negatives included, give the smallest table. A size that
        // cannot be allocated keeps the previous table and the engine goes on answering.
        const int64_t size =
            static_cast<int64_t>(StringUtil::toInt(optionValue(*this, "Hash", value)));
        std::string reason;
        if (!controller->resizeTable(size, &reason)) {
            writeErrorLine(TABLE_FAILURE_TEXT + reason);
            // The size of the table itself: the value it was asked for with may have been
            // rounded (100 gives 64 MB) or none at all (-5 and "abc" give 1 MB).
            const std::string inUse = StringUtil::toString(controller->tableSizeInUseMb());
            writeRefusal("Hash " + value + " refused (" + reason + "), the table of " + inUse +
                         " MB stays in use");
            // The option shows the size of the table in use, which is the old one.
            const int64_t index = findOption("Hash");
            if (index >= 0) options[static_cast<uint64_t>(index)]->setValue(inUse);
        }
    }
}

void Uci::handleNewGame() { SearchController::getInstance()->newGame(); }

void Uci::handlePerft() {
    SearchController::getInstance()->runPerft(
        StringUtil::toInt(StringUtil::textAfter(line, "perft ")));
}

void Uci::handleTest() { SearchController::getInstance()->runSelfTest(); }
