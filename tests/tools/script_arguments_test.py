#!/usr/bin/env python3
"""The scripts under tools/ refuse a bad command line in one line: exit status 2, one line on
standard error, nothing on standard output and no traceback, before anything is installed,
built or started. Every case runs in well under a second.

    python3 tests/tools/script_arguments_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(ROOT, "tools")
# A program that exists and may be run, for the cases whose fault lies elsewhere on the line.
PROGRAM = sys.executable
MISSING = "/nonexistent/engine64"
# A folder of the cases' own files, removed at the end.
SCRATCH = tempfile.mkdtemp(prefix="script-arguments-")


def python(script, *args):
    return [sys.executable, os.path.join(TOOLS, script)] + list(args)


def shell(script, *args):
    return ["bash", os.path.join(TOOLS, script)] + list(args)


CASES = [
    # (command, a word the one line must hold)
    (python("bench.py", MISSING), MISSING),
    (python("bench.py", "--timeout", "abc", PROGRAM), "--timeout"),
    (python("bench.py", "--timeout", "0", PROGRAM), "--timeout"),
    (python("bench.py", "--bogus", PROGRAM), "--bogus"),
    (python("bench.py", "--chec", PROGRAM), "--chec"),
    (python("bench.py"), "PROGRAM"),
    (python("bench.py", "--record", PROGRAM, PROGRAM), "--record"),
    (python("benchmark.py", MISSING), MISSING),
    (python("benchmark.py", PROGRAM, MISSING), MISSING),
    (python("benchmark.py", "--movetime", "abc", PROGRAM), "--movetime"),
    (python("benchmark.py", "--trials", "-3", PROGRAM), "--trials"),
    (python("benchmark.py", "--bogus", PROGRAM), "--bogus"),
    (python("benchmark.py", "--only", "speed", PROGRAM), "speed"),
    (shell("test.sh", "--bogus"), "--bogus"),
    (shell("test.sh", "release64", "release46"), "release46"),
    (shell("run.sh", "--bogus"), "--bogus"),
    (shell("format.sh", "--check"), "--check"),
    (shell("setup.sh", "everything"), "everything"),
    (shell("setup.sh", "engine", "test"), "one level"),
]
if shutil.which("node"):
    match = ["node", os.path.join(TOOLS, "match", "match.js")]
    CASES += [
        (match + ["--bogus", "1"], "--bogus"),
        (match + ["--a", MISSING, "--b", PROGRAM], MISSING),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--games", "abc"], "--games"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--games"], "--games"),
        (match + ["--a", PROGRAM], "--b"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--margin", "-1"], "--margin"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--margin"], "--margin"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--concurrency", "0"], "--concurrency"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--concurrency"], "--concurrency"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--max-plies", "ten"], "--max-plies"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--openings", "/nonexistent/openings.txt"],
         "/nonexistent/openings.txt"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--openings"], "--openings"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--a-option", "=16"], "--a-option"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--b-option"], "--b-option"),
        (match + ["--a", PROGRAM, "--b", PROGRAM, "--b-lines", "loose"], "--b-lines"),
    ]
    # Openings that are not moves, or hold none, are refused before the referee is needed.
    for name, text in (("words.txt", "e2e4 e7e5\ne2e4 knight\n"), ("empty.txt", "# none\n\n")):
        with open(os.path.join(SCRATCH, name), "w") as f:
            f.write(text)
        CASES.append((match + ["--a", PROGRAM, "--b", PROGRAM, "--openings",
                               os.path.join(SCRATCH, name)], name))
    # An illegal move needs the referee to be told, where `npm ci` has fetched it.
    if os.path.isdir(os.path.join(TOOLS, "match", "node_modules", "chess.js")):
        with open(os.path.join(SCRATCH, "illegal.txt"), "w") as f:
            f.write("# a comment\ne2e4 e7e5 g1f3\n\nd2d4 d7d5 e1e2 e8e7 e2e4\n")
        CASES.append((match + ["--a", PROGRAM, "--b", PROGRAM, "--openings",
                               os.path.join(SCRATCH, "illegal.txt")], "line 4"))


def main():
    failures = 0
    for command, word in CASES:
        shown = " ".join("python3" if c == sys.executable else
                         os.path.relpath(c, ROOT) if c.startswith(ROOT) else c for c in command)
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=30)
        except subprocess.TimeoutExpired:
            print(f"FAIL: {shown}: no answer within 30 s")
            failures += 1
            continue
        lines = done.stderr.splitlines()
        problems = []
        if done.returncode != 2:
            problems.append(f"exit status {done.returncode}, not 2")
        if len(lines) != 1:
            problems.append(f"{len(lines)} lines on standard error, not 1")
        if "Traceback" in done.stderr or "    at " in done.stderr:
            problems.append("a traceback")
        if word not in done.stderr:
            problems.append(f"the line does not name {word}")
        if done.stdout:
            problems.append("output on standard output")
        if problems:
            failures += 1
            print(f"FAIL: {shown}: {'; '.join(problems)}")
            for line in (done.stderr + done.stdout).splitlines()[:8]:
                print(f"    {line}")
        else:
            print(f"ok: {shown}: {lines[0]}")
    shutil.rmtree(SCRATCH, ignore_errors=True)
    print(f"{len(CASES) - failures} of {len(CASES)} refusals as they should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
