#!/usr/bin/env bash
# Builds the wheel that users install into dist/: pip compiles the module, then auditwheel copies
# the shared libraries it links that a base system lacks (FriBidi, HarfBuzz's subsetter and what
# they need) into the wheel and gives it the platform tag that `auditwheel show` reports.
# Arguments go to `pip wheel`, e.g. -Ccmake.define.CMAKE_CXX_FLAGS_RELEASE=-O2.
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf build/wheel-unrepaired dist
python3 -m pip wheel -q --no-deps --no-build-isolation --disable-pip-version-check \
        -w build/wheel-unrepaired "$@" .
unrepaired=(build/wheel-unrepaired/quillmark-*.whl)
# Before the repair the libraries it links leave the wheel "consistent with" linux_x86_64 only;
# the symbol versions it needs "constrain the platform tag to" the one it gets (wrapped lines).
report=$(auditwheel show "${unrepaired[0]}" | tr '\n' ' ')
platform=$(sed -n 's/.*constrains the platform tag to *"\([^"]*\)".*/\1/p' <<<"$report")
[ -n "$platform" ] || platform=$(sed -n 's/.*following platform tag: *"\([^"]*\)".*/\1/p' <<<"$report")
if [ -z "$platform" ] || [ "$platform" = "linux_$(uname -m)" ]; then
  echo "$report" >&2
  echo "auditwheel show reported no manylinux platform tag" >&2
  exit 1
fi
auditwheel repair --plat "$platform" -w dist "${unrepaired[0]}" >&2
repaired=(dist/quillmark-*"$platform"*.whl)
[ -f "${repaired[0]}" ] || { echo "no repaired wheel tagged $platform in dist/" >&2; exit 1; }
echo "${repaired[0]}"
