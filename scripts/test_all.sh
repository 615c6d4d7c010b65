#!/usr/bin/env bash
# Builds everything and runs every test: the C++ unit tests and fuzz corpus replays under
# AddressSanitizer + UndefinedBehaviorSanitizer, then pytest against the wheel as it ships,
# installed into a fresh virtual environment.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh
bash scripts/lint.sh

# One job per core, but no more than one per 2.5 GiB of memory: a library batch of 64 files compiles
# in up to 2 GB. CMAKE_BUILD_PARALLEL_LEVEL sets the number instead.
memory_jobs=$(awk '/^MemTotal:/ { print int($2 / 2621440) }' /proc/meminfo)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(( $(nproc) < memory_jobs ? $(nproc) : memory_jobs ))}
jobs=$(( jobs > 0 ? jobs : 1 ))
# The sanitizer build uses clang: it compiles these -O0 sanitizer builds in little more than half
# the time g++ takes, and its sanitizers check more (function pointer types, vptr). The wheel keeps
# the default compiler, which is what users build with, so every change passes -Werror under both.
clangxx=$(command -v clang++-14 || command -v clang++)
clangc=$(command -v clang-14 || command -v clang)
# A build tree configured with another compiler starts over: CMake cannot switch it in place.
if [ -f build/asan/CMakeCache.txt ] &&
   ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$clangxx" build/asan/CMakeCache.txt; then
  rm -rf build/asan
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_WERROR=ON \
      -DQM_BUILD_TESTS=ON -DQM_BUILD_MODULE=OFF \
      "-DCMAKE_CXX_COMPILER=$clangxx" "-DCMAKE_C_COMPILER=$clangc" >/dev/null
cmake --build build/asan -j "$jobs"

# The wheel under test is optimised lightly: at -O1 its compiles cost less than at -O0 or -O2,
# and the tests run the same code as the release -O3 build. It is built in a folder of its own:
# CMake keeps these flags in its cache, and `pip install .` in the default folder would inherit them.
wheel=$(CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash scripts/build_wheel.sh -Cbuild-dir=build/wheel-test \
        -Ccmake.define.QM_WERROR=ON "-Ccmake.define.CMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG")
venv=build/test-venv
rm -rf "$venv"
python3 -m venv "$venv"
"$venv/bin/python" -m pip install -q --disable-pip-version-check "$wheel" -r tests/requirements.txt

status=0
# The C++ tests that ask python3 for an outside reader (and the reader oracle, which also checks
# QuillMark's own output) run it from the test environment.
PATH="$PWD/$venv/bin:$PATH" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
# Run from the tests folder so that the installed wheel, not the source tree, is imported.
(cd tests/python && QM_SHIPPED_WHEEL=1 "../../$venv/bin/python" -m pytest -q -p no:cacheprovider .) || status=1
exit $status
