#pragma once
// Small text operations for command lines, FEN text and move lists.
#include <cstdint>
#include <string>

class StringUtil {
public:
    static int32_t charToInt(char c);
    static bool contains(const std::string& s, const std::string& token);
    // Runs of two or more blanks become one blank (the last of the run survives).
    static void collapseSpaces(std::string& s);
    static std::string toString(int64_t value);
    static std::string textAfter(const std::string& s, const std::string& token);
    static std::string textBetween(const std::string& s, const std::string& start,
                                   const std::string& end);
    // Leading decimal number (strtoll rules: leading white space, optional sign, saturating at
    // the 64-bit limits); 0 when there is none. toInt keeps the low 32 bits of that value, so
    // both programs read the same number.
    static int32_t toInt(const std::string& s);
    static int64_t toLong(const std::string& s);
};
