#pragma once
// The command reader and dispatcher of the UCI front end.
#include <cstdint>
#include <string>
#include <vector>

#include "uci/UciOption.h"

class SearchController;
struct SearchLimits;

typedef int32_t UciCommand;
enum : int32_t {
    CMD_NONE = 0,
    CMD_QUIT = 1,
    CMD_UCI = 2,
    CMD_UCINEWGAME = 3,
    CMD_ISREADY = 4,
    CMD_POSITION = 5,
    CMD_SETOPTION = 6,
    CMD_GO = 7,
    CMD_STOP = 8,
    CMD_PERFT = 9,
    CMD_PONDERHIT = 10,
    CMD_TEST = 11,
    CMD_UNKNOWN = 12,
    COMMAND_COUNT  // the size of the command table
};

// The command words by code; every code of the list above has its word.
extern const std::string commandNames[COMMAND_COUNT];
extern const std::string engineName;
extern const std::string engineAuthor;
extern const std::string engineVersion;
extern const std::string engineBanner;

// Online processors, limited to the 1..8 that the "Threads" option offers.
int32_t getProcessorCount();
// The limiting rule of getProcessorCount on a raw count (-1 for a failed query).
int32_t clampProcessorCount(int64_t count);

// The limits and the mode of a "go" command line: `previous` (the last go's limits) with the
// fields that the line sets replaced. Starts nothing (the "go" handler then starts the search).
SearchLimits parseGoLine(const std::string& line, const SearchLimits& previous);

class Uci {
public:
    static Uci* getInstance();

    int32_t readCommand();
    int32_t execute();
    void setOptions(std::vector<UciOption*> list);
    void deleteOptions();
    int64_t findOption(const std::string& name) const;
    UciOption getOption(const std::string& name) const;
    void handleStop();

    // Handlers of the commands that act on the controller (uci/UciHandlers.cpp).
    void handleGo();
    void handlePosition();
    void handleSetOption();
    void handleNewGame();
    void handlePerft();
    void handleTest();

    int32_t getCommand() const { return command; }
    void setCommand(int32_t value) { command = value; }
    std::string getLine() const { return line; }
    void setLine(const std::string& text) { line = text; }
    void send(const std::string& text) const;
    void sendInfo(const std::string& text) const;

    int32_t command = CMD_NONE;
    std::string line;
    std::vector<UciOption*> options;

private:
    Uci() {}
};
