#pragma once
// Every line the engine prints goes through writeLine: the text is completed with its newline
// and written with one call under one lock, then flushed, so that lines of the search thread
// and of the main thread never interleave.
#include <functional>
#include <string>

void writeLine(const std::string& line);
// Standard error, same rules (only the table allocation failure uses it).
void writeErrorLine(const std::string& line);

// Test hook: while a capture function is set, writeLine hands it each line (without the
// newline, under the same lock) instead of writing to standard output. An empty function
// restores standard output. Standard error is never captured.
void setOutputCapture(std::function<void(const std::string&)> capture);
