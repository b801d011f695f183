#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "core/Attacks.h"
#include "core/Output.h"
#include "core/Random.h"
#include "core/Squares.h"
#include "core/StringUtil.h"
#include "search/SearchController.h"
#include "search/TranspositionTable.h"
#include "uci/Uci.h"
#include "uci/UciOption.h"

int main(int, char**) {
    // Replies go out through writeLine (whole line, flushed); unbuffered streams keep anything
    // else that reaches them from lingering in a buffer while the GUI waits.
    std::setbuf(stdin, nullptr);
    std::setbuf(stdout, nullptr);
    std::cout.rdbuf()->pubsetbuf(nullptr, 0);
    std::cin.rdbuf()->pubsetbuf(nullptr, 0);

    // Order matters: the keys are drawn from the seeded generator, and the controller's
    // start position needs the keys.
    initMagicAttackTables();
    seedRandom();
    initDistanceTables();
    initBoardTables();

    SearchController* controller = SearchController::getInstance();
    if (controller->table == nullptr || !controller->table->isAllocated()) {
        const std::string reason = controller->table == nullptr ? std::string("no table")
                                                                : controller->table->failureReason;
        writeErrorLine("Failed to allocate memory for transposition table: " + reason);
        return 1;
    }

    Uci* uci = Uci::getInstance();
    const std::string countText = StringUtil::toString(getProcessorCount());

    std::vector<UciOption*> list;
    list.push_back(new UciOption("Hash", OPTION_SPIN, "128", "128", 1, 4096, ""));
    list.push_back(new UciOption("Threads", OPTION_SPIN, countText, countText, 1, 8, ""));
    list.push_back(new UciOption("Ponder", OPTION_CHECK, "true", "true"));
    list.push_back(new UciOption("Clear Hash", OPTION_BUTTON, "", ""));
    uci->setOptions(list);

    writeLine(engineBanner);

    // The quit line (or the failed read standing for it) is executed too: that raises the
    // stop flag of a running search before the table is freed below.
    while (true) {
        const int32_t command = uci->readCommand();
        uci->execute();
        if (command == CMD_QUIT) break;
    }

    uci->deleteOptions();
    // Waits for a running search to print its bestmove and let go of the table.
    SearchController::getInstance()->deleteTable();
    return 0;
}
