#!/usr/bin/env node
// Plays complete games between two UCI engines through the protocol under a real clock.
// chess.js referees every move, every "pv" line and every "ponder" move; the run fails on an
// illegal move, a crash, a missing reply, a malformed line or a loss on time.
//
//   node tools/match/match.js --a build/release64/engine64 --b build/release32/engine32 \
//        --games 4 --base 4000 --inc 50
'use strict';

const fs = require('fs');
const { spawn } = require('child_process');

// The referee, loaded once the arguments hold (so that a bad argument is told as such even
// where `npm ci` has not fetched it yet).
let Chess = null;

// A refusal of the command line: one line on standard error and exit status 2.
function refuse(message) {
    process.stderr.write(`match.js: ${message}\n`);
    process.exit(2);
}

function parseArgs(argv) {
    const options = { a: null, b: null, games: 2, base: 4000, inc: 50, maxPlies: 240, grace: 1500 };
    // The smallest value each number takes: a game needs a clock, an increment may be 0.
    const least = { games: 1, base: 1, inc: 0, maxPlies: 1, grace: 0 };
    for (let i = 2; i < argv.length; i += 2) {
        const flag = argv[i];
        const key = flag.startsWith('--') ? flag.slice(2) : null;
        if (key === null || !(key in options)) refuse(`unknown argument ${flag} (flags: ${Object.keys(options).map((k) => `--${k}`).join(' ')})`);
        if (i + 1 >= argv.length) refuse(`${flag} needs a value`);
        const value = argv[i + 1];
        if (key === 'a' || key === 'b') {
            let stat = null;
            try {
                stat = fs.statSync(value);
                fs.accessSync(value, fs.constants.X_OK);
            } catch (e) {
                refuse(stat ? `${flag}: ${value} is not executable` : `${flag}: no program at ${value}`);
            }
            if (!stat.isFile()) refuse(`${flag}: no program at ${value}`);
            options[key] = value;
        } else {
            if (!/^\d+$/.test(value) || Number(value) < least[key] || !Number.isSafeInteger(Number(value))) {
                refuse(`${flag}: '${value}' is not a whole number of at least ${least[key]}`);
            }
            options[key] = Number(value);
        }
    }
    if (!options.a || !options.b) refuse('need --a ENGINE and --b ENGINE');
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

// One engine process with a line reader that can wait for a line matching a test.
class Engine {
    constructor(path, label) {
        this.label = label;
        this.lines = [];
        this.waiters = [];
        this.exited = null;
        this.buffer = '';
        this.lastCommand = '(start)';
        // A process group of its own, so that kill() also ends the children of a wrapper script.
        this.proc = spawn(path, [], { stdio: ['pipe', 'pipe', 'pipe'], detached: true });
        this.proc.stdout.setEncoding('latin1');
        this.proc.stdout.on('data', (chunk) => this.onData(chunk));
        this.proc.stderr.on('data', () => {});
        this.proc.on('exit', (code, signal) => {
            this.exited = { code, signal };
            this.flushWaiters();
        });
        // A program that cannot be started (a wrong architecture, say) fails its game, not the
        // whole runner.
        this.proc.on('error', (e) => {
            if (this.exited === null) this.exited = { code: null, signal: null, error: e.message };
            this.flushWaiters();
        });
        this.proc.stdin.on('error', () => {});
    }

    onData(chunk) {
        this.buffer += chunk;
        let nl;
        while ((nl = this.buffer.indexOf('\n')) >= 0) {
            this.lines.push(this.buffer.slice(0, nl));
            this.buffer = this.buffer.slice(nl + 1);
        }
        this.flushWaiters();
    }

    flushWaiters() {
        for (const waiter of [...this.waiters]) waiter();
    }

    send(line) {
        this.lastCommand = line;
        if (this.exited === null) this.proc.stdin.write(line + '\n');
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

    // Resolves with { line, before } for the first line passing `test`; `before` holds the
    // lines read ahead of it. Rejects on timeout or exit, naming `what` was awaited and the
    // last command sent.
    waitFor(test, timeoutMs, what) {
        return new Promise((resolve, reject) => {
            const seen = [];
            let timer = null;
            const check = () => {
                while (this.lines.length > 0) {
                    const line = this.lines.shift();
                    if (test(line)) {
                        done();
                        resolve({ line, before: seen });
                        return;
                    }
                    seen.push(line);
                }
                if (this.exited !== null) {
                    done();
                    const how = this.exited.error
                        ? `could not start: ${this.exited.error}`
                        : this.exited.signal ? `signal ${this.exited.signal}` : `status ${this.exited.code}`;
                    reject(new Error(`${this.label} exited (${how}) while waiting for ${what} after '${this.lastCommand}'`));
                }
            };
            const done = () => {
                clearTimeout(timer);
                this.waiters = this.waiters.filter((w) => w !== check);
            };
            timer = setTimeout(() => {
                done();
                reject(new Error(`${this.label}: no ${what} within ${timeoutMs} ms after '${this.lastCommand}'`));
            }, timeoutMs);
            this.waiters.push(check);
            check();
        });
    }

    async quit() {
        this.send('quit');
        const deadline = Date.now() + 3000;
        while (this.exited === null && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
        if (this.exited === null) {
            this.kill();
            throw new Error(`${this.label} did not exit after quit`);
        }
        if (this.exited.code !== 0) throw new Error(`${this.label} exit status ${this.exited.code} after quit`);
    }
}

const INFO_LINE = /^info (depth \d+ seldepth \d+|depth \d+ score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)? time \d+ nodes \d+ nps \d+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+|nodes \d+ time \d+ nps \d+ hashfull \d+|currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber \d+|depth \d+ seldepth \d+ nodes \d+|string .*)$/;

function uciToMove(game, text) {
    const move = { from: text.slice(0, 2), to: text.slice(2, 4) };
    if (text.length > 4) move.promotion = text[4];
    try {
        return game.move(move);
    } catch (e) {
        return null;
    }
}

// Every line between "go" and "bestmove" must be a well-formed info line whose pv is legal.
function checkSearchOutput(lines, game, label) {
    for (const line of lines) {
        if (!INFO_LINE.test(line)) throw new Error(`${label}: malformed line "${line}"`);
        const pv = line.match(/ pv (.*)$/);
        if (pv) {
            const copy = new Chess(game.fen());
            for (const text of pv[1].split(' ')) {
                if (!uciToMove(copy, text)) throw new Error(`${label}: illegal pv move ${text} in "${line}"`);
            }
        }
    }
}

async function startEngine(path, label, engines) {
    const engine = new Engine(path, label);
    engines.push(engine);
    engine.send('uci');
    await engine.waitFor((l) => l === 'uciok', 5000, 'uciok');
    engine.send('isready');
    await engine.waitFor((l) => l === 'readyok', 5000, 'readyok');
    return engine;
}

// A failed game kills both programs, so that one that hangs cannot stall the rest of the run.
async function playGame(options, whitePath, blackPath, whiteLabel, blackLabel, stats) {
    const engines = [];
    try {
        return await playMoves(options, whitePath, blackPath, whiteLabel, blackLabel, stats, engines);
    } finally {
        for (const engine of engines) engine.kill();
    }
}

async function playMoves(options, whitePath, blackPath, whiteLabel, blackLabel, stats, engines) {
    await startEngine(whitePath, whiteLabel, engines);
    await startEngine(blackPath, blackLabel, engines);
    const game = new Chess();
    const clocks = [options.base, options.base];
    const moves = [];
    let result = null;
    let reason = '';
    for (const engine of engines) {
        engine.send('ucinewgame');
        engine.send('isready');
        await engine.waitFor((l) => l === 'readyok', 5000, 'readyok');
    }
    while (result === null) {
        const side = game.turn() === 'w' ? 0 : 1;
        const engine = engines[side];
        const position = moves.length ? `position startpos moves ${moves.join(' ')}` : 'position startpos';
        engine.send(position);
        const started = Date.now();
        engine.send(`go wtime ${clocks[0]} btime ${clocks[1]} winc ${options.inc} binc ${options.inc}`);
        const reply = await engine.waitFor((l) => l.startsWith('bestmove'), clocks[side] + options.grace,
            `bestmove at ply ${moves.length + 1}`);
        const used = Date.now() - started;
        stats.maxUsed = Math.max(stats.maxUsed, used);
        stats.maxShare = Math.max(stats.maxShare, used / Math.max(1, clocks[side]));
        clocks[side] -= used;
        if (clocks[side] < 0) throw new Error(`${engine.label} lost on time (${clocks[side]} ms) at ply ${moves.length + 1}`);
        clocks[side] += options.inc;
        checkSearchOutput(reply.before, game, engine.label);
        const parts = reply.line.split(' ');
        if (!/^bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?$/.test(reply.line)) {
            throw new Error(`${engine.label}: malformed "${reply.line}" at ply ${moves.length + 1} (${game.fen()})`);
        }
        if (!uciToMove(game, parts[1])) throw new Error(`${engine.label}: illegal move ${parts[1]} in ${game.fen()}`);
        if (parts.length === 4) {
            const copy = new Chess(game.fen());
            if (!uciToMove(copy, parts[3])) throw new Error(`${engine.label}: illegal ponder move ${parts[3]}`);
        }
        moves.push(parts[1]);
        if (game.isCheckmate()) {
            result = side === 0 ? '1-0' : '0-1';
            reason = 'checkmate';
        } else if (game.isStalemate()) {
            result = '1/2-1/2';
            reason = 'stalemate';
        } else if (game.isInsufficientMaterial()) {
            result = '1/2-1/2';
            reason = 'insufficient material';
        } else if (game.isThreefoldRepetition()) {
            result = '1/2-1/2';
            reason = 'repetition';
        } else if (game.isDraw()) {
            result = '1/2-1/2';
            reason = 'fifty moves';
        } else if (moves.length >= options.maxPlies) {
            result = '1/2-1/2';
            reason = 'adjudicated (ply limit)';
        }
    }
    for (const engine of engines) await engine.quit();
    return { result, reason, plies: moves.length, clocks };
}

async function main() {
    const options = parseArgs(process.argv);
    loadReferee();
    const stats = { maxUsed: 0, maxShare: 0 };
    const table = [];
    let failures = 0;
    for (let g = 0; g < options.games; ++g) {
        const aWhite = g % 2 === 0;
        const white = aWhite ? ['A', options.a] : ['B', options.b];
        const black = aWhite ? ['B', options.b] : ['A', options.a];
        try {
            const r = await playGame(options, white[1], black[1], `${white[0]}(white)`, `${black[0]}(black)`, stats);
            table.push(`game ${g + 1}: ${white[0]}-${black[0]} ${r.result} ${r.reason}, ${r.plies} plies, clocks left ${r.clocks[0]}/${r.clocks[1]} ms`);
        } catch (e) {
            failures += 1;
            table.push(`game ${g + 1}: ${white[0]}-${black[0]} FAILED: ${e.message}`);
        }
    }
    for (const line of table) console.log(line);
    console.log(`largest time for one move: ${stats.maxUsed} ms; largest share of the remaining clock: ${(100 * stats.maxShare).toFixed(1)}%`);
    console.log(`${options.games - failures} passed, ${failures} failed`);
    process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
