#!/usr/bin/env node
// Plays complete games between two UCI engines through the protocol under a real clock.
// chess.js referees every move, every "pv" line and every "ponder" move.
//
//   node tools/match/match.js --a build/release64/engine64 --b build/release32/engine32 \
//        --games 4 --base 4000 --inc 50
//   node tools/match/match.js --a build/release64/engine64 --b /usr/games/glaurung \
//        --a-option Hash=16 --b-option Hash=16 --b-option Threads=1 --b-option OwnBook=false \
//        --b-lines uci --openings tools/match/openings.txt --games 200 --base 2000 --inc 0 \
//        --margin 0 --concurrency 6
//
// Flags (each takes a value):
//   --a PROGRAM, --b PROGRAM   the two engines; game 2i has A as white, game 2i+1 has B
//   --games N                  games to play (default 2)
//   --base MS, --inc MS        each side's clock at the start and its increment a move
//                              (default 4000 and 50)
//   --margin MS                a game of the clock: a side whose think goes more than MS past
//                              its clock loses on time (--margin 0: any overstep loses, as a
//                              GUI that allows no margin), the wait for "bestmove" ends there,
//                              and such a loss is a result, counted and reported. Without it a
//                              loss on time fails the run, and the wait lasts --grace MS more
//                              (default 1500) so that a late move is told from a hang
//   --openings FILE            one opening a line, coordinate moves from the start position
//                              ("e2e4 e7e5 g1f3"; blank lines and "#" comments ignored); games
//                              2i and 2i+1 play opening i (mod the count). Default: none
//   --concurrency N            games at once (default 1); each game runs and is refereed in a
//                              worker thread of its own, so that one game's referee work never
//                              delays the reading of another game's "bestmove"
//   --a-option NAME=VALUE      a UCI option for A (for B: --b-option), repeatable, sent as
//                              "setoption name NAME value VALUE" after "uciok" (NAME alone:
//                              a button)
//   --a-lines strict|uci       how A's search output is checked (for B: --b-lines): strict
//                              (default) holds it to this engine's own info lines; uci takes
//                              any info line of the protocol's grammar. Either way every pv
//                              must be legal
//   --max-plies N              a draw by adjudication after N plies (default: no cap; games end
//                              by the rules: mate, stalemate, insufficient material, threefold
//                              repetition, the fifty-move rule, or on time)
//
// Each side's clock is kept in fractional milliseconds from just before its "go" line is
// written to when its "bestmove" line is read (the monotonic high-resolution clock); the go
// line carries the whole milliseconds left (rounded down, at least 0). One line a game is
// written as it ends (result, reason, plies, final clocks, opening, running totals, the
// machine's 1-minute load average), then a summary: results per engine, losses on time (each
// with its position and clock), each engine's clock at its own moves 60 and 100 of the game
// (the move numbers a score sheet shows: the median of the value its go line carried there,
// over the games that reached that move), its longest think, and every failure by kind. A crash, an
// illegal move, an illegal pv or ponder move, a malformed line, a missing reply (and, without
// --margin, a loss on time) fail the run. Exit status: 0 without a failure, 1 with one (or an
// interrupted run, whose summary covers the games finished), 2 for a bad command line.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const { spawn } = require('child_process');
const { performance } = require('perf_hooks');
const { Worker, isMainThread, parentPort } = require('worker_threads');

// The referee, loaded once the arguments hold (so that a bad argument is told as such even
// where `npm ci` has not fetched it yet).
let Chess = null;

const MOVE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;
// The engine's own moves at which the clock is sampled (the game's move numbers).
const SAMPLED_MOVES = [60, 100];
// Start-up replies come long before this even on a loaded machine; the bound only ends a hang.
const REPLY_MS = 10000;

// A refusal of the command line: one line on standard error and exit status 2.
function refuse(message) {
    process.stderr.write(`match.js: ${message}\n`);
    process.exit(2);
}

// flag -> [what its value is, the least number it takes (numbers only)]
const FLAGS = {
    a: ['PROGRAM'],
    b: ['PROGRAM'],
    games: ['N', 1],
    base: ['MS', 1],
    inc: ['MS', 0],
    margin: ['MS', 0],
    grace: ['MS', 0],
    openings: ['FILE'],
    concurrency: ['N', 1],
    'a-option': ['NAME=VALUE'],
    'b-option': ['NAME=VALUE'],
    'a-lines': ['strict|uci'],
    'b-lines': ['strict|uci'],
    'max-plies': ['N', 1],
};

