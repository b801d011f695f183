#!/usr/bin/env bash
# Installs on Debian 12 what the engine needs, and only what is missing:
#   setup.sh engine   the compiler and CMake, enough to build and start engine64 (tools/run.sh)
#   setup.sh test     that, plus what the test command needs (tools/test.sh): GoogleTest's
#                     sources, the 32-bit libraries, Python, `file`, clang-format, Node.js and
#                     npm (default)
# Runs as root or through sudo; needs no input (CI runs it without standard input).
set -euo pipefail

if [[ $# -gt 1 ]]; then
    echo "setup.sh: takes one level at most (engine, test), got $#" >&2
    exit 2
fi
level="${1:-test}"
case "$level" in
    engine) packages=(cmake make g++) ;;
    test) packages=(cmake make g++ g++-multilib googletest python3 file clang-format) ;;
    *)
        echo "setup.sh: unknown level '$level' (engine, test)" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [[ "$level" == test ]]; then
    # The game runner needs Node.js and npm; a machine may have them from elsewhere than
    # Debian's packages, so only missing commands are installed.
    command -v node >/dev/null 2>&1 || missing+=(nodejs)
    command -v npm >/dev/null 2>&1 || missing+=(npm)
    # The sources may be present without the package (e.g. a hand-built image).
    if [[ ! -f /usr/src/googletest/CMakeLists.txt ]] && [[ ! " ${missing[*]} " =~ " googletest " ]]; then
        missing+=(googletest)
    fi
fi

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    run=()
elif command -v sudo >/dev/null 2>&1; then
    run=(sudo)
else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -q </dev/null
"${run[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
