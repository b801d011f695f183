#!/usr/bin/env bash
# Applies .clang-format (Debian's clang-format) to every C++ source of the tree; the test command
# checks that nothing is left to change.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
git ls-files '*.cpp' '*.h' | xargs clang-format -i --style=file
