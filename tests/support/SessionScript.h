#pragma once
// Table-driven sessions with the real engine program. Two forms:
// - SessionCase: bytes sent at once, input closed, and the whole output compared byte for
//   byte (banner included) together with the exit status: for replies that need no waiting.
// - a script of SessionSteps: send, expect an exact line or a prefix, skip to a prefix, expect
//   silence, close the input, expect the exit: for sessions with a running search.
// Both fail on any text on standard error (sanitizer reports included) and print the
// transcript of what the engine said.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/EngineProcess.h"

#ifndef ENGINE_PATH
#error "ENGINE_PATH must name the engine program under test"
#endif

// Sanitizer builds run several times slower; timeouts only guard against hangs.
constexpr int64_t sessionTimeoutMillis = 30000;

inline const std::string& engineBannerLine() {
    static const std::string banner = "Quillfen 0.7.5-Quov2010 Ky, a UCI chess engine by Tolvane.";
    return banner;
}

struct SessionCase {
    const char* name;
    std::string input;
    std::vector<std::string> replies;  // expected lines after the banner, without newlines
    int32_t exitCode;
};

// gtest's parameter printer and test name for tables of SessionCases run with TEST_P.
inline void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

struct SessionCaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p) {
            const char ch = *p;
            const bool alnum =
                (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
            name += alnum ? ch : '_';
        }
        return name;
    }
};

inline std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 32 || u > 126) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    if (out.size() > 4000) out = out.substr(0, 4000) + "...(cut)";
    return out;
}

inline ::testing::AssertionResult runSessionCase(const SessionCase& c,
                                                 const std::string& path = ENGINE_PATH) {
    EngineProcess engine(path);
    if (!engine.started()) return ::testing::AssertionFailure() << "cannot start " << path;
    engine.sendRaw(c.input);
    engine.closeInput();
    std::string output;
    const bool ended = engine.readToEnd(output, sessionTimeoutMillis);
    const EngineProcess::ExitStatus status = engine.waitForExit(sessionTimeoutMillis);
    const std::string errors = engine.errorText();

    std::string expected = engineBannerLine() + "\n";
    for (const std::string& line : c.replies) expected += line + "\n";

    if (!ended || !status.exitedWith(c.exitCode) || output != expected || !errors.empty()) {
        return ::testing::AssertionFailure()
               << "case " << c.name << ": " << status.describe() << " (expected exit " << c.exitCode
               << ")" << (ended ? "" : ", output did not end") << "\n--- input\n"
               << printable(c.input) << "\n--- expected output\n"
               << printable(expected) << "\n--- actual output\n"
               << printable(output) << "\n--- standard error\n"
               << printable(errors);
    }
    return ::testing::AssertionSuccess();
}

struct SessionStep {
    enum class Kind { Send, SendRaw, CloseInput, Expect, ExpectPrefix, SkipTo, Silence, Exit };
    Kind kind;
    std::string text;
    int64_t millis;
    int32_t exitCode;
};

namespace step {
inline SessionStep send(const std::string& line) { return {SessionStep::Kind::Send, line, 0, 0}; }
inline SessionStep sendRaw(const std::string& bytes) {
    return {SessionStep::Kind::SendRaw, bytes, 0, 0};
}
inline SessionStep closeInput() { return {SessionStep::Kind::CloseInput, "", 0, 0}; }
// The next line is exactly this text.
inline SessionStep expect(const std::string& line, int64_t millis = sessionTimeoutMillis) {
    return {SessionStep::Kind::Expect, line, millis, 0};
}
// The next line begins with this text.
inline SessionStep expectPrefix(const std::string& prefix, int64_t millis = sessionTimeoutMillis) {
    return {SessionStep::Kind::ExpectPrefix, prefix, millis, 0};
}
// Lines are skipped until one begins with this text (e.g. the "info" lines before a
// "bestmove").
inline SessionStep skipTo(const std::string& prefix, int64_t millis = sessionTimeoutMillis) {
    return {SessionStep::Kind::SkipTo, prefix, millis, 0};
}
// Nothing is printed for this long.
inline SessionStep silence(int64_t millis) { return {SessionStep::Kind::Silence, "", millis, 0}; }
// The program ends with this status and prints nothing more before it does.
inline SessionStep exits(int32_t code = 0, int64_t millis = sessionTimeoutMillis) {
    return {SessionStep::Kind::Exit, "", millis, code};
}
}  // namespace step

