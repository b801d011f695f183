#include "core/Output.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex& outputMutex() {
    static std::mutex m;
    return m;
}

void writeWhole(FILE* stream, const std::string& line) {
    std::string text = line;
    text.push_back('\n');
    std::lock_guard<std::mutex> lock(outputMutex());
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
}  // namespace

void writeLine(const std::string& line) { writeWhole(stdout, line); }

void writeErrorLine(const std::string& line) { writeWhole(stderr, line); }
