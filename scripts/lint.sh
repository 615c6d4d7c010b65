#!/usr/bin/env bash
# House rules that the compiler cannot check.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the Python boundary and the scoped parallel helpers may catch everything or catch panics.
hits=$(grep -rnE 'catch *\( *\.\.\. *\)|catch *\( *(const *)?(qm::)?Panic' src \
         --include='*.cpp' --include='*.h' | grep -vE '^src/(boundary/|base/parallel)' || true)
if [ -n "$hits" ]; then
  echo "catch-all or panic catch outside the boundary and the parallel helpers:"
  echo "$hits"
  exit 1
fi
# Only the boundary includes Python.h.
hits=$(grep -rln '#include <Python.h>' src | grep -v '^src/boundary/' || true)
if [ -n "$hits" ]; then
  echo "Python.h included outside src/boundary: $hits"
  exit 1
fi
# Every area includes exactly the areas its qm_area() line names, each on a lower level.
python3 scripts/check_layers.py