function program(flag, value) {
    let stat = null;
    try {
        stat = fs.statSync(value);
        fs.accessSync(value, fs.constants.X_OK);
    } catch (e) {
        refuse(stat ? `${flag}: ${value} is not executable` : `${flag}: no program at ${value}`);
    }
    if (!stat.isFile()) refuse(`${flag}: no program at ${value}`);
    return value;
}

// The openings' text, checked for form here; their legality is checked once the referee is in.
function readOpenings(flag, path) {
    let text = null;
    try {
        text = fs.readFileSync(path, 'latin1');
    } catch (e) {
        refuse(`${flag}: cannot read ${path} (${e.code || e.message})`);
    }
    const openings = [];
    text.split('\n').forEach((raw, i) => {
        const words = raw.replace(/#.*$/, '').trim().split(/\s+/).filter((w) => w !== '');
        if (words.length === 0) return;
        const bad = words.find((w) => !MOVE.test(w));
        if (bad !== undefined) refuse(`${flag}: ${path} line ${i + 1}: '${bad}' is not a coordinate move`);
        openings.push({ line: i + 1, moves: words });
    });
    if (openings.length === 0) refuse(`${flag}: ${path} holds no opening`);
    return openings;
}

function parseArgs(argv) {
    const options = {
        a: null, b: null, games: 2, base: 4000, inc: 50, margin: null, grace: 1500, openings: null,
        openingsPath: null, concurrency: 1, 'a-option': [], 'b-option': [], 'a-lines': 'strict',
        'b-lines': 'strict', 'max-plies': null,
    };
    const known = Object.entries(FLAGS).map(([k, [v]]) => `--${k} ${v}`).join(' ');
    for (let i = 2; i < argv.length; i += 2) {
        const flag = argv[i];
        const key = flag.startsWith('--') ? flag.slice(2) : null;
        if (key === null || !(key in FLAGS)) refuse(`unknown argument ${flag} (flags: ${known})`);
        if (i + 1 >= argv.length) refuse(`${flag} needs a value (${FLAGS[key][0]})`);
        const value = argv[i + 1];
        const [what, least] = FLAGS[key];
        if (key === 'a' || key === 'b') {
            options[key] = program(flag, value);
        } else if (key === 'openings') {
            options.openings = readOpenings(flag, value);
            options.openingsPath = value;
        } else if (key.endsWith('-option')) {
            const eq = value.indexOf('=');
            const name = (eq < 0 ? value : value.slice(0, eq)).trim();
            if (name === '' || /\s(name|value)(\s|$)/.test(` ${name} `)) {
                refuse(`${flag}: '${value}' is not NAME=VALUE (or NAME for a button)`);
            }
            options[key].push(eq < 0 ? `setoption name ${name}` : `setoption name ${name} value ${value.slice(eq + 1).trim()}`);
        } else if (key.endsWith('-lines')) {
            if (value !== 'strict' && value !== 'uci') refuse(`${flag}: '${value}' is not strict or uci`);
            options[key] = value;
        } else {
            if (!/^\d+$/.test(value) || Number(value) < least || !Number.isSafeInteger(Number(value))) {
                refuse(`${flag}: '${value}' is not a whole number of at least ${least}`);
            }
            options[key] = Number(value);
        }
    }
    if (!options.a || !options.b) refuse('need --a PROGRAM and --b PROGRAM');
    return options;
}

function loadReferee() {
    try {
        ({ Chess } = require('chess.js'));
    } catch (e) {
        process.stderr.write(`match.js: the referee chess.js is missing: run 'npm ci' in ${__dirname}\n`);
        process.exit(2);
    }
}

function uciToMove(game, text) {
    const move = { from: text.slice(0, 2), to: text.slice(2, 4) };
    if (text.length > 4) move.promotion = text[4];
    try {
        return game.move(move);
    } catch (e) {
        return null;
    }
}

function checkOpenings(options) {
    if (!options.openings) return;
    for (const { line, moves } of options.openings) {
        const game = new Chess();
        for (const move of moves) {
            if (!uciToMove(game, move)) refuse(`--openings: ${options.openingsPath} line ${line}: ${move} is illegal in ${game.fen()}`);
        }
        if (game.isGameOver()) refuse(`--openings: ${options.openingsPath} line ${line}: the game is over after it`);
    }
}

// ---------------------------------------------------------------------------------------------
// One game, played in a worker thread.

// A fault of one engine (or of the game) that ends the game without a result.
class Fault extends Error {
    constructor(kind, side, message) {
        super(message);
        this.kind = kind;
        this.side = side;
    }
}

// Every program this worker has started, so that an interrupted run can end them all.
const running = new Set();

// One engine process with a line reader that can wait for a line matching a test. Each line is
// stamped with the high-resolution clock when its chunk arrives.
class Engine {
    constructor(path, side, colour) {
        this.side = side;
        this.label = `${side}(${colour})`;
        this.lines = [];
        this.waiters = [];
        this.exited = null;
        this.buffer = '';
        this.lastCommand = '(start)';
        // A process group of its own, so that kill() also ends the children of a wrapper script.
        this.proc = spawn(path, [], { stdio: ['pipe', 'pipe', 'pipe'], detached: true });
        running.add(this);
        this.proc.stdout.setEncoding('latin1');
        this.proc.stdout.on('data', (chunk) => this.onData(chunk, performance.now()));
        this.proc.stderr.on('data', () => {});
        this.proc.on('exit', (code, signal) => {
            this.exited = { code, signal };
            running.delete(this);
            this.flushWaiters();
        });
        // A program that cannot be started (a wrong architecture, say) fails its game, not the
        // whole runner.
        this.proc.on('error', (e) => {
            if (this.exited === null) this.exited = { code: null, signal: null, error: e.message };
            running.delete(this);
            this.flushWaiters();
        });
        this.proc.stdin.on('error', () => {});
    }

    onData(chunk, at) {
        this.buffer += chunk;
        let nl;
        while ((nl = this.buffer.indexOf('\n')) >= 0) {
            this.lines.push({ text: this.buffer.slice(0, nl).replace(/\r$/, ''), at });
            this.buffer = this.buffer.slice(nl + 1);
        }
        this.flushWaiters();
    }

    flushWaiters() {
        for (const waiter of [...this.waiters]) waiter();
    }

    // Returns the high-resolution time just before the line was written.
    send(line) {
        this.lastCommand = line;
        const at = performance.now();
        if (this.exited === null) this.proc.stdin.write(line + '\n');
        return at;
    }

    // Ends a program that did not answer, so that a hanging engine never outlives its game.
    kill() {
        if (this.exited !== null) return;
        try {
            process.kill(-this.proc.pid, 'SIGKILL');
        } catch (e) {
            this.proc.kill('SIGKILL');
        }
    }

    exitText() {
        if (this.exited.error) return `could not start: ${this.exited.error}`;
        return this.exited.signal ? `signal ${this.exited.signal}` : `status ${this.exited.code}`;
    }

    // Resolves with { line, at, before } for the first line passing `test` (`before`: the lines
    // read ahead of it), or with { timedOut: true, before } once the high-resolution clock has
    // passed `deadline`. Rejects when the program exits first.
    waitUntil(test, deadline) {
        return new Promise((resolve, reject) => {
            const seen = [];
            let timer = null;
            const done = () => {
                clearTimeout(timer);
                this.waiters = this.waiters.filter((w) => w !== check);
            };
            const check = () => {
                while (this.lines.length > 0) {
                    const { text, at } = this.lines.shift();
                    if (test(text)) {
                        done();
                        resolve({ line: text, at, before: seen });
                        return;
                    }
                    seen.push(text);
                }
                if (this.exited !== null) {
                    done();
                    reject(new Fault('crash', this.side, `${this.label} exited (${this.exitText()}) after '${this.lastCommand}'`));
                }
            };
            // A timer may fire a little early (it counts whole milliseconds): it is set again
            // until the deadline has really passed.
            const arm = () => {
                const left = deadline - performance.now();
                if (left <= 0) {
                    done();
                    resolve({ timedOut: true, before: seen });
                    return;
                }
                timer = setTimeout(arm, Math.ceil(left));
            };
            this.waiters.push(check);
            check();
            if (this.waiters.includes(check)) arm();
        });
    }

    async waitFor(test, timeoutMs, what) {
        const reply = await this.waitUntil(test, performance.now() + timeoutMs);
        if (reply.timedOut) throw new Fault('no reply', this.side, `${this.label}: no ${what} within ${timeoutMs} ms after '${this.lastCommand}'`);
        return reply;
    }

    // Returns null, or the fault of a program that does not end cleanly after "quit".
    async quit() {
        this.send('quit');
        const deadline = performance.now() + 3000;
        while (this.exited === null && performance.now() < deadline) await new Promise((r) => setTimeout(r, 20));
        if (this.exited === null) {
            this.kill();
            return new Fault('no reply', this.side, `${this.label} did not exit after quit`);
        }
        if (this.exited.code !== 0) return new Fault('crash', this.side, `${this.label} ${this.exitText()} after quit`);
        return null;
    }
}

// This engine's own info lines.
const INFO_LINE = /^info (depth \d+ seldepth \d+|depth \d+ score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)? time \d+ nodes \d+ nps \d+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+|nodes \d+ time \d+ nps \d+ hashfull \d+|currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber \d+|depth \d+ seldepth \d+ nodes \d+|string .*)$/;
const COUNTS = new Set(['depth', 'seldepth', 'time', 'nodes', 'nps', 'hashfull', 'tbhits', 'sbhits', 'cpuload', 'multipv', 'currmovenumber']);

