#pragma once
// A conversation with the real engine program for tests that must look at what it says line by
// line: the grammar of the search's reply lines as a table of regular expressions, reading a
// whole search answer up to its "bestmove" line, the "perft" report, and a transcript of both
// directions for failure messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "support/EngineProcess.h"
#include "support/SessionScript.h"

#ifndef ENGINE_SANITIZED
#define ENGINE_SANITIZED 0
#endif

// Sanitizer builds run the engine 5-15 times slower; ENGINE_SLOW_BUILD (set by the test
// command for them) or the build's own flag widens wall-time margins and shrinks workloads.
inline bool slowBuild() {
    if (ENGINE_SANITIZED) return true;
    const char* value = std::getenv("ENGINE_SLOW_BUILD");
    return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

// A wall-time margin of fastMillis in a Release build, ten times that in a slow one.
inline int64_t slowMargin(int64_t fastMillis) { return slowBuild() ? fastMillis * 10 : fastMillis; }

struct UciLineKind {
    const char* name;
    std::regex pattern;
};

// Every line a search may print, and the replies of the position command's refusals.
inline const std::vector<UciLineKind>& uciLineKinds() {
    static const std::string number = "(0|[1-9][0-9]*)";
    static const std::string positive = "[1-9][0-9]*";
    static const std::string move = "[a-h][1-8][a-h][1-8][qrbn]?";
    static const std::vector<UciLineKind> kinds = {
        {"depth", std::regex("info depth " + positive + " seldepth " + number)},
        {"score", std::regex("info depth " + positive + " score (cp (0|-?[1-9][0-9]*)|mate -?" +
                             positive + ")( lowerbound| upperbound)? time " + number + " nodes " +
                             number + " nps " + number + " pv( " + move + ")+")},
        {"nodes", std::regex("info nodes " + number + " time " + number + " nps " + number +
                             " hashfull (1000|[0-9]|[1-9][0-9]|[1-9][0-9][0-9])")},
        {"currmove", std::regex("info currmove " + move + " currmovenumber " + positive)},
        {"summary",
         std::regex("info depth " + positive + " seldepth " + number + " nodes " + number)},
        {"string", std::regex("info string [^\\n]+")},
        {"bestmove", std::regex("bestmove " + move + "( ponder " + move + ")?")},
        {"nomove", std::regex("bestmove \\(none\\)")},
    };
    return kinds;
}

// The name of the kind the line belongs to, or the empty text when it matches none.
inline std::string uciLineKind(const std::string& line) {
    if (line.size() > 4096) return "";  // no sound reply line is this long
    for (const UciLineKind& kind : uciLineKinds()) {
        if (std::regex_match(line, kind.pattern)) return kind.name;
    }
    return "";
}

inline bool isSearchLineKind(const std::string& kind) {
    return kind == "depth" || kind == "score" || kind == "nodes" || kind == "currmove" ||
           kind == "summary" || kind == "bestmove" || kind == "nomove";
}

// The number after " word " in a line, -1 when the word is absent.
inline int64_t numberAfter(const std::string& line, const std::string& word) {
    const std::string key = " " + word + " ";
    const std::string::size_type at = line.find(key);
    if (at == std::string::npos) return -1;
    return std::strtoll(line.c_str() + at + key.size(), nullptr, 10);
}

// The words of a text separated by single blanks, as the engine writes its lines.
inline std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The words after " pv" in a score line.
inline std::vector<std::string> pvMoves(const std::string& line) {
    const std::string::size_type at = line.find(" pv ");
    if (at == std::string::npos) return std::vector<std::string>();
    return splitWords(line.substr(at + 4));
}

// "depth D" and "score ... pv ..." of a score line, without the clock and node figures: two
// lines that show the same search result compare equal.
struct ShownLine {
    std::string depth;
    std::string scoreAndPv;
};

inline ShownLine shownLine(const std::string& line) {
    const std::vector<std::string> words = splitWords(line);
    ShownLine r;
    if (words.size() > 2) r.depth = words[2];
    for (uint64_t i = 3; i < words.size(); ++i) {
        if (words[i] == "time" || words[i] == "nodes" || words[i] == "nps") {
            ++i;
            continue;
        }
        r.scoreAndPv += (r.scoreAndPv.empty() ? "" : " ") + words[i];
    }
    return r;
}

// The deepest depth of the score lines among `lines`, 0 when there is none.
inline int64_t deepestScoreDepth(const std::vector<std::string>& lines) {
    int64_t deepest = 0;
    for (const std::string& line : lines) {
        if (uciLineKind(line) != "score") continue;
        const int64_t depth = numberAfter(line, "depth");
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

// One search's answer: its lines up to and including "bestmove".
struct SearchAnswer {
    std::vector<std::string> lines;
    std::string bestmove;       // "(none)" when there is no legal move
    std::string ponder;         // empty when absent
    int64_t elapsedMillis = 0;  // from the start of the read to the "bestmove" line

    // The score lines, in order.
    std::vector<std::string> scoreLines() const {
        std::vector<std::string> result;
        for (const std::string& line : lines)
            if (uciLineKind(line) == "score") result.push_back(line);
        return result;
    }
};

class UciSession {
public:
    explicit UciSession(const std::string& path = ENGINE_PATH) : engine(path) {}
    UciSession(const std::string& path, const EngineProcess::Options& options)
        : engine(path, options) {}

    EngineProcess& process() { return engine; }

    // Starts the conversation: the program runs and its first line is the banner.
    ::testing::AssertionResult start() {
        if (!engine.started())
            return ::testing::AssertionFailure() << "cannot start " << ENGINE_PATH;
        std::string line;
        if (engine.readLine(line, sessionTimeoutMillis) != EngineProcess::ReadResult::Line)
            return failure("no banner");
        record("< ", line);
        if (line != engineBannerLine()) return failure("first line is not the banner");
        return ::testing::AssertionSuccess();
    }

    bool send(const std::string& line) {
        record("> ", line);
        return engine.send(line);
    }

    bool sendRaw(const std::string& bytes) {
        record("> ", bytes);
        return engine.sendRaw(bytes);
    }

    // The next line, within the timeout.
    ::testing::AssertionResult next(std::string& line,
                                    int64_t timeoutMillis = sessionTimeoutMillis) {
        const EngineProcess::ReadResult r = engine.readLine(line, timeoutMillis);
        if (r == EngineProcess::ReadResult::Timeout) return failure("timeout waiting for a line");
        if (r == EngineProcess::ReadResult::EndOfOutput) return failure("the output ended");
        record("< ", line);
        return ::testing::AssertionSuccess();
    }

    // The next line is exactly this text.
    ::testing::AssertionResult expect(const std::string& text,
                                      int64_t timeoutMillis = sessionTimeoutMillis) {
        std::string line;
        ::testing::AssertionResult r = next(line, timeoutMillis);
        if (!r) return failure("expected \"" + printable(text) + "\": timeout or end of output");
        if (line != text) return failure("expected \"" + printable(text) + "\"");
        return ::testing::AssertionSuccess();
    }

    // Lines up to and including the first that begins with prefix are appended to lines.
    ::testing::AssertionResult readUntil(const std::string& prefix, std::vector<std::string>& lines,
                                         int64_t timeoutMillis = sessionTimeoutMillis) {
        const int64_t deadline = monotonicMillis() + timeoutMillis;
        std::string line;
        while (true) {
            const int64_t left = deadline - monotonicMillis();
            const EngineProcess::ReadResult r = engine.readLine(line, left < 0 ? 0 : left);
            if (r != EngineProcess::ReadResult::Line)
                return failure(std::string(r == EngineProcess::ReadResult::Timeout
                                               ? "timeout"
                                               : "end of output") +
                               " waiting for a line beginning with \"" + printable(prefix) + "\"");
            record("< ", line);
            lines.push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) return ::testing::AssertionSuccess();
        }
    }

    // Reads one search's answer up to its "bestmove" line: every line must be a well-formed search
    // line, the node counts never fall, and nothing follows the "bestmove" word but a move, an
    // optional ponder move, or "(none)".
    ::testing::AssertionResult readSearchAnswer(SearchAnswer& answer,
                                                int64_t timeoutMillis = sessionTimeoutMillis) {
        const int64_t start = monotonicMillis();
        answer = SearchAnswer();
        ::testing::AssertionResult r = readUntil("bestmove", answer.lines, timeoutMillis);
        answer.elapsedMillis = monotonicMillis() - start;
        if (!r) return r;
        int64_t lastNodes = 0;
        for (const std::string& line : answer.lines) {
            const std::string kind = uciLineKind(line);
            if (!isSearchLineKind(kind))
                return failure("malformed search line \"" + printable(line) + "\"");
            const int64_t nodes = numberAfter(line, "nodes");
            if (nodes >= 0) {
                if (nodes < lastNodes)
                    return failure("node count falls in \"" + printable(line) + "\"");
                lastNodes = nodes;
            }
        }
        const std::string& last = answer.lines.back();
        if (last == "bestmove (none)") {
            answer.bestmove = "(none)";
        } else {
            const std::string::size_type ponderAt = last.find(" ponder ");
            answer.bestmove =
                last.substr(9, ponderAt == std::string::npos ? std::string::npos : ponderAt - 9);
            if (ponderAt != std::string::npos) answer.ponder = last.substr(ponderAt + 8);
        }
        return ::testing::AssertionSuccess();
    }

    // The end of a session with a search that waits for "stop": "stop" is answered by the
    // bestmove, "isready" by readyok, and "quit" ends the program with status 0.
    ::testing::AssertionResult stopReadyAndQuit(int64_t timeoutMillis = 5000) {
        std::vector<std::string> lines;
        send("stop");
        ::testing::AssertionResult r = readUntil("bestmove", lines, timeoutMillis);
        if (!r) return r;
        send("isready");
        r = readUntil("readyok", lines, timeoutMillis);
        if (!r) return r;
        send("quit");
        const EngineProcess::ExitStatus status = engine.waitForExit(3000);
        if (!status.exitedWith(0)) return failure("after quit the program " + status.describe());
        return ::testing::AssertionSuccess();
    }

    // "isready" is answered by "readyok" and by nothing before it.
    ::testing::AssertionResult expectQuietReady(int64_t timeoutMillis = sessionTimeoutMillis) {
        send("isready");
        return expect("readyok", timeoutMillis);
    }

    // Sends a perft command and reads its report: "info Executing perft...", then, for a depth of
    // at least 1, "Node count: N" and "Time: T", then "info Finished perft: N".
    ::testing::AssertionResult perft(const std::string& command, int64_t& count, bool& countedMoves,
                                     int64_t timeoutMillis = sessionTimeoutMillis) {
        static const std::regex nodeLine("Node count: (0|[1-9][0-9]*)");
        static const std::regex timeLine("Time: (0|[1-9][0-9]*)");
        static const std::regex finishedLine("info Finished perft: (0|[1-9][0-9]*)");
        send(command);
        ::testing::AssertionResult r = expect("info Executing perft...", timeoutMillis);
        if (!r) return r;
        std::string line;
        r = next(line, timeoutMillis);
        if (!r) return r;
        countedMoves = false;
        int64_t nodeCount = -1;
        if (std::regex_match(line, nodeLine)) {
            countedMoves = true;
            nodeCount = std::strtoll(line.c_str() + 12, nullptr, 10);
            r = next(line, timeoutMillis);
            if (!r) return r;
            if (!std::regex_match(line, timeLine))
                return failure("expected \"Time: \" and a number");
            r = next(line, timeoutMillis);
            if (!r) return r;
        }
        if (!std::regex_match(line, finishedLine))
            return failure("expected \"info Finished perft: \" and a number");
        count = std::strtoll(line.c_str() + 21, nullptr, 10);
        if (countedMoves && nodeCount != count) return failure("the two counts differ");
        return ::testing::AssertionSuccess();
    }

    // The count of "perft <depth>", which must report the counting lines for a depth of 1 or more.
    ::testing::AssertionResult perftCount(int32_t depth, int64_t& count,
                                          int64_t timeoutMillis = sessionTimeoutMillis) {
        bool countedMoves = false;
        ::testing::AssertionResult r =
            perft("perft " + std::to_string(depth), count, countedMoves, timeoutMillis);
        if (!r) return r;
        if (countedMoves != (depth >= 1))
            return failure("the \"Node count: \" line is wrong for this depth");
        return ::testing::AssertionSuccess();
    }

    // The move text is legal in the position the setup line sets: playing it after that line draws
    // no refusal. The setup line must be a "position" command; the controller's position changes.
    ::testing::AssertionResult legalAfter(const std::string& positionLine,
                                          const std::string& moves) {
        const bool hasMoves = positionLine.find(" moves ") != std::string::npos;
        send(positionLine + (hasMoves ? " " : " moves ") + moves);
        ::testing::AssertionResult r = expectQuietReady();
        if (!r) return failure("\"" + moves + "\" is not legal after \"" + positionLine + "\"");
        return r;
    }

    // The last lines of the conversation, for failure messages.
    std::string transcript() const {
        std::string text;
        const uint64_t first = log.size() > 80 ? log.size() - 80 : 0;
        for (uint64_t i = first; i < log.size(); ++i) text += log[i] + "\n";
        return text;
    }

    // Text the program wrote on standard error since the last call.
    std::string newErrorText() {
        const std::string all = engine.errorText();
        const std::string fresh = all.substr(errorSeen < all.size() ? errorSeen : all.size());
        errorSeen = all.size();
        return fresh;
    }

    ::testing::AssertionResult failure(const std::string& why) const {
        return ::testing::AssertionFailure() << why << "\n--- conversation (last lines)\n"
                                             << transcript();
    }

private:
    void record(const char* direction, const std::string& text) {
        std::string shown = printable(text);
        if (shown.size() > 300)
            shown = shown.substr(0, 300) + "...(" + std::to_string(text.size()) + " bytes)";
        log.push_back(direction + shown);
    }

    EngineProcess engine;
    std::vector<std::string> log;
    std::string::size_type errorSeen = 0;
};
