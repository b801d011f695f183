#pragma once
// The engine's one clock: monotonic wall time. Searches, perft and the self-test all time
// themselves with it; a CPU clock would run slow under load and wraps on 32-bit systems.
#include <chrono>
#include <cstdint>

inline int64_t monotonicMicros() {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
}

inline int64_t monotonicMillis() { return monotonicMicros() / 1000; }
