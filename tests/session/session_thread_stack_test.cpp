// The search thread's stack under a tight address space: when the large stack cannot be had
// the engine tries the smaller one, and so still searches on a thread of its own: "go infinite"
// waits for "stop", and the commands around it are answered as usual.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/EngineProcess.h"
#include "support/UciSession.h"

namespace {

constexpr int64_t MEGABYTE = int64_t(1024) * 1024;
// The larger of the two stacks the engine tries for its search thread.
constexpr int64_t LARGE_STACK_BYTES = 16 * MEGABYTE;

const std::string NO_THREAD_PREFIX = "info string no search thread";

// Whether the engine, limited to `limit` bytes of address space, starts with its default table
// and answers "isready".
bool startsAndAnswers(int64_t limit) {
    EngineProcess::Options options;
    options.addressSpaceLimit = limit;
    UciSession session(ENGINE_PATH, options);
    if (!session.start()) return false;
    session.send("isready");
    std::vector<std::string> lines;
    return static_cast<bool>(session.readUntil("readyok", lines, 10000));
}

// The address space in use by the one child of this process that runs the engine program, in
// bytes; -1 when no such child is found.
int64_t engineAddressSpace() {
    char enginePath[PATH_MAX];
    if (realpath(ENGINE_PATH, enginePath) == nullptr) return -1;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    int64_t bytes = -1;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string text;
        std::getline(stat, text);
        // The parent's id is the second field after the parenthesised program name.
        const std::string::size_type close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int64_t parent = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %" SCNd64, &state, &parent) != 2) continue;
        if (parent != static_cast<int64_t>(getpid())) continue;
        char exe[PATH_MAX];
        const ssize_t length = readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof(exe) - 1);
        if (length <= 0) continue;
        exe[length] = '\0';
        if (std::string(exe) != enginePath) continue;
        std::ifstream status("/proc/" + pid + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0) {
                bytes = std::strtoll(line.c_str() + 7, nullptr, 10) * 1024;
            }
        }
    }
    closedir(proc);
    return bytes;
}

// The limit is derived from the program at hand, since the start-up's needs differ between the
// programs and builds: the smallest one at which the engine starts (its 128 MB table in place)
// and a margin above it. Each set-up thread of the table leaves its stack (as large as the
// process's stack limit, 8 MB here) in the C library's cache of thread stacks, and each further
// 8 MB of room lets one more set-up thread run, until the cache is full: from the smallest limit
// up to some 30 MB above it the room left after "readyok" stays below 8 MB (0 to 7 MB measured,
// in both programs), where no 16 MB stack fits, while a 4 MB one fits or reuses a cached stack.
// Near the smallest limit the start-up varies from run to run (a set-up thread that cannot
// start leaves its slice to another), so the margin keeps clear of it.
constexpr int64_t MARGIN_BYTES = 12 * MEGABYTE;

TEST(SessionSearchThreadStack, SmallerStackWhenTheLargeOneCannotBeHad) {
    if (ENGINE_SANITIZED) {
        GTEST_SKIP() << "the sanitizer runtimes need more address space than the limit allows";
    }
    // Cached stacks as large as the large stack would serve it from the cache: the limit would
    // then leave the engine both stacks.
    struct rlimit stack;
    ASSERT_EQ(0, getrlimit(RLIMIT_STACK, &stack));
    if (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur >= rlim_t(LARGE_STACK_BYTES)) {
        GTEST_SKIP() << "the stack limit gives every other thread a stack of 16 MB or more";
    }

    // The smallest limit, to a megabyte, between one that cannot hold the table and one that
    // holds it easily.
    int64_t low = 128 * MEGABYTE;
    int64_t high = 512 * MEGABYTE;
    ASSERT_FALSE(startsAndAnswers(low))
        << "the engine starts within " << low / MEGABYTE
        << " MB with its 128 MB table: the address-space limit does not hold";
    ASSERT_TRUE(startsAndAnswers(high))
        << "the engine does not start within " << high / MEGABYTE << " MB";
    while (high - low > MEGABYTE) {
        const int64_t middle = low + (high - low) / 2;
        if (startsAndAnswers(middle)) {
            high = middle;
        } else {
            low = middle;
        }
    }
    const int64_t limit = high + MARGIN_BYTES;

    EngineProcess::Options options;
    options.addressSpaceLimit = limit;
    UciSession session(ENGINE_PATH, options);
    ASSERT_TRUE(session.start());
    session.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(session.readUntil("readyok", lines, 10000))
        << "no start " << MARGIN_BYTES / MEGABYTE << " MB above the smallest limit that starts, "
        << high / MEGABYTE << " MB";
    // The premise: the room left cannot hold the large stack.
    const int64_t used = engineAddressSpace();
    ASSERT_GT(used, 0) << "the engine's address space cannot be read";
    ASSERT_LT(limit - used, LARGE_STACK_BYTES)
        << "the window is implausible: a limit of " << limit / MEGABYTE << " MB leaves "
        << (limit - used) / MEGABYTE << " MB of room after readyok, enough for the large stack";

    session.send("position startpos");
    session.send("go infinite");
    lines.clear();
    const bool early = static_cast<bool>(session.readUntil("bestmove", lines, 500));
    for (const std::string& line : lines) {
        ASSERT_NE(0u, line.rfind(NO_THREAD_PREFIX, 0))
            << "no search thread within a limit of " << limit / MEGABYTE << " MB, "
            << (limit - used) / MEGABYTE << " MB of room after readyok:\n"
            << session.transcript();
    }
    ASSERT_FALSE(early) << "a bestmove before stop:\n" << session.transcript();
    EXPECT_TRUE(session.stopReadyAndQuit()) << session.transcript();
}

}  // namespace
