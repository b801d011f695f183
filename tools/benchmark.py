#!/usr/bin/env python3
"""Speed, set-up and memory figures of engine64 and engine32 beside two outside references.

Everything is measured side by side in one run on one machine (shared machines are noisy:
read the ratios, not the absolute figures). Sections, all by default, or some with --only:
  hash     the time from "setoption name Hash value N" to "readyok" (N = 16, 128, 1024, 4096),
           then the wall time of the first "go movetime 50", in fresh processes (--trials each,
           median and max); the same for the default table after "uci", "isready" only; the
           resident memory after that search (the table in use) and the peak memory;
  search   nodes per second on "go movetime" (--movetime, one thread) over a set of positions,
           engine64 against Debian's glaurung and engine32 against engine64, each position
           searched by the programs in turn; per-position rates and ratios, then the median ratio
           with its range; --runs repeats it and sums up over the runs;
  perft    leaves per second on the standard positions, against Debian's ethereal-chess perft;
  startup  the time from "uci" to "uciok" and the peak memory of a search session;
  table    the false-hit rate of the transposition table at 16, 128, 1024 and 4096 MB: the
           engine's own table filled with random keys and probed with 2 million others, by the
           program table_false_hits that the build puts beside engine64;
  clock    the wall time from "go" to "bestmove" on very short clocks ("go wtime C btime C" for
           C = 5, 10, 20, 50 ms, and "go movetime 50") over a set of positions, --clock-trials
           each, with a cleared table (after "ucinewgame") and a warm one (straight after);
           median and max, and how often the 10 ms move is the move of "go depth 1"; then
           the endgame clocks "go wtime C btime C" for C = 1, 2, 3, 5, 10 ms on five endgames
           of few pieces, cold and warm, against the targets (median at most 0.8 ms, max at
           most 2 ms), with Debian's glaurung on the same clocks for comparison.
engine32 is optional: without it its figures are left out. The reference programs are installed
from Debian's packages when a chosen section needs them. Every reply has a deadline (--timeout
seconds beyond any search time): a program that misses it is killed and the run fails, naming
the command.

    python3 tools/benchmark.py build/release64/engine64 build/release32/engine32
    python3 tools/benchmark.py build/release64/engine64 build/release32/engine32 \\
        --only search --movetime 2000 --runs 3
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from ucipipe import ArgumentParser, Engine, EngineError, positive_float, positive_int, program

ETHEREAL = "/usr/games/ethereal-chess"
GLAURUNG = "/usr/games/glaurung"
SECTIONS = ("hash", "search", "perft", "startup", "table", "clock")

PERFT_POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
    ("position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6),
    ("position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5),
    ("position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4),
    ("position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4),
]
# Two of each kind of position, so that no one kind of node (quiet, tactical, few pieces)
# decides the median. None has a short forced mate: a search that stops early on a found mate
# gives a rate over a few milliseconds.
SEARCH_POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("kiwipete", PERFT_POSITIONS[1][1]),
    ("quiet-1", "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 4 10"),
    ("quiet-2", "2rq1rk1/pb2bppp/1pn1pn2/2pp4/2PP4/1PNBPN2/PB2QPPP/2R2RK1 w - - 6 12"),
    ("tactical-1", PERFT_POSITIONS[4][1]),
    ("tactical-2", "r1bqkb1r/ppp2ppp/2n5/3np1N1/2B5/8/PPPP1PPP/RNBQK2R w KQkq - 0 6"),
    ("endgame-1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"),
    ("endgame-2", "8/5k2/3p2p1/2pPn2p/2P4P/4B1P1/5K2/8 w - - 0 50"),
]
# The search positions and one more tactical middlegame: three of them have 44 to 48 root
# moves, whose ordering alone takes longer than the shortest clocks allow.
CLOCK_POSITIONS = SEARCH_POSITIONS + [("tactical-3", PERFT_POSITIONS[5][1])]
# (name, go line, latest answer in ms): a clock is never overrun from 10 ms up, the 5 ms clock
# by at most 5 ms, a move time by at most 5 ms.
CLOCK_LIMITS = [
    ("wtime 5", "go wtime 5 btime 5", 10),
    ("wtime 10", "go wtime 10 btime 10", 10),
    ("wtime 20", "go wtime 20 btime 20", 20),
    ("wtime 50", "go wtime 50 btime 50", 50),
    ("movetime 50", "go movetime 50", 55),
]
AGREEMENT_LIMIT = "wtime 10"
# The clocks of a long game's last moves under sudden death, on endgames of few pieces, whose
# searches reach great depths at once: a search must answer well inside such a clock.
ENDGAME_CLOCK_POSITIONS = [
    ("KQ v K, black", "8/8/1K6/8/q3k3/8/8/8 b - - 57 121"),
    ("KR v KRP", "8/8/8/3K4/1pR5/1k6/8/r7 w - - 2 94"),
    ("KQ v K, white", "8/8/8/4k3/8/8/3QK3/8 w - - 0 1"),
    ("Lucena", "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1"),
    ("pawns", "8/5k2/8/2p1P3/2P1K3/8/8/8 w - - 0 70"),
]
ENDGAME_CLOCKS = (1, 2, 3, 5, 10)
# Targets for every endgame clock, in ms from go to bestmove (on a quiet machine).
ENDGAME_MEDIAN_TARGET = 0.8
ENDGAME_MAX_TARGET = 2.0
HASH_SIZES = (16, 128, 1024, 4096)
FIRST_GO_MOVETIME = 50


def ensure_references(paths):
    """Installs the missing reference programs; returns None, or the one line that says why
    one cannot be had."""
    packages = {ETHEREAL: "ethereal-chess", GLAURUNG: "glaurung"}
    missing = [packages[p] for p in paths if not os.path.exists(p)]
    if not missing:
        return None
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env,
                       stdin=subprocess.DEVNULL)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True, env=env,
                       stdin=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError) as e:
        return f"could not install the reference program(s) {', '.join(missing)}: {e}"
    still = [p for p in paths if not os.path.exists(p)]
    if still:
        return f"no reference program at {', '.join(still)} after installing {', '.join(missing)}"
    return None


def started(path, label, timeout):
    engine = Engine(path, label, timeout)
    engine.send("uci")
    engine.until_line("uciok")
    return engine


def last_nodes_and_time(lines):
    """Nodes and milliseconds of the last info line that holds both."""
    nodes, ms = 0, 0
    for line in lines:
        words = line.split()
        if words[:1] == ["info"] and "nodes" in words and "time" in words:
            nodes = int(words[words.index("nodes") + 1])
            ms = int(words[words.index("time") + 1])
    return nodes, ms


def perft_rate(path, label, fen, depth, ours, timeout):
    with started(path, label, timeout) as engine:
        engine.send(f"position fen {fen}")
        engine.send("isready")
        engine.until_line("readyok")
        start = engine.send(f"perft {depth}")
        if ours:
            line = engine.until_prefix("info Finished perft: ")[-1]
            count = int(line.split()[-1])
        else:
            line = engine.until(lambda l: l.strip().isdigit(), waiting_for="the perft total")[-1]
            count = int(line)
        elapsed = engine.last_time - start
        engine.close()
    return count, elapsed


def search_nps(path, label, fen, movetime, timeout):
    with started(path, label, timeout) as engine:
        if path == GLAURUNG:
            # glaurung searches with several threads unless told otherwise.
            engine.send("setoption name Threads value 1")
        # A cleared table: every page touched before the clock starts, in both programs.
        engine.send("ucinewgame")
        engine.send(f"position fen {fen}")
        engine.send("isready")
        refused = [l for l in engine.until_line("readyok") if l.startswith("info string")]
        if refused:
            raise EngineError(f"{label} refused {fen}: {refused[0]}")
        engine.send(f"go movetime {movetime}")
        lines = engine.until_prefix("bestmove", timeout=movetime / 1000.0 + timeout)
        engine.close()
    nodes, ms = last_nodes_and_time(lines)
    if nodes <= 0:
        raise EngineError(f"{label}: no info line with nodes and time after 'go movetime "
                          f"{movetime}' on {fen}")
    return nodes * 1000.0 / max(ms, 1)


def hash_trial(path, label, size, timeout):
    """One fresh process: the table set up (size None: the default, "isready" only), then the
    first search. Returns the times in ms, the engine's info strings, the resident memory in MB
    after that search (the table in use, every page of it touched, plus a few MB of program:
    what a refused or reduced size really got; the option line would only show the default)
    and the process's peak memory in MB."""
    engine = Engine(path, label, timeout)
    with engine:
        sent = engine.send("uci")
        engine.until_line("uciok")
        uciok_ms = (engine.last_time - sent) * 1000.0
        if size is None:
            sent = engine.send("isready")
        else:
            sent = engine.send(f"setoption name Hash value {size}")
            engine.send("isready")
        lines = engine.until_line("readyok")
        ready_ms = (engine.last_time - sent) * 1000.0
        said = [l for l in lines if l.startswith("info string")]
        engine.send("position startpos")
        sent = engine.send(f"go movetime {FIRST_GO_MOVETIME}")
        engine.until_prefix("bestmove", timeout=FIRST_GO_MOVETIME / 1000.0 + timeout)
        go_ms = (engine.last_time - sent) * 1000.0
        resident_mb = resident_memory_mb(engine.proc.pid)
        peak_mb = engine.close() / 1024.0
    return uciok_ms, ready_ms, go_ms, said, resident_mb, peak_mb


