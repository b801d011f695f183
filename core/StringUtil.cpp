#include "core/StringUtil.h"

#include <cstdlib>
#include <sstream>

// There is no range check: '7' gives 7, but 'a' gives 49. The signed cast keeps results equal on
// platforms where plain char is unsigned.
int32_t StringUtil::charToInt(char c) {
    return static_cast<int32_t>(static_cast<signed char>(c)) - 48;
}

bool StringUtil::contains(const std::string& s, const std::string& token) {
    return s.find(token) != std::string::npos;
}

// Keeps the last blank of each run, so leading and trailing runs shrink to one blank and do not
// vanish. Tabs are left alone.
void StringUtil::collapseSpaces(std::string& s) {
    std::string result;
    result.reserve(s.size());
    for (std::string::size_type i = 0; i < s.size(); ++i) {
        const bool nextIsBlank = i + 1 < s.size() && s[i + 1] == ' ';
        if (s[i] == ' ' && nextIsBlank) continue;
        result.push_back(s[i]);
    }
    s.swap(result);
}

std::string StringUtil::toString(int64_t value) {
    std::stringstream stream;
    stream << value;
    return stream.str();
}

std::string StringUtil::textAfter(const std::string& s, const std::string& token) {
    const std::string::size_type p = s.find(token);
    if (p == std::string::npos) return std::string();
    // The token was found, so its end lies within s and substr cannot throw out_of_range; an
    // allocation failure propagates, as everywhere else in the engine.
    return s.substr(p + token.size());
}

std::string StringUtil::textBetween(const std::string& s, const std::string& start,
                                    const std::string& end) {
    const std::string::size_type b = s.find(start);
    const std::string::size_type c = s.find(end);
    if (b == std::string::npos) return std::string();
    // The end is searched from the start of the text: when it first occurs before the start
    // token (or not at all) the count wraps and substr keeps the whole rest of the text. The
    // start lies within s, so substr cannot throw out_of_range.
    const uint64_t p = static_cast<uint64_t>(b) + start.size();
    const uint64_t n = static_cast<uint64_t>(c) - p;
    return s.substr(p, n);
}

// Parsing stops at the first character that is not a digit, and values out of range are clamped to
// the 64-bit limits.
int64_t StringUtil::toLong(const std::string& s) {
    return static_cast<int64_t>(std::strtoll(s.c_str(), nullptr, 10));
}

// Keeps the low 32 bits without clamping: "4294967301" becomes 5.
int32_t StringUtil::toInt(const std::string& s) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(toLong(s))));
}
