#!/usr/bin/env bash
# Builds and runs the benchmarks (Release). Arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_BUILD_MODULE=OFF >/dev/null
cmake --build build/bench -j "$(nproc)"
build/bench/bench/qm_bench "$@"
