#!/usr/bin/env bash
# Builds engine64 (Release) and starts it; standard input and output are the engine's own, so
# this line can serve as the engine command of a GUI as well as for typing UCI commands.
# Only the compiler and CMake are needed: the tests are left out of this build, in a directory
# of its own so that the test command's build/release64 (tests on) is never configured without
# them.
set -euo pipefail
if [[ $# -gt 0 ]]; then
    # The engine itself takes no arguments either; anything here is a mistake, not an option.
    echo "run.sh: takes no arguments (got '$1')" >&2
    exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/engine"
jobs="$(nproc 2>/dev/null || echo 8)"

# Build output goes to standard error so that standard output carries only the engine's lines.
{
    bash "$root/tools/setup.sh" engine </dev/null
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DENGINE_32BIT=OFF -DENGINE_SANITIZE= \
        -DENGINE_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$jobs" --target engine64
} 1>&2
exec "$build/engine64"
