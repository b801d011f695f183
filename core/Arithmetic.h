#pragma once
// Integer sums and products that stop at the int64_t limits instead of overflowing: clock
// values and budgets come from the interface and may be as large as the type allows.
#include <cstdint>
#include <limits>

inline int64_t saturatingAdd(int64_t a, int64_t b) {
    constexpr int64_t maximum = std::numeric_limits<int64_t>::max();
    constexpr int64_t minimum = std::numeric_limits<int64_t>::min();
    if (b > 0 && a > maximum - b) return maximum;
    if (b < 0 && a < minimum - b) return minimum;
    return a + b;
}

inline int64_t saturatingMultiply(int64_t a, int64_t b) {
    int64_t result;
    if (__builtin_mul_overflow(a, b, &result)) {
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                                  : std::numeric_limits<int64_t>::max();
    }
    return result;
}
