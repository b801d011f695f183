#!/usr/bin/env bash
# Builds engine64 (Release) and starts it; standard input and output are the engine's own, so
# this line can serve as the engine command of a GUI as well as for typing UCI commands.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release64"
jobs="$(nproc 2>/dev/null || echo 8)"

# Build output goes to standard error so that standard output carries only the engine's lines.
{
    bash "$root/tools/setup.sh"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DENGINE_32BIT=OFF -DENGINE_SANITIZE= >/dev/null
    cmake --build "$build" -j"$jobs" --target engine64
} 1>&2
exec "$build/engine64"
