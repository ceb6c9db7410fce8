#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) from its seed
# corpus in tests/fuzz/corpus/<name>/ (new finds go to build-fuzz/corpus/<name>/, outside the
# repository). A crash stops the run; keep its input as a regression case.
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRU99_FUZZ=ON \
  -DRU99_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  seeds=tests/fuzz/corpus/$name
  work=build-fuzz/corpus/$name
  mkdir -p "$work" "$seeds"
  echo "fuzz: $t for ${seconds}s"
  (cd build-fuzz && ./tests/fuzz/"$t" -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$t-" "../$work" "../$seeds" 2>&1 | tail -n 12)
done
