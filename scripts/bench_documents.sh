#!/usr/bin/env bash
# Renders the three reference documents with QuillMark and the installed peer engines, side by
# side, and prints times, peak memory and the ratios QuillMark / peer. Installs the peers
# (Debian packages) and QuillMark (Release) first. Arguments go to compare_engines.py.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
PEERS=(wkhtmltopdf chromium weasyprint)
missing=()
for pkg in "${PEERS[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
python3 -m pip install -q --disable-pip-version-check --no-build-isolation .
cd bench && exec python3 documents/compare_engines.py "$@"
