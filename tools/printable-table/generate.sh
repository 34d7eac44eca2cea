#!/usr/bin/env bash
# Regenerates runner/base/printable.cpp from the installed utf8proc (Debian's libutf8proc-dev).
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(mktemp)
trap 'rm -f "$program"' EXIT
g++ -std=c++20 -O2 tools/printable-table/generate.cpp -lutf8proc -o "$program"
"$program" >runner/base/printable.cpp
clang-format -i runner/base/printable.cpp
