"""A UCI program over pipes, for the scripts that drive the real engines.

Every wait has a deadline: a program that hangs or dies is killed and reported as an error that
names the command it did not answer, so that a fault in the engine fails a script at once instead
of stalling it (and the test command) until an outside limit ends it.

A reader thread takes each line as it arrives and stamps it with the monotonic clock, so that the
times measured from a send to a reply do not depend on when the script gets round to reading.

It also holds the argument handling the scripts share: every refusal (an unknown flag, a bad
value, a program that is not there) is one line on standard error and exit status 2.
"""
import argparse
import os
import queue
import signal
import subprocess
import threading
import time


class EngineError(RuntimeError):
    pass


class ArgumentParser(argparse.ArgumentParser):
    """argparse that refuses in one line: no usage text, no traceback, exit status 2. Long
    flags must be written out, so that a misspelt one is refused rather than taken for
    another."""

    def __init__(self, **kwargs):
        kwargs.setdefault("allow_abbrev", False)
        super().__init__(**kwargs)

    def error(self, message):
        self.exit(2, f"{self.prog}: {message}\n")


def program(path):
    """argparse type: the path of a program that exists and may be run."""
    if not os.path.isfile(path):
        raise argparse.ArgumentTypeError(f"no program at {path}")
    if not os.access(path, os.X_OK):
        raise argparse.ArgumentTypeError(f"{path} is not executable")
    return path


def positive_int(text):
    """argparse type: a whole number above 0."""
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a whole number")
    if value <= 0:
        raise argparse.ArgumentTypeError(f"{value} is not above 0")
    return value


def positive_float(text):
    """argparse type: a finite number above 0."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a number")
    if not 0 < value < float("inf"):
        raise argparse.ArgumentTypeError(f"{text} is not a finite number above 0")
    return value


class Engine:
    def __init__(self, path, label=None, timeout=60.0):
        self.path = path
        self.label = label or os.path.basename(path)
        self.timeout = timeout
        self.last_command = "(start)"
        self.last_time = 0.0
        self._lines = queue.Queue()
        try:
            self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True,
                                         encoding="latin-1", start_new_session=True)
        except OSError as e:
            raise EngineError(f"{self.label}: cannot start {path}: {e.strerror or e}")
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self._lines.put((time.monotonic(), line.rstrip("\n")))
        self._lines.put((time.monotonic(), None))

    def send(self, line):
        """Writes one command and returns the monotonic time just before it was written."""
        self.last_command = line
        sent = time.monotonic()
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            self.kill()
            raise EngineError(f"{self.label}: could not send '{line}' (program ended)")
        return sent

    def until(self, test, timeout=None, waiting_for=None):
        """Returns the lines read up to and including the first that passes `test`; the time
        that line arrived is left in `last_time`. Kills the program and raises EngineError on
        timeout or end of output."""
        limit = self.timeout if timeout is None else timeout
        deadline = time.monotonic() + limit
        what = waiting_for or "a reply"
        lines = []
        while True:
            remaining = deadline - time.monotonic()
            try:
                stamp, line = self._lines.get(timeout=max(0.0, remaining))
            except queue.Empty:
                self.kill()
                raise EngineError(f"{self.label}: timed out after {limit:g} s waiting for {what} "
                                  f"after '{self.last_command}' (program killed)")
            if line is None:
                self.kill()
                raise EngineError(f"{self.label}: program ended while waiting for {what} after "
                                  f"'{self.last_command}' (exit status {self.proc.poll()})")
            lines.append(line)
            if test(line):
                self.last_time = stamp
                return lines

    def until_line(self, exact, timeout=None):
        return self.until(lambda l: l == exact, timeout, f"'{exact}'")

    def until_prefix(self, prefix, timeout=None):
        return self.until(lambda l: l.startswith(prefix), timeout, f"'{prefix}'")

    def kill(self):
        # The program's own process group, so that a wrapper script's children go too.
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()

    def close(self, timeout=10.0):
        """Sends "quit" and waits for the exit. Returns the child's peak resident memory in
        KiB (from wait4, so that each program is measured on its own). A program that does not
        end in time is killed and reported."""
        if self.proc.poll() is not None:
            return 0
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid != 0:
                self.proc.returncode = os.waitstatus_to_exitcode(status)
                return usage.ru_maxrss
            if time.monotonic() > deadline:
                self.kill()
                raise EngineError(f"{self.label}: did not exit within {timeout:g} s after 'quit' "
                                  "(program killed)")
            time.sleep(0.005)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False