// Any info line of the protocol's grammar; returns its pv (a list, maybe empty), or null for a
// line outside the grammar.
function uciInfoPv(line) {
    const words = line.split(' ').filter((w) => w !== '');
    if (words[0] !== 'info' || words.length < 2) return null;
    let pv = [];
    for (let i = 1; i < words.length;) {
        const word = words[i++];
        if (word === 'string') return pv;
        if (COUNTS.has(word)) {
            if (!/^\d+$/.test(words[i++] || '')) return null;
        } else if (word === 'score') {
            if (!['cp', 'mate'].includes(words[i++]) || !/^-?\d+$/.test(words[i++] || '')) return null;
            if (words[i] === 'lowerbound' || words[i] === 'upperbound') ++i;
        } else if (word === 'currmove') {
            if (!MOVE.test(words[i++] || '')) return null;
        } else if (word === 'pv' || word === 'refutation' || word === 'currline') {
            const start = i;
            while (i < words.length && (MOVE.test(words[i]) || (word === 'currline' && i === start && /^\d+$/.test(words[i])))) ++i;
            if (i === start) return null;
            if (word === 'pv') pv = words.slice(start, i);
        } else {
            return null;
        }
    }
    return pv;
}

// Every line between "go" and "bestmove" must be a well-formed info line whose pv is legal.
function checkSearchOutput(lines, game, engine, grammar) {
    for (const line of lines) {
        let pv = null;
        if (grammar === 'strict') {
            if (INFO_LINE.test(line)) {
                const m = line.match(/ pv (.*)$/);
                pv = m ? m[1].split(' ') : [];
            }
        } else {
            pv = uciInfoPv(line);
        }
        if (pv === null) throw new Fault('malformed line', engine.side, `${engine.label}: malformed line "${line}"`);
        if (pv.length > 0) {
            const copy = new Chess(game.fen());
            for (const text of pv) {
                if (!uciToMove(copy, text)) throw new Fault('illegal pv or ponder move', engine.side, `${engine.label}: illegal pv move ${text} in "${line}" (${game.fen()})`);
            }
        }
    }
}

