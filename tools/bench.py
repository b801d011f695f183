#!/usr/bin/env python3
"""Bench: fixed-depth searches of a fixed set of positions through the real program.

Prints each position's node count, the total (the signature), the time and the speed.
With --check, runs every program given (one or several) and fails unless each one's signature
equals the one recorded in tools/bench-signature.txt, so several programs are also equal to each
other. A change that alters the search records the new signature in the same commit (--record
with one program writes it). A program that does not answer a command within --timeout seconds
(default 60) is killed and fails the run, naming the command and the position.

    python3 tools/bench.py build/release64/engine64
    python3 tools/bench.py --check build/release64/engine64
    python3 tools/bench.py --check build/release64/engine64 build/release32/engine32
"""
import argparse
import os
import sys
import time

from ucipipe import ArgumentParser, Engine, EngineError, positive_float, program

DEPTH = 10
# Each command's reply must come within this many seconds (--timeout changes it). The whole bench
# takes about ten seconds on a Release build, its longest search a small part of that; sanitizer
# builds run many times slower.
DEFAULT_TIMEOUT = 60.0
SIGNATURE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench-signature.txt")

POSITIONS = [
    # Openings
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqk2r/ppp1bppp/4pn2/3p4/2PP4/5NP1/PP2PPBP/RNBQK2R b KQkq - 1 5",
    "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQK2R w KQkq - 0 6",
    # Middlegames
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 4 10",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/2PP4/1PNBPN2/PB2QPPP/2R2RK1 w - - 6 12",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 2 12",
    "rnbq1rk1/pp3pbp/3p1np1/2pP4/4PP2/2N2N2/PP4PP/R1BQKB1R w KQ - 1 9",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
    "3r1rk1/pp3ppp/2n1bq2/2b1p3/4P3/2N1BN2/PPQ2PPP/3R1RK1 w - - 4 15",
    # Checks and tactics
    "rnbqkbnr/ppp2ppp/8/3pp3/4P3/5Q2/PPPP1PPP/RNB1KBNR w KQkq - 0 3",
    "r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
    "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    # Promotions
    "8/P7/8/8/8/8/6k1/4K3 w - - 0 1",
    "8/2P5/8/8/8/7K/5kp1/8 b - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    # Endgames
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1",
    "8/8/1p6/p1p5/P1P2k2/1P6/5K2/8 w - - 0 1",
    "8/5pk1/6p1/8/3R4/6P1/5PK1/r7 w - - 0 40",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/4k3/8/8/3QK3/8 w - - 0 1",
    "6k1/6p1/8/6KQ/1r6/q2b4/8/8 w - - 0 1",
]


def run(engine, depth, timeout):
    results = []
    with Engine(engine, timeout=timeout) as proc:
        proc.send("uci")
        proc.until_line("uciok")
        start = time.monotonic()
        for i, fen in enumerate(POSITIONS):
            where = f"position {i + 1} ({fen})"
            proc.send("ucinewgame")
            proc.send(f"position fen {fen}")
            proc.send("isready")
            try:
                lines = proc.until_line("readyok")
            except EngineError as e:
                raise EngineError(f"{e} at {where}")
            refused = [l for l in lines if l.startswith("info string")]
            if refused:
                raise EngineError(f"{engine} refused bench {where}: {refused[0]}")
            proc.send(f"go depth {depth}")
            try:
                lines = proc.until_prefix("bestmove")
            except EngineError as e:
                raise EngineError(f"{e} at {where}")
            nodes = 0
            for line in lines:
                words = line.split()
                if words[:1] == ["info"] and "nodes" in words:
                    nodes = int(words[words.index("nodes") + 1])
            results.append(nodes)
        elapsed = time.monotonic() - start
        proc.close()
    return results, elapsed


def main(argv):
    parser = ArgumentParser(prog="bench.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engines", nargs="+", type=program, metavar="PROGRAM",
                        help="engine program(s) to run")
    parser.add_argument("--check", action="store_true",
                        help="fail unless every signature equals the recorded one")
    parser.add_argument("--record", action="store_true",
                        help="write the signature of the one program given to " +
                        os.path.basename(SIGNATURE_FILE))
    parser.add_argument("--timeout", type=positive_float, default=DEFAULT_TIMEOUT,
                        help=f"seconds each reply may take (default {DEFAULT_TIMEOUT:g})")
    args = parser.parse_args(argv)
    if args.record and len(args.engines) != 1:
        parser.error("--record takes exactly one program")
    engines, check, record, timeout = args.engines, args.check, args.record, args.timeout
    if check:
        # Read before the programs run, so that a missing or garbled record fails at once.
        try:
            with open(SIGNATURE_FILE) as f:
                recorded = int(f.read().split()[0])
        except (OSError, ValueError, IndexError) as e:
            print(f"bench.py: no signature recorded in {SIGNATURE_FILE}: {e}", file=sys.stderr)
            return 2
    signatures = []
    for engine in engines:
        try:
            results, elapsed = run(engine, DEPTH, timeout)
        except EngineError as e:
            print(f"bench: FAIL: {e}", file=sys.stderr)
            return 1
        total = sum(results)
        for i, nodes in enumerate(results):
            print(f"{i + 1:2d} {nodes:12d}  {POSITIONS[i]}")
        nps = int(total / elapsed) if elapsed > 0 else total
        print(f"{engine}: signature {total}, time {elapsed:.2f} s, {nps} nodes per second")
        signatures.append(total)
    if record:
        with open(SIGNATURE_FILE, "w") as f:
            f.write(f"{signatures[0]}\n")
        print(f"recorded signature {signatures[0]}")
    if check:
        wrong = [(e, s) for e, s in zip(engines, signatures) if s != recorded]
        for engine, signature in wrong:
            print(f"bench: FAIL: {engine}: signature {signature}, recorded {recorded}",
                  file=sys.stderr)
        if wrong:
            return 1
        print(f"bench signature {recorded} matches on {len(engines)} program(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
