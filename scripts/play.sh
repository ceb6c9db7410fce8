#!/usr/bin/env bash
# Installs what is missing, builds what playing needs (the program, the data forge and the
# data; the tests and benchmarks are built by scripts/test.sh) and plays the show. Options go to
# ru99 (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ru99 data
exec ./build/ru99 "$@"