async function startEngine(path, side, colour, setup, engines) {
    const engine = new Engine(path, side, colour);
    engines.push(engine);
    engine.send('uci');
    await engine.waitFor((l) => l === 'uciok', REPLY_MS, 'uciok');
    for (const line of setup) engine.send(line);
    engine.send('isready');
    await engine.waitFor((l) => l === 'readyok', REPLY_MS, 'readyok');
    return engine;
}

// A game ends with both programs killed, so that one that hangs cannot stall the rest of the run.
async function playGame(spec) {
    const engines = [];
    try {
        return await playMoves(spec, engines);
    } finally {
        for (const engine of engines) engine.kill();
    }
}

// The reason a game is over by the rules, or null.
function rulesEnd(game) {
    if (game.isCheckmate()) return 'checkmate';
    if (game.isStalemate()) return 'stalemate';
    if (game.isInsufficientMaterial()) return 'insufficient material';
    if (game.isThreefoldRepetition()) return 'repetition';
    if (game.isDrawByFiftyMoves()) return 'fifty moves';
    return null;
}

async function playMoves(spec, engines) {
    const { sides, margin, grace, inc, maxPlies } = spec;
    await startEngine(sides[0].path, sides[0].side, 'white', sides[0].setup, engines);
    await startEngine(sides[1].path, sides[1].side, 'black', sides[1].setup, engines);
    const game = new Chess();
    const moves = [...spec.opening];
    for (const move of moves) uciToMove(game, move);
    const clocks = [spec.base, spec.base];
    const record = {
        result: null, reason: '', plies: 0, clocks, timeLoss: null, faults: [],
        sampled: [{}, {}], longest: [{ ms: 0, ply: 0 }, { ms: 0, ply: 0 }], maxShare: 0,
    };
    for (const engine of engines) {
        engine.send('ucinewgame');
        engine.send('isready');
        await engine.waitFor((l) => l === 'readyok', REPLY_MS, 'readyok');
    }
    while (record.result === null) {
        const side = game.turn() === 'w' ? 0 : 1;
        const engine = engines[side];
        const ply = moves.length + 1;
        engine.send(moves.length ? `position startpos moves ${moves.join(' ')}` : 'position startpos');
        const sent = [Math.max(0, Math.floor(clocks[0])), Math.max(0, Math.floor(clocks[1]))];
        const moveNumber = game.moveNumber();
        if (SAMPLED_MOVES.includes(moveNumber)) record.sampled[side][moveNumber] = sent[side];
        const started = engine.send(`go wtime ${sent[0]} btime ${sent[1]} winc ${inc} binc ${inc}`);
        const allowed = clocks[side] + (margin === null ? grace : margin);
        const reply = await engine.waitUntil((l) => l.startsWith('bestmove'), started + allowed);
        const used = (reply.timedOut ? performance.now() : reply.at) - started;
        if (used > record.longest[side].ms) record.longest[side] = { ms: used, ply };
        record.maxShare = Math.max(record.maxShare, used / Math.max(1, clocks[side]));
        if (margin !== null && used > clocks[side] + margin) {
            // What it wrote before its flag fell is still held to the rules.
            checkSearchOutput(reply.before, game, engine, spec.grammar[side]);
            record.timeLoss = { side: engine.side, ply, moveNumber, used, clock: clocks[side], sent: sent[side], fen: game.fen() };
            clocks[side] -= used;
            record.result = side === 0 ? '0-1' : '1-0';
            record.reason = `${engine.side} lost on time`;
            engine.send('stop');
            break;
        }
        if (reply.timedOut) throw new Fault('no reply', engine.side, `${engine.label}: no bestmove at ply ${ply} within ${allowed.toFixed(0)} ms after '${engine.lastCommand}'`);
        clocks[side] -= used;
        if (margin === null && clocks[side] < 0) {
            throw new Fault('loss on time', engine.side, `${engine.label} lost on time (${clocks[side].toFixed(1)} ms) at ply ${ply}`);
        }
        clocks[side] += inc;
        checkSearchOutput(reply.before, game, engine, spec.grammar[side]);
        const parts = reply.line.split(' ');
        if (!/^bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?$/.test(reply.line)) {
            throw new Fault('malformed line', engine.side, `${engine.label}: malformed "${reply.line}" at ply ${ply} (${game.fen()})`);
        }
        const fen = game.fen();
        if (!uciToMove(game, parts[1])) throw new Fault('illegal move', engine.side, `${engine.label}: illegal move ${parts[1]} in ${fen}`);
        if (parts.length === 4) {
            const copy = new Chess(game.fen());
            if (!uciToMove(copy, parts[3])) throw new Fault('illegal pv or ponder move', engine.side, `${engine.label}: illegal ponder move ${parts[3]} in ${game.fen()}`);
        }
        moves.push(parts[1]);
        const end = rulesEnd(game);
        if (end !== null) {
            record.result = end !== 'checkmate' ? '1/2-1/2' : side === 0 ? '1-0' : '0-1';
            record.reason = end;
        } else if (maxPlies !== null && moves.length >= maxPlies) {
            record.result = '1/2-1/2';
            record.reason = 'adjudicated (ply limit)';
        }
    }
    record.plies = moves.length;
    record.fen = game.fen();
    for (const engine of engines) {
        const fault = await engine.quit();
        if (fault) record.faults.push({ kind: fault.kind, side: fault.side, message: fault.message });
    }
    return record;
}

