#!/usr/bin/env bash
# Applies .clang-format (Debian's clang-format) to every C++ source of the tree; the test command
# checks that nothing is left to change.
set -euo pipefail
if [[ $# -gt 0 ]]; then
    echo "format.sh: takes no arguments, it formats the whole tree (got '$1')" >&2
    exit 2
fi
if ! command -v clang-format >/dev/null 2>&1; then
    echo "format.sh: no clang-format (bash tools/setup.sh test installs it)" >&2
    exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
git ls-files '*.cpp' '*.h' | xargs clang-format -i --style=file
