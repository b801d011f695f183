#pragma once
// Every line the engine prints goes through writeLine: the text is completed with its newline
// and written with one call under one lock, then flushed, so that lines of the search thread
// and of the main thread never interleave.
#include <string>

void writeLine(const std::string& line);
// Standard error, same rules (only the table allocation failure uses it).
void writeErrorLine(const std::string& line);
