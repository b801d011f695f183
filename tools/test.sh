#!/usr/bin/env bash
# Builds the engine and runs every test, installing what is missing first:
#   release64  engine64 (Release, static), unit and session tests, deep perft
#   release32  engine32 (Release, static, -m32 SSE2), unit and session tests, deep perft
#   asan       engine64 with AddressSanitizer + UndefinedBehaviorSanitizer, unit and session tests
#   tsan       engine64 with ThreadSanitizer, unit and session tests
# Before the builds, every source file must match the layout of .clang-format.
# Each build has its own directory under build/. Warnings are errors (ENGINE_WERROR=OFF in the
# environment relaxes that for a local run); any failed test or sanitizer report fails the run.
# Arguments pick builds (default: all, in the order above).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 8)"
testJobs=8

# The builds asked for are checked before anything is installed or built, so that a misspelt
# one (or a flag, which this script has none of) is refused at once, not after the others ran.
builds=("$@")
if [[ ${#builds[@]} -eq 0 ]]; then
    builds=(release64 release32 asan tsan)
fi
for b in "${builds[@]}"; do
    case "$b" in
        release64 | release32 | asan | tsan) ;;
        *)
            echo "test.sh: unknown build '$b' (release64, release32, asan, tsan)" >&2
            exit 2
            ;;
    esac
done

bash "$root/tools/setup.sh" </dev/null

# Sanitizer reports end the program at once (so a session test sees it die) and are never
# merely printed. AddressSanitizer and ThreadSanitizer reports go to files (runTests sets the
# folder), so that a report of a process whose exit no test checked still fails the run;
# UndefinedBehaviorSanitizer ignores log_path here and reports on standard error, which the
# session runner requires to be empty.
sanitizerOptions() {  # report file prefix
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:log_path=$1"
    export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$1"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$1"
}

section() { printf '\n==== %s (at %d s) ====\n' "$*" "$((SECONDS - start))"; }

configure() {  # dir, cmake options...
    local dir="$1"
    shift
    cmake -S "$root" -B "$root/build/$dir" -DENGINE_WERROR="${ENGINE_WERROR:-ON}" "$@"
}

# The deliverables must be static executables of their architecture.
checkStatic() {  # program, expected architecture text
    local description
    description="$(file -b "$1")"
    echo "$1: $description"
    if [[ "$description" != *"$2"* || "$description" != *"statically linked"* ]]; then
        echo "FAIL: $1 is not a statically linked $2 program" >&2
        exit 1
    fi
}

# Runs a command against a build's programs: sanitizer reports go to files (and fail the run
# however the command ended), and ThreadSanitizer's fixed memory layout, which clashes with wide
# address randomisation on some kernels, gets a process without randomisation.
checkedRun() {  # dir, command...
    local dir="$1"
    shift
    local reports="$root/build/$dir/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    sanitizerOptions "$reports/report"
    local prefix=()
    if [[ "$dir" == tsan ]] && setarch "$(uname -m)" -R true 2>/dev/null; then
        prefix=(setarch "$(uname -m)" -R)
    fi
    local status=0
    "${prefix[@]}" "$@" || status=$?
    if [[ -n "$(ls -A "$reports")" ]]; then
        echo "FAIL: sanitizer reports in $reports:" >&2
        for f in "$reports"/*; do
            echo "---- $f" >&2
            head -c 20000 "$f" >&2
        done
        status=1
    fi
    if [[ $status -ne 0 ]]; then
        echo "FAIL: build/$dir" >&2
        exit "$status"
    fi
}

runTests() {  # dir, extra ctest options...
    local dir="$1"
    shift
    # The deep perft totals take about a minute per program: once in each Release build, not
    # in the sanitizer builds, whose programs run many times slower and whose session tests
    # scale their workloads down.
    local deepPerft=0 slow=""
    if [[ "$dir" == release* ]]; then
        deepPerft=1
    else
        slow=1
    fi
    checkedRun "$dir" env ENGINE_DEEP_PERFT=$deepPerft ENGINE_SLOW_BUILD=$slow \
        ctest --test-dir "$root/build/$dir" --output-on-failure --no-tests=error -j"$testJobs" "$@"
}

buildRelease() {  # dir, 32-bit ON/OFF, program, architecture text of `file`
    section "$3 (Release)"
    configure "$1" -DCMAKE_BUILD_TYPE=Release -DENGINE_32BIT="$2" -DENGINE_SANITIZE=
    cmake --build "$root/build/$1" -j"$jobs"
    checkStatic "$root/build/$1/$3" "$4"
    runTests "$1"
}

buildAsan() {
    section "engine64 with AddressSanitizer + UndefinedBehaviorSanitizer"
    configure asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_32BIT=OFF -DENGINE_SANITIZE=address
    cmake --build "$root/build/asan" -j"$jobs"
    runTests asan
    sanitizerGames asan
}

buildTsan() {
    section "engine64 with ThreadSanitizer"
    configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_32BIT=OFF -DENGINE_SANITIZE=thread
    cmake --build "$root/build/tsan" -j"$jobs"
    runTests tsan
    sanitizerGames tsan
}

# Full games through the protocol are refereed by chess.js, installed from the lock file.
ensureMatchRunner() {
    if [[ ! -d "$root/tools/match/node_modules/chess.js" ]]; then
        (cd "$root/tools/match" && npm ci --no-audit --no-fund </dev/null)
    fi
}

# The two programs must search alike: the same bench signature, the recorded one.
crossChecks() {
    section "bench signature of engine64 and engine32"
    python3 "$root/tools/bench.py" --check "$root/build/release64/engine64" \
        "$root/build/release32/engine32"
    section "games: engine64 against engine32"
    ensureMatchRunner
    node "$root/tools/match/match.js" --games 4 --base 4000 --inc 50 \
        --a "$root/build/release64/engine64" --b "$root/build/release32/engine32"
}

# A few games of each sanitized program against itself; any report fails.
sanitizerGames() {  # dir
    section "games: $1 engine64 against itself"
    ensureMatchRunner
    checkedRun "$1" node "$root/tools/match/match.js" --games 2 --base 20000 --inc 200 \
        --a "$root/build/$1/engine64" --b "$root/build/$1/engine64"
}

# The whole tree keeps the layout of .clang-format (Debian's clang-format); a file that differs
# fails the run and the diff shows what to change (or run tools/format.sh).
formatCheck() {
    section "source layout (clang-format)"
    local files
    mapfile -t files < <(cd "$root" && git ls-files '*.cpp' '*.h' 2>/dev/null ||
        find core board eval search uci tests -name '*.cpp' -o -name '*.h')
    local bad=0
    for f in "${files[@]}"; do
        if ! diff -u "$root/$f" <(clang-format --style=file "$root/$f") >/dev/null; then
            echo "FAIL: $f is not formatted:" >&2
            diff -u "$root/$f" <(clang-format --style=file "$root/$f") | head -20 >&2
            bad=1
        fi
    done
    [[ $bad -eq 0 ]] || exit 1
    echo "${#files[@]} files formatted"
}

start=$SECONDS
formatCheck
for b in "${builds[@]}"; do
    case "$b" in
        release64) buildRelease release64 OFF engine64 "ELF 64-bit LSB executable, x86-64" ;;
        release32) buildRelease release32 ON engine32 "ELF 32-bit LSB executable, Intel 80386" ;;
        asan) buildAsan ;;
        tsan) buildTsan ;;
    esac
done
if [[ " ${builds[*]} " == *" release64 "* && " ${builds[*]} " == *" release32 "* ]]; then
    crossChecks
fi
section "all passed: ${builds[*]} in $((SECONDS - start)) s"