function workerMain() {
    loadReferee();
    parentPort.on('message', async (message) => {
        if (message.type === 'abort' || message.type === 'done') {
            for (const engine of running) engine.kill();
            process.exit(0);
        }
        try {
            const record = await playGame(message.spec);
            parentPort.postMessage({ type: 'result', game: message.game, record });
        } catch (e) {
            const fault = e instanceof Fault ? e : new Fault('runner', '-', e.stack || e.message);
            parentPort.postMessage({ type: 'failed', game: message.game, kind: fault.kind, side: fault.side, message: fault.message });
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The run: games handed to a pool of workers, one line a game, the summary at the end.

function median(values) {
    const s = [...values].sort((x, y) => x - y);
    const m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function loadAverage() {
    try {
        return Number(fs.readFileSync('/proc/loadavg', 'latin1').split(' ')[0]);
    } catch (e) {
        return null;
    }
}

function sha1(path) {
    try {
        return crypto.createHash('sha1').update(fs.readFileSync(path)).digest('hex');
    } catch (e) {
        return '?';
    }
}

function gameSpec(options, g) {
    const aWhite = g % 2 === 0;
    const a = { side: 'A', path: options.a, setup: options['a-option'], grammar: options['a-lines'] };
    const b = { side: 'B', path: options.b, setup: options['b-option'], grammar: options['b-lines'] };
    const sides = aWhite ? [a, b] : [b, a];
    const openingIndex = options.openings ? Math.floor(g / 2) % options.openings.length : null;
    return {
        sides, grammar: sides.map((s) => s.grammar), base: options.base, inc: options.inc,
        margin: options.margin, grace: options.grace, maxPlies: options['max-plies'],
        opening: openingIndex === null ? [] : options.openings[openingIndex].moves, openingIndex,
    };
}

class Tally {
    constructor() {
        this.played = 0;
        this.score = { A: { w: 0, d: 0, l: 0 }, B: { w: 0, d: 0, l: 0 } };
        this.reasons = {};
        this.timeLosses = { A: [], B: [] };
        this.sampled = { A: {}, B: {} };
        for (const s of ['A', 'B']) for (const m of SAMPLED_MOVES) this.sampled[s][m] = [];
        this.longest = { A: { ms: 0 }, B: { ms: 0 } };
        this.maxShare = 0;
        this.failures = [];
        this.failedGames = new Set();
        this.finished = new Set();
        this.loads = [];
    }

    addResult(g, spec, r) {
        this.played += 1;
        this.finished.add(g);
        const white = spec.sides[0].side;
        const black = spec.sides[1].side;
        if (r.result === '1/2-1/2') {
            this.score[white].d += 1;
            this.score[black].d += 1;
        } else {
            const winner = r.result === '1-0' ? white : black;
            const loser = winner === 'A' ? 'B' : 'A';
            this.score[winner].w += 1;
            this.score[loser].l += 1;
        }
        this.reasons[r.reason] = (this.reasons[r.reason] || 0) + 1;
        if (r.timeLoss) this.timeLosses[r.timeLoss.side].push({ game: g, ...r.timeLoss });
        spec.sides.forEach((s, i) => {
            for (const m of SAMPLED_MOVES) if (m in r.sampled[i]) this.sampled[s.side][m].push(r.sampled[i][m]);
            if (r.longest[i].ms > this.longest[s.side].ms) this.longest[s.side] = { game: g, ...r.longest[i] };
        });
        this.maxShare = Math.max(this.maxShare, r.maxShare);
        for (const f of r.faults) this.addFailure(g, f.kind, f.side, f.message);
    }

    addFailure(g, kind, side, message) {
        this.failures.push({ game: g, kind, side, message });
        this.failedGames.add(g);
        this.finished.add(g);
    }

    running() {
        const s = this.score;
        return `A +${s.A.w} =${s.A.d} -${s.A.l}, time losses A ${this.timeLosses.A.length} B ${this.timeLosses.B.length}, failures ${this.failures.length}`;
    }
}

function gameLine(g, spec, r, tally, load) {
    const names = `${spec.sides[0].side}-${spec.sides[1].side}`;
    const opening = spec.openingIndex === null ? '' : `, opening ${spec.openingIndex + 1}`;
    const loadText = load === null ? '' : `, load ${load.toFixed(2)}`;
    let line = `game ${g + 1}: ${names} ${r.result} ${r.reason}, ${r.plies} plies, clocks left ${r.clocks[0].toFixed(1)}/${r.clocks[1].toFixed(1)} ms${opening}${loadText}`;
    // The sampled clocks, so that a run cut short still gives its figures from these lines.
    const sampled = SAMPLED_MOVES.map((m) => {
        const at = spec.sides.map((s, i) => (m in r.sampled[i] ? `${s.side} ${r.sampled[i][m]}` : null)).filter((x) => x);
        return at.length ? `, go clock at move ${m}: ${at.join(' ')}` : '';
    }).join('');
    line += sampled;
    if (r.timeLoss) {
        const t = r.timeLoss;
        line += `; flag: ${t.used.toFixed(1)} ms used on a clock of ${t.clock.toFixed(1)} ms (go said ${t.sent}) at ply ${t.ply} (move ${t.moveNumber}), ${t.fen}`;
    }
    for (const f of r.faults) line += `; FAILED after the game: ${f.message}`;
    return `${line} | ${tally.running()}`;
}

function summary(options, tally, started, interrupted) {
    const lines = [];
    const s = tally.score;
    const pct = (x) => (tally.played ? (100 * (x.w + x.d / 2)) / tally.played : 0).toFixed(1);
    lines.push(`games played: ${tally.played} of ${options.games}${interrupted ? ' (interrupted)' : ''}, ${tally.failedGames.size} with a failure, in ${((performance.now() - started) / 1000).toFixed(0)} s`);
    lines.push(`results: A +${s.A.w} =${s.A.d} -${s.A.l} (${pct(s.A)}%), B +${s.B.w} =${s.B.d} -${s.B.l} (${pct(s.B)}%)`);
    lines.push(`endings: ${Object.entries(tally.reasons).map(([k, v]) => `${k} ${v}`).join(', ') || 'none'}`);
    lines.push(`losses on time: A ${tally.timeLosses.A.length}, B ${tally.timeLosses.B.length}`);
    for (const side of ['A', 'B']) {
        for (const t of tally.timeLosses[side]) {
            lines.push(`  ${side} game ${t.game + 1} ply ${t.ply} (move ${t.moveNumber}): ${t.used.toFixed(1)} ms on a clock of ${t.clock.toFixed(1)} ms, ${t.fen}`);
        }
    }
    for (const m of SAMPLED_MOVES) {
        const part = (side) => {
            const v = tally.sampled[side][m];
            return v.length ? `${side} ${median(v).toFixed(0)} ms (${v.length} games)` : `${side} - (0 games)`;
        };
        lines.push(`median clock at own move ${m}: ${part('A')}, ${part('B')}`);
    }
    const long = (side) => {
        const l = tally.longest[side];
        return l.ms ? `${side} ${l.ms.toFixed(1)} ms (game ${l.game + 1}, ply ${l.ply})` : `${side} -`;
    };
    lines.push(`longest think: ${long('A')}, ${long('B')}`);
    if (tally.loads.length) lines.push(`load average (1 min) at the games' ends: median ${median(tally.loads).toFixed(2)}, range ${Math.min(...tally.loads).toFixed(2)}..${Math.max(...tally.loads).toFixed(2)}`);
    if (tally.failures.length === 0) {
        lines.push('failures: none');
    } else {
        const kinds = {};
        for (const f of tally.failures) kinds[f.kind] = (kinds[f.kind] || 0) + 1;
        lines.push(`failures: ${Object.entries(kinds).map(([k, v]) => `${k} ${v}`).join(', ')}`);
        for (const f of tally.failures) lines.push(`  ${f.kind}, game ${f.game + 1}, ${f.side}: ${f.message}`);
    }
    const longestAny = Math.max(tally.longest.A.ms, tally.longest.B.ms);
    lines.push(`largest time for one move: ${longestAny.toFixed(1)} ms; largest share of the remaining clock: ${(100 * tally.maxShare).toFixed(1)}%`);
    lines.push(`${tally.finished.size - tally.failedGames.size} passed, ${tally.failedGames.size} failed`);
    return lines;
}

function runMain() {
    const options = parseArgs(process.argv);
    loadReferee();
    checkOpenings(options);
    const started = performance.now();
    const out = (line) => process.stdout.write(line + '\n');
    const mode = options.margin === null ? `a loss on time fails the run (grace ${options.grace} ms)` : `margin ${options.margin} ms, a loss on time is a result`;
    out(`match: A ${options.a} (sha1 ${sha1(options.a)}${options['a-option'].length ? `; ${options['a-option'].join('; ')}` : ''})`);
    out(`match: B ${options.b} (sha1 ${sha1(options.b)}${options['b-option'].length ? `; ${options['b-option'].join('; ')}` : ''})`);
    out(`match: ${options.games} games, ${options.base} ms + ${options.inc} ms a move, ${mode}, ` +
        `${options.openings ? `${options.openings.length} openings from ${options.openingsPath}` : 'from the start position'}, ` +
        `${options.concurrency} at once, ${options['max-plies'] === null ? 'no ply cap' : `a draw after ${options['max-plies']} plies`}; started ${new Date().toISOString()}, load ${loadAverage()}`);

    const tally = new Tally();
    const specs = [];
    for (let g = 0; g < options.games; ++g) specs.push(gameSpec(options, g));
    let next = 0;
    let finished = false;
    let aborting = false;
    const workers = new Set();
    const finish = (interrupted) => {
        if (finished) return;
        finished = true;
        for (const line of summary(options, tally, started, interrupted)) out(line);
        process.exitCode = tally.failedGames.size === 0 && !interrupted ? 0 : 1;
        // Output to a pipe is written before the process ends.
        process.stdout.write('', () => process.exit(process.exitCode));
    };
    const startWorker = () => {
        const worker = new Worker(__filename);
        workers.add(worker);
        let current = null;
        const give = () => {
            if (finished || aborting || next >= options.games) {
                current = null;
                worker.postMessage({ type: 'done' });
                return;
            }
            current = next++;
            worker.postMessage({ type: 'play', game: current, spec: specs[current] });
        };
        worker.on('message', (m) => {
            const load = loadAverage();
            if (load !== null) tally.loads.push(load);
            if (m.type === 'result') {
                tally.addResult(m.game, specs[m.game], m.record);
                out(gameLine(m.game, specs[m.game], m.record, tally, load));
            } else {
                tally.addFailure(m.game, m.kind, m.side, m.message);
                out(`game ${m.game + 1}: ${specs[m.game].sides[0].side}-${specs[m.game].sides[1].side} FAILED (${m.kind}): ${m.message} | ${tally.running()}`);
            }
            give();
        });
        // A worker that dies takes only its own game with it; the others go on.
        worker.on('error', (e) => {
            if (current !== null) {
                tally.addFailure(current, 'runner', '-', e.stack || e.message);
                out(`game ${current + 1}: FAILED (runner): ${e.message}`);
                current = null;
            }
        });
        worker.on('exit', () => {
            workers.delete(worker);
            if (finished || aborting) return;
            if (current !== null) tally.addFailure(current, 'runner', '-', 'the worker thread ended mid-game');
            if (next < options.games) startWorker();
            else if (workers.size === 0) finish(false);
        });
        give();
    };
    // The workers end their programs before the summary is written and the process ends.
    const interrupt = () => {
        if (finished || aborting) return;
        aborting = true;
        for (const worker of workers) worker.postMessage({ type: 'abort' });
        const deadline = performance.now() + 2000;
        const wait = () => (workers.size === 0 || performance.now() > deadline ? finish(true) : setTimeout(wait, 20));
        wait();
    };
    process.on('SIGINT', interrupt);
    process.on('SIGTERM', interrupt);
    for (let i = 0; i < Math.min(options.concurrency, options.games); ++i) startWorker();
}

if (isMainThread) {
    try {
        runMain();
    } catch (e) {
        console.error(e.message);
        process.exit(1);
    }
} else {
    workerMain();
}
