#!/usr/bin/env bash
# Builds everything and runs every test: the C++ unit tests and fuzz corpus replays under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the Release module under pytest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh
bash scripts/lint.sh

jobs=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_WERROR=ON \
      -DQM_BUILD_TESTS=ON -DQM_BUILD_MODULE=OFF >/dev/null
cmake --build build/asan -j "$jobs"

# The module under test is optimised lightly: its compiles are a third of the run, and -O1
# costs a quarter less than the release -O3 while the tests exercise the same code.
python3 -m pip install -q --disable-pip-version-check --no-build-isolation \
        -Ccmake.define.QM_WERROR=ON "-Ccmake.define.CMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" .

status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
# Run from the tests folder so that the installed package, not the source tree, is imported.
(cd tests/python && python3 -m pytest -q -p no:cacheprovider .) || status=1
exit $status
