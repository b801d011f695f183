#pragma once
// Drives the real engine program over pipes, the way a GUI does: lines go to its standard
// input, its standard output is read line by line with timeouts, its standard error is
// collected, and its end is reported as an exit status, a signal or a timeout, so that a test
// can tell a hang from a crash. The program is killed when the object goes away.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Clock.h"

class EngineProcess {
public:
    enum class ReadResult { Line, Timeout, EndOfOutput };

    struct ExitStatus {
        enum class Kind { Exited, Signaled, Timeout, NotStarted } kind;
        int32_t code;  // exit code or signal number

        bool exitedWith(int32_t expected) const { return kind == Kind::Exited && code == expected; }
        std::string describe() const {
            switch (kind) {
                case Kind::Exited:
                    return "exited with status " + std::to_string(code);
                case Kind::Signaled:
                    return "killed by signal " + std::to_string(code) + " (" +
                           std::string(strsignal(code)) + ")";
                case Kind::Timeout:
                    return "still running after the timeout";
                default:
                    return "never started";
            }
        }
    };

    struct Options {
        // Limit of the child's address space in bytes (RLIMIT_AS), 0 for none.
        int64_t addressSpaceLimit = 0;
        // Limit of the processes and threads of the child's user (RLIMIT_NPROC), 0 for none;
        // 1 leaves the child no thread beside its own. The limit does not bind root, so a
        // child of root first becomes the user "nobody" (65534).
        int64_t processLimit = 0;
    };

    explicit EngineProcess(const std::string& path) : EngineProcess(path, Options()) {}

    EngineProcess(const std::string& path, const Options& options) {
        // A write to a program that has died must fail with EPIPE, not end the test process.
        signal(SIGPIPE, SIG_IGN);
        int inPipe[2], outPipe[2], errPipe[2];
        if (pipe2(inPipe, O_CLOEXEC) != 0) return;
        if (pipe2(outPipe, O_CLOEXEC) != 0) {
            closeBoth(inPipe);
            return;
        }
        if (pipe2(errPipe, O_CLOEXEC) != 0) {
            closeBoth(inPipe);
            closeBoth(outPipe);
            return;
        }
        // Everything the child needs is prepared before fork: after it only async-signal-safe
        // calls are allowed (other test threads may hold the allocator's lock).
        std::vector<char> pathText(path.begin(), path.end());
        pathText.push_back('\0');
        char* argv[] = {pathText.data(), nullptr};
        struct rlimit limit;
        limit.rlim_cur = static_cast<rlim_t>(options.addressSpaceLimit);
        limit.rlim_max = static_cast<rlim_t>(options.addressSpaceLimit);
        struct rlimit processes;
        processes.rlim_cur = static_cast<rlim_t>(options.processLimit);
        processes.rlim_max = static_cast<rlim_t>(options.processLimit);
        const bool asRoot = geteuid() == 0;

        pid = fork();
        if (pid == 0) {
            dup2(inPipe[0], 0);
            dup2(outPipe[1], 1);
            dup2(errPipe[1], 2);
            if (options.addressSpaceLimit > 0) setrlimit(RLIMIT_AS, &limit);
            if (options.processLimit > 0) {
                if (asRoot &&
                    (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
                    _exit(126);
                }
                setrlimit(RLIMIT_NPROC, &processes);
            }
            execv(argv[0], argv);
            const char message[] = "EngineProcess: execv failed\n";
            ssize_t ignored = write(2, message, sizeof(message) - 1);
            (void)ignored;
            _exit(127);
        }
        close(inPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        if (pid < 0) {
            close(inPipe[1]);
            close(outPipe[0]);
            close(errPipe[0]);
            return;
        }
        inFd = inPipe[1];
        outFd = outPipe[0];
        errFd = errPipe[0];
    }

    ~EngineProcess() {
        closeInput();
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (outFd >= 0) close(outFd);
        if (errFd >= 0) close(errFd);
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid > 0; }

    // Sends a line with its newline.
    bool send(const std::string& line) { return sendRaw(line + "\n"); }

    // Sends bytes as they are (a last line without newline, carriage returns, NUL bytes).
    bool sendRaw(const std::string& bytes) {
        if (inFd < 0) return false;
        uint64_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(inFd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<uint64_t>(n);
        }
        return true;
    }

    // End of input for the engine, as when a GUI closes the pipe.
    void closeInput() {
        if (inFd >= 0) {
            close(inFd);
            inFd = -1;
        }
    }

    // The next output line without its newline (a carriage return stays). A last piece of
    // output without a newline is returned as a line once the output has ended.
    ReadResult readLine(std::string& line, int64_t timeoutMillis) {
        const int64_t deadline = monotonicMillis() + timeoutMillis;
        while (true) {
            const std::string::size_type end = outBuffer.find('\n', outPos);
            if (end != std::string::npos) {
                line = outBuffer.substr(outPos, end - outPos);
                outPos = end + 1;
                compact();
                return ReadResult::Line;
            }
            if (outFd < 0) {
                if (outPos < outBuffer.size()) {
                    line = outBuffer.substr(outPos);
                    outPos = outBuffer.size();
                    compact();
                    return ReadResult::Line;
                }
                return ReadResult::EndOfOutput;
            }
            const int64_t left = deadline - monotonicMillis();
            if (left <= 0) return ReadResult::Timeout;
            pump(left);
        }
    }

    // Reads lines until one starts with prefix; every line read (the match included) is
    // appended to seen when given. False on timeout or end of output.
    bool waitForPrefix(const std::string& prefix, int64_t timeoutMillis,
                       std::string* matched = nullptr, std::vector<std::string>* seen = nullptr) {
        const int64_t deadline = monotonicMillis() + timeoutMillis;
        std::string line;
        while (true) {
            const int64_t left = deadline - monotonicMillis();
            if (left < 0) return false;
            if (readLine(line, left) != ReadResult::Line) return false;
            if (seen != nullptr) seen->push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) {
                if (matched != nullptr) *matched = line;
                return true;
            }
        }
    }

    // Everything the engine prints from now until its output ends, byte for byte; false when
    // the output has not ended within the timeout (what arrived is still returned).
    bool readToEnd(std::string& text, int64_t timeoutMillis) {
        const int64_t deadline = monotonicMillis() + timeoutMillis;
        while (outFd >= 0) {
            const int64_t left = deadline - monotonicMillis();
            if (left <= 0) break;
            pump(left);
        }
        text = outBuffer.substr(outPos);
        outPos = outBuffer.size();
        compact();
        return outFd < 0;
    }

    // Waits for the program to end, draining its output meanwhile so that it cannot block on
    // a full pipe. The output stays available to readLine and readToEnd.
    ExitStatus waitForExit(int64_t timeoutMillis) {
        if (pid <= 0) return {ExitStatus::Kind::NotStarted, 0};
        if (reaped) return lastStatus;
        const int64_t deadline = monotonicMillis() + timeoutMillis;
        while (true) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                reaped = true;
                // The pipes may still hold the last lines.
                while (outFd >= 0 || errFd >= 0) {
                    if (!pump(100)) break;
                }
                if (WIFEXITED(status)) {
                    lastStatus = {ExitStatus::Kind::Exited, WEXITSTATUS(status)};
                } else {
                    lastStatus = {ExitStatus::Kind::Signaled, WTERMSIG(status)};
                }
                return lastStatus;
            }
            const int64_t left = deadline - monotonicMillis();
            if (left <= 0) return {ExitStatus::Kind::Timeout, 0};
            // Output or error text wakes the poll; otherwise look at the child again soon.
            if (outFd >= 0 || errFd >= 0) {
                pump(left < 20 ? left : 20);
            } else {
                usleep(5000);
            }
        }
    }

    // All standard error text so far.
    std::string errorText() {
        while (errFd >= 0) {
            if (!pump(0)) break;
        }
        return errBuffer;
    }

