#!/usr/bin/env bash
# Builds and runs every benchmark (Release). Arguments go to each Google Benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_BUILD_MODULE=OFF >/dev/null
cmake --build build/bench -j "$(nproc)"
for program in build/bench/bench/qm_bench_*; do
  [ -x "$program" ] && "$program" "$@"
done
