#!/usr/bin/env python3
"""Speed and memory figures of engine64 and engine32 beside two outside references.

Everything is measured side by side in one run on one machine (shared machines are noisy:
read the ratios, not the absolute figures):
  - perft leaves per second on the standard positions, against Debian's ethereal-chess perft;
  - search nodes per second on "go movetime 5000" from the start position and from Kiwipete,
    against Debian's glaurung;
  - engine32 against engine64;
  - the time from start-up to "uciok", and the peak memory of a search session.
The reference programs are installed from Debian's packages when missing.

    python3 tools/benchmark.py build/release64/engine64 build/release32/engine32
"""
import os
import subprocess
import sys
import time

ETHEREAL = "/usr/games/ethereal-chess"
GLAURUNG = "/usr/games/glaurung"

PERFT_POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
    ("position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6),
    ("position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5),
    ("position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4),
    ("position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4),
]
SEARCH_POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("kiwipete", PERFT_POSITIONS[1][1]),
]


def ensure_references():
    missing = [p for p, path in (("ethereal-chess", ETHEREAL), ("glaurung", GLAURUNG))
               if not os.path.exists(path)]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env,
                   stdin=subprocess.DEVNULL)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True, env=env,
                   stdin=subprocess.DEVNULL)


class Uci:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, encoding="latin-1")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def until(self, test):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("program ended early")
            line = line.rstrip("\n")
            lines.append(line)
            if test(line):
                return lines

    def close(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        self.proc.wait(timeout=20)


def perft_rate(path, fen, depth, ours):
    engine = Uci(path)
    engine.send("uci")
    engine.until(lambda l: l == "uciok")
    engine.send(f"position fen {fen}")
    engine.send("isready")
    engine.until(lambda l: l == "readyok")
    start = time.monotonic()
    engine.send(f"perft {depth}")
    if ours:
        line = engine.until(lambda l: l.startswith("info Finished perft: "))[-1]
        count = int(line.split()[-1])
    else:
        line = engine.until(lambda l: l.strip().isdigit())[-1]
        count = int(line)
    elapsed = time.monotonic() - start
    engine.close()
    return count, elapsed


def search_rate(path, fen, movetime, threads_option=False):
    engine = Uci(path)
    engine.send("uci")
    engine.until(lambda l: l == "uciok")
    if threads_option:
        # glaurung searches with several threads unless told otherwise.
        engine.send("setoption name Threads value 1")
    engine.send(f"position fen {fen}")
    engine.send("isready")
    engine.until(lambda l: l == "readyok")
    engine.send(f"go movetime {movetime}")
    lines = engine.until(lambda l: l.startswith("bestmove"))
    engine.close()
    nodes, ms = 0, 0
    for line in lines:
        words = line.split()
        if "nodes" in words and "time" in words:
            nodes = int(words[words.index("nodes") + 1])
            ms = int(words[words.index("time") + 1])
    return nodes / (ms / 1000.0) if ms > 0 else 0.0


def startup_ms(path):
    best = None
    for _ in range(5):
        start = time.monotonic()
        engine = Uci(path)
        engine.send("uci")
        engine.until(lambda l: l == "uciok")
        elapsed = (time.monotonic() - start) * 1000.0
        engine.close()
        best = elapsed if best is None else min(best, elapsed)
    return best


def peak_memory_mb(path):
    """Peak resident memory of one search session, measured in a fresh child process."""
    code = (
        "import resource,subprocess,sys\n"
        "p=subprocess.Popen([sys.argv[1]],stdin=subprocess.PIPE,stdout=subprocess.DEVNULL,text=True)\n"
        "p.communicate('uci\\nisready\\nposition startpos\\ngo depth 12\\nisready\\n' + 'quit\\n')\n"
        "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    out = subprocess.run([sys.executable, "-c", code, path], capture_output=True, text=True,
                         check=True)
    return int(out.stdout.split()[-1]) / 1024.0


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    engine64, engine32 = argv[0], argv[1]
    ensure_references()

    print("perft (leaves per second)")
    totals = {"engine64": [0, 0.0], "engine32": [0, 0.0], "ethereal": [0, 0.0]}
    for name, fen, depth in PERFT_POSITIONS:
        row = []
        for label, path, ours in (("engine64", engine64, True), ("engine32", engine32, True),
                                  ("ethereal", ETHEREAL, False)):
            count, elapsed = perft_rate(path, fen, depth, ours)
            totals[label][0] += count
            totals[label][1] += elapsed
            row.append(f"{label} {count / elapsed / 1e6:7.2f} M/s")
        print(f"  {name:10s} depth {depth}: " + ", ".join(row))
    rate = {k: v[0] / v[1] for k, v in totals.items()}
    print(f"  all positions: engine64 {rate['engine64'] / 1e6:.2f} M/s, engine32 "
          f"{rate['engine32'] / 1e6:.2f} M/s, ethereal {rate['ethereal'] / 1e6:.2f} M/s")
    print(f"  ratio engine64 / ethereal: {rate['engine64'] / rate['ethereal']:.2f} (target >= 2)")
    print(f"  ratio engine32 / engine64 (perft): {rate['engine32'] / rate['engine64']:.2f} "
          "(target >= 0.5)")

    print("search (nodes per second, go movetime 5000, one thread)")
    for name, fen in SEARCH_POSITIONS:
        ours64 = search_rate(engine64, fen, 5000)
        ours32 = search_rate(engine32, fen, 5000)
        reference = search_rate(GLAURUNG, fen, 5000, threads_option=True)
        print(f"  {name:10s}: engine64 {ours64:,.0f}, engine32 {ours32:,.0f}, glaurung "
              f"{reference:,.0f}; engine64 / glaurung {ours64 / reference:.2f} (target >= 1.5), "
              f"engine32 / engine64 {ours32 / ours64:.2f} (target >= 0.5)")

    for label, path in (("engine64", engine64), ("engine32", engine32)):
        print(f"{label}: uciok {startup_ms(path):.1f} ms after start (target <= 20), peak memory "
              f"{peak_memory_mb(path):.1f} MB (target <= 128 + 16)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