private:
    static void closeBoth(int fds[2]) {
        close(fds[0]);
        close(fds[1]);
    }

    void compact() {
        if (outPos > 65536 && outPos * 2 > outBuffer.size()) {
            outBuffer.erase(0, outPos);
            outPos = 0;
        }
    }

    // Waits up to timeoutMillis for output on either pipe and appends what arrives; a pipe at
    // its end is closed. False when nothing happened.
    bool pump(int64_t timeoutMillis) {
        struct pollfd fds[2];
        int count = 0;
        int outIndex = -1, errIndex = -1;
        if (outFd >= 0) {
            fds[count] = {outFd, POLLIN, 0};
            outIndex = count++;
        }
        if (errFd >= 0) {
            fds[count] = {errFd, POLLIN, 0};
            errIndex = count++;
        }
        if (count == 0) return false;
        const int r = poll(fds, static_cast<nfds_t>(count), static_cast<int>(timeoutMillis));
        if (r <= 0) return false;
        if (outIndex >= 0 && fds[outIndex].revents != 0) drain(outFd, outBuffer);
        if (errIndex >= 0 && fds[errIndex].revents != 0) drain(errFd, errBuffer);
        return true;
    }

    static void drain(int& fd, std::string& buffer) {
        char chunk[65536];
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n > 0) {
            buffer.append(chunk, static_cast<uint64_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            close(fd);
            fd = -1;
        }
    }

    pid_t pid = -1;
    int inFd = -1;
    int outFd = -1;
    int errFd = -1;
    bool reaped = false;
    ExitStatus lastStatus = {ExitStatus::Kind::NotStarted, 0};
    std::string outBuffer;
    std::string::size_type outPos = 0;
    std::string errBuffer;
};