def resident_memory_mb(pid):
    """The resident memory of a running process in MB, from /proc; None where it cannot be read."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except (OSError, ValueError, IndexError):
        pass
    return None


def median_max(values):
    return f"{statistics.median(values):7.1f} / {max(values):7.1f}"


def hash_section(programs, trials, timeout):
    print(f"hash table set-up: {trials} fresh processes per row, ms as median / max")
    print(f"  {'program':9s} {'Hash':>7s}  {'to readyok':>17s}  {'first go movetime 50':>20s}"
          f"  resident MB  peak MB  engine said")
    worst_go = 0.0
    uciok = {}
    for label, path in programs:
        uciok[label] = []
        for size in (None,) + HASH_SIZES:
            ready, go, said, resident, peak = [], [], set(), [], []
            for _ in range(trials):
                try:
                    u, r, g, s, h, m = hash_trial(path, label, size, timeout)
                except EngineError as e:
                    raise EngineError(f"{e}, Hash {size or 'default'}")
                peak.append(m)
                uciok[label].append(u)
                ready.append(r)
                go.append(g)
                said.update(s)
                if h is not None:
                    resident.append(h)
            worst_go = max(worst_go, max(go))
            name = "default" if size is None else str(size)
            print(f"  {label:9s} {name:>7s}  {median_max(ready):>17s}  {median_max(go):>20s}"
                  f"  {statistics.median(resident) if resident else float('nan'):11.0f}"
                  f"  {statistics.median(peak):7.0f}"
                  f"  {' | '.join(sorted(said)) or '-'}",
                  flush=True)
    print("  (to readyok: from 'setoption name Hash value N', or from 'isready' for the default;")
    print("   resident: the memory held after the first search, the table in use plus a few MB;")
    print(f"   first go: 'go movetime {FIRST_GO_MOVETIME}' to bestmove; largest {worst_go:.1f} ms,"
          " target <= 60)")
    for label, values in uciok.items():
        print(f"  {label}: uci to uciok {median_max(values)} ms over {len(values)} starts")


def ratio_summary(values):
    return (f"{statistics.median(values):.2f} (range {min(values):.2f}..{max(values):.2f}, "
            f"{len(values)} positions)")


def search_section(engine64, engine32, movetime, runs, timeout):
    programs = [("engine64", engine64), ("glaurung", GLAURUNG)]
    if engine32:
        programs.append(("engine32", engine32))
    per_position = {name: {"glaurung": [], "engine32": []} for name, _ in SEARCH_POSITIONS}
    run_medians = {"glaurung": [], "engine32": []}
    for run in range(runs):
        print(f"search, run {run + 1} of {runs}: nodes per second on 'go movetime {movetime}', "
              "one thread")
        ratios = {"glaurung": [], "engine32": []}
        for i, (name, fen) in enumerate(SEARCH_POSITIONS):
            # Each program goes first in turn, so that no one of them always meets the machine
            # in the same state.
            shift = (i + run) % len(programs)
            order = programs[shift:] + programs[:shift]
            try:
                nps = {label: search_nps(path, label, fen, movetime, timeout)
                       for label, path in order}
            except EngineError as e:
                raise EngineError(f"{e}, position {name} ({fen})")
            row = f"  {name:11s} engine64 {nps['engine64']:10,.0f}  glaurung {nps['glaurung']:10,.0f}"
            ratios["glaurung"].append(nps["engine64"] / nps["glaurung"])
            row += f"  engine64/glaurung {ratios['glaurung'][-1]:5.2f}"
            if engine32:
                ratios["engine32"].append(nps["engine32"] / nps["engine64"])
                row = (row.replace("  engine64/", f"  engine32 {nps['engine32']:10,.0f}  engine64/")
                       + f"  engine32/engine64 {ratios['engine32'][-1]:5.2f}")
            print(row, flush=True)
        for key in ("glaurung", "engine32"):
            for (name, _), r in zip(SEARCH_POSITIONS, ratios[key]):
                per_position[name][key].append(r)
            if ratios[key]:
                run_medians[key].append(statistics.median(ratios[key]))
        print(f"  engine64 / glaurung: median {ratio_summary(ratios['glaurung'])} (target >= 1.5)")
        if engine32:
            print(f"  engine32 / engine64: median {ratio_summary(ratios['engine32'])} "
                  "(target >= 0.6)")
    if runs > 1:
        print(f"search over {runs} runs (each position's median over the runs):")
        for key, title, target in (("glaurung", "engine64 / glaurung", 1.5),
                                   ("engine32", "engine32 / engine64", 0.6)):
            if not run_medians[key]:
                continue
            medians = [statistics.median(per_position[name][key]) for name, _ in SEARCH_POSITIONS]
            each = ", ".join(f"{m:.2f}" for m in run_medians[key])
            print(f"  {title}: median {ratio_summary(medians)}; the runs' medians {each} "
                  f"(target >= {target})")


def perft_section(engine64, engine32, timeout):
    print("perft (leaves per second)")
    programs = [("engine64", engine64, True)]
    if engine32:
        programs.append(("engine32", engine32, True))
    programs.append(("ethereal", ETHEREAL, False))
    totals = {label: [0, 0.0] for label, _, _ in programs}
    for name, fen, depth in PERFT_POSITIONS:
        row = []
        for label, path, ours in programs:
            count, elapsed = perft_rate(path, label, fen, depth, ours, timeout)
            totals[label][0] += count
            totals[label][1] += elapsed
            row.append(f"{label} {count / elapsed / 1e6:7.2f} M/s")
        print(f"  {name:10s} depth {depth}: " + ", ".join(row), flush=True)
    rate = {k: v[0] / v[1] for k, v in totals.items()}
    print("  all positions: " + ", ".join(f"{k} {v / 1e6:.2f} M/s" for k, v in rate.items()))
    print(f"  ratio engine64 / ethereal: {rate['engine64'] / rate['ethereal']:.2f} (target >= 2)")
    if engine32:
        print(f"  ratio engine32 / engine64 (perft): {rate['engine32'] / rate['engine64']:.2f} "
              "(target >= 0.5)")


def peak_memory_mb(path, label, timeout):
    with started(path, label, timeout) as engine:
        engine.send("isready")
        engine.until_line("readyok")
        engine.send("position startpos")
        engine.send("go depth 12")
        engine.until_prefix("bestmove")
        engine.send("isready")
        engine.until_line("readyok")
        return engine.close() / 1024.0


def startup_section(programs, timeout):
    for label, path in programs:
        times = []
        for _ in range(10):
            with Engine(path, label, timeout) as engine:
                sent = engine.send("uci")
                engine.until_line("uciok")
                times.append((engine.last_time - sent) * 1000.0)
                engine.close()
        print(f"{label}: uci to uciok {median_max(times)} ms (median / max of 10 starts, "
              f"target <= 20), peak memory of a search session "
              f"{peak_memory_mb(path, label, timeout):.1f} MB (target <= 128 + 16)", flush=True)


def clock_search(engine, fen, go, timeout):
    """One search of `fen` under the go line: the wall time in ms from the go line to the
    bestmove, the move, and the node count of the last info line (0 when there is none)."""
    engine.send(f"position fen {fen}")
    engine.send("isready")
    engine.until_line("readyok")
    sent = engine.send(go)
    lines = engine.until_prefix("bestmove", timeout=timeout)
    elapsed = (engine.last_time - sent) * 1000.0
    nodes, _ = last_nodes_and_time(lines)
    return elapsed, lines[-1].split()[1], nodes


def clock_section(programs, trials, timeout):
    print(f"short clocks: ms from go to bestmove, median / max over {len(CLOCK_POSITIONS)} "
          f"positions x {trials} trials; cold after 'ucinewgame', warm straight after it")
    for label, path in programs:
        times = {name: {"cold": [], "warm": []} for name, _, _ in CLOCK_LIMITS}
        worst = {name: (0.0, "") for name, _, _ in CLOCK_LIMITS}
        most_nodes = {name: 0 for name, _, _ in CLOCK_LIMITS}
        agreeing, compared = 0, 0
        for position, fen in CLOCK_POSITIONS:
            try:
                with started(path, label, timeout) as engine:
                    engine.send("ucinewgame")
                    _, depth_one, _ = clock_search(engine, fen, "go depth 1", timeout)
                    for _ in range(trials):
                        for name, go, _ in CLOCK_LIMITS:
                            for state in ("cold", "warm"):
                                if state == "cold":
                                    engine.send("ucinewgame")
                                ms, move, nodes = clock_search(engine, fen, go, timeout)
                                times[name][state].append(ms)
                                most_nodes[name] = max(most_nodes[name], nodes)
                                if ms > worst[name][0]:
                                    worst[name] = (ms, position)
                                if name == AGREEMENT_LIMIT:
                                    compared += 1
                                    agreeing += move == depth_one
                    engine.close()
            except EngineError as e:
                raise EngineError(f"{e}, position {position} ({fen})")
        print(f"  {label}: {'limit':12s} {'cold':>15s}  {'warm':>15s}  {'target':>6s}  over"
              f"  most nodes  slowest position")
        for name, _, target in CLOCK_LIMITS:
            both = times[name]["cold"] + times[name]["warm"]
            over = sum(1 for t in both if t > target)
            print(f"  {label}: {name:12s} {median_max(times[name]['cold'])}  "
                  f"{median_max(times[name]['warm'])}  {target:6d}  {over:4d}  {most_nodes[name]:10d}"
                  f"  {worst[name][1]}", flush=True)
        print(f"  {label}: the move at '{AGREEMENT_LIMIT}' is the move of 'go depth 1' in "
              f"{agreeing} of {compared} searches ({100.0 * agreeing / max(compared, 1):.0f}%)")


def endgame_clock_rows(label, path, trials, timeout, setup=()):
    """The endgame clocks of one program: for each clock, the ms from go to bestmove over the
    endgame positions x trials, cold (after "ucinewgame") and warm (straight after)."""
    times = {c: {"cold": [], "warm": []} for c in ENDGAME_CLOCKS}
    worst = {c: (0.0, "") for c in ENDGAME_CLOCKS}
    for position, fen in ENDGAME_CLOCK_POSITIONS:
        try:
            with started(path, label, timeout) as engine:
                for line in setup:
                    engine.send(line)
                for _ in range(trials):
                    for clock in ENDGAME_CLOCKS:
                        go = f"go wtime {clock} btime {clock}"
                        for state in ("cold", "warm"):
                            if state == "cold":
                                engine.send("ucinewgame")
                            ms, _, _ = clock_search(engine, fen, go, timeout)
                            times[clock][state].append(ms)
                            if ms > worst[clock][0]:
                                worst[clock] = (ms, position)
                engine.close()
        except EngineError as e:
            raise EngineError(f"{e}, position {position} ({fen})")
    print(f"  {label}: {'endgame clock':14s} {'cold':>15s}  {'warm':>15s}  median<=  max<=  over"
          f"  slowest position")
    for clock in ENDGAME_CLOCKS:
        both = times[clock]["cold"] + times[clock]["warm"]
        over = sum(1 for t in both if t > ENDGAME_MAX_TARGET)
        medians_ok = all(statistics.median(times[clock][s]) <= ENDGAME_MEDIAN_TARGET
                         for s in ("cold", "warm"))
        print(f"  {label}: {'wtime ' + str(clock):14s} {median_max(times[clock]['cold'])}  "
              f"{median_max(times[clock]['warm'])}  {ENDGAME_MEDIAN_TARGET:7.1f}"
              f"{'' if medians_ok else '!'}  {ENDGAME_MAX_TARGET:4.1f}  {over:4d}"
              f"  {worst[clock][1]}", flush=True)


def endgame_clock_section(programs, trials, timeout):
    print(f"endgame clocks: ms from go to bestmove on 'go wtime C btime C', median / max over "
          f"{len(ENDGAME_CLOCK_POSITIONS)} endgames x {trials} trials, cold and warm; targets: "
          f"median <= {ENDGAME_MEDIAN_TARGET} ms, max <= {ENDGAME_MAX_TARGET} ms (a quiet "
          "machine); over: searches above the max target of the row's "
          f"{2 * len(ENDGAME_CLOCK_POSITIONS) * trials}; '!' marks a median over its target")
    for label, path in programs:
        endgame_clock_rows(label, path, trials, timeout)
    # glaurung for comparison, on one thread: it treats tiny clocks its own way, so that its
    # figures show another program's habit, not a target.
    endgame_clock_rows("glaurung", GLAURUNG, trials, timeout,
                       ("setoption name Threads value 1", "setoption name Hash value 16",
                        "setoption name OwnBook value false"))


def table_section(engine64):
    tool = os.path.join(os.path.dirname(os.path.abspath(engine64)), "table_false_hits")
    print("table (false hits: random keys never stored, found in a table full of others)")
    if not os.access(tool, os.X_OK):
        raise EngineError(f"{tool} is missing: build the target table_false_hits")
    # Filling 4096 MB takes a few tens of seconds; the bound only ends a hang.
    result = subprocess.run([tool, "2000000"] + [str(size) for size in HASH_SIZES],
                            capture_output=True, text=True, timeout=1800,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise EngineError(f"{tool} failed: {result.stderr.strip()}")
    rates = []
    for line in result.stdout.splitlines():
        print(f"  {line}", flush=True)
        if line.endswith("%)"):
            rates.append(float(line.rsplit("(", 1)[1].rstrip("%)")))
    if rates:
        print(f"  highest rate {max(rates):.5f}% (target <= 0.001%)")


def main(argv):
    parser = ArgumentParser(prog="benchmark.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine64", type=program)
    parser.add_argument("engine32", nargs="?", type=program)
    parser.add_argument("--only", default=",".join(SECTIONS),
                        help=f"comma-separated sections (default: {','.join(SECTIONS)})")
    parser.add_argument("--movetime", type=positive_int, default=4000, help="search section, ms")
    parser.add_argument("--runs", type=positive_int, default=1, help="search section repeats")
    parser.add_argument("--trials", type=positive_int, default=10,
                        help="hash section, processes per row")
    parser.add_argument("--clock-trials", type=positive_int, default=20,
                        help="clock section, searches per position, limit and table state")
    parser.add_argument("--timeout", type=positive_float, default=120.0,
                        help="seconds any reply may take beyond its search time")
    args = parser.parse_args(argv)
    sections = [s for s in args.only.split(",") if s]
    unknown = [s for s in sections if s not in SECTIONS]
    if unknown or not sections:
        parser.error(f"argument --only: no section {','.join(unknown) or '(none given)'} "
                     f"(sections: {', '.join(SECTIONS)})")
    ours = [("engine64", args.engine64)] + ([("engine32", args.engine32)] if args.engine32 else [])
    references = ([GLAURUNG] if "search" in sections or "clock" in sections else []) + (
        [ETHEREAL] if "perft" in sections else [])
    problem = ensure_references(references)
    if problem:
        print(f"benchmark.py: {problem}", file=sys.stderr)
        return 2
    try:
        for section in SECTIONS:
            if section not in sections:
                continue
            if section == "hash":
                hash_section(ours, args.trials, args.timeout)
            elif section == "search":
                search_section(args.engine64, args.engine32, args.movetime, args.runs,
                               args.timeout)
            elif section == "perft":
                perft_section(args.engine64, args.engine32, args.timeout)
            elif section == "table":
                table_section(args.engine64)
            elif section == "startup":
                startup_section(ours, args.timeout)
            else:
                clock_section(ours, args.clock_trials, args.timeout)
                endgame_clock_section(ours, args.clock_trials, args.timeout)
    except EngineError as e:
        print(f"benchmark: FAIL: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
