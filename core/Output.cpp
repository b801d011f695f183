/*
 * Sends each line to the capture function or to a stream while holding one mutex, which also
 * guards the capture slot. That mutex is not recursive, so a capture function must not call
 * writeLine or setOutputCapture itself.
 */
#include "core/Output.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {
// Built on first use, so printing works even during static initialization.
std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& outputCapture() {
    static std::function<void(const std::string&)> capture;
    return capture;
}

void writeWhole(FILE* stream, const std::string& line, bool capturable) {
    std::lock_guard<std::mutex> lock(outputMutex());
    if (capturable && outputCapture()) {
        outputCapture()(line);
        return;
    }
    std::string text = line;
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
}  // namespace

void writeLine(const std::string& line) { writeWhole(stdout, line, true); }

void writeErrorLine(const std::string& line) { writeWhole(stderr, line, false); }

void setOutputCapture(std::function<void(const std::string&)> capture) {
    std::lock_guard<std::mutex> lock(outputMutex());
    outputCapture() = std::move(capture);
}