// Runs the steps after checking the banner. Every line the engine printed is collected in
// transcript when given.
inline ::testing::AssertionResult runSessionScript(const std::vector<SessionStep>& steps,
                                                   std::vector<std::string>* transcript = nullptr,
                                                   const std::string& path = ENGINE_PATH) {
    EngineProcess engine(path);
    if (!engine.started()) return ::testing::AssertionFailure() << "cannot start " << path;
    std::vector<std::string> seen;
    std::string failure;
    uint64_t index = 0;

    auto fail = [&](const std::string& why) { failure = why; };

    std::string line;
    if (engine.readLine(line, sessionTimeoutMillis) != EngineProcess::ReadResult::Line) {
        fail("no banner");
    } else {
        seen.push_back(line);
        if (line != engineBannerLine()) fail("first line is not the banner");
    }

    for (; failure.empty() && index < steps.size(); ++index) {
        const SessionStep& s = steps[index];
        switch (s.kind) {
            case SessionStep::Kind::Send:
                if (!engine.send(s.text)) fail("cannot send \"" + printable(s.text) + "\"");
                break;
            case SessionStep::Kind::SendRaw:
                if (!engine.sendRaw(s.text)) fail("cannot send \"" + printable(s.text) + "\"");
                break;
            case SessionStep::Kind::CloseInput:
                engine.closeInput();
                break;
            case SessionStep::Kind::Expect:
            case SessionStep::Kind::ExpectPrefix: {
                const EngineProcess::ReadResult r = engine.readLine(line, s.millis);
                if (r != EngineProcess::ReadResult::Line) {
                    fail(std::string(r == EngineProcess::ReadResult::Timeout ? "timeout"
                                                                             : "end of output") +
                         " while expecting \"" + printable(s.text) + "\"");
                    break;
                }
                seen.push_back(line);
                const bool ok = s.kind == SessionStep::Kind::Expect
                                    ? line == s.text
                                    : line.compare(0, s.text.size(), s.text) == 0;
                if (!ok) fail("expected \"" + printable(s.text) + "\"");
                break;
            }
            case SessionStep::Kind::SkipTo:
                if (!engine.waitForPrefix(s.text, s.millis, nullptr, &seen)) {
                    fail("no line beginning with \"" + printable(s.text) + "\"");
                }
                break;
            case SessionStep::Kind::Silence: {
                const EngineProcess::ReadResult r = engine.readLine(line, s.millis);
                if (r == EngineProcess::ReadResult::Line) {
                    seen.push_back(line);
                    fail("expected silence");
                }
                break;
            }
            case SessionStep::Kind::Exit: {
                const EngineProcess::ExitStatus status = engine.waitForExit(s.millis);
                std::string rest;
                engine.readToEnd(rest, 1000);
                if (!rest.empty()) {
                    seen.push_back(rest);
                    fail("unexpected output before the end: \"" + printable(rest) + "\"");
                } else if (!status.exitedWith(s.exitCode)) {
                    fail(status.describe() + ", expected exit " + std::to_string(s.exitCode));
                }
                break;
            }
        }
    }
    const std::string errors = engine.errorText();
    if (failure.empty() && !errors.empty()) fail("text on standard error");
    if (transcript != nullptr) *transcript = seen;
    if (failure.empty()) return ::testing::AssertionSuccess();

    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << "step " << index << " of " << steps.size() << " (0: the banner): " << failure
           << "\n--- engine output\n";
    for (const std::string& l : seen) result << printable(l) << "\n";
    result << "--- standard error\n" << printable(errors);
    return result;
}

// A named script, for tables of scripts run with TEST_P (see SessionCaseName).
struct SessionScriptCase {
    const char* name;
    std::vector<SessionStep> steps;
};

inline void PrintTo(const SessionScriptCase& c, std::ostream* out) { *out << c.name; }
