#!/usr/bin/env bash
# Installs QuillMark and renders the example report to examples/out/report.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
python3 -m pip install -q --disable-pip-version-check --no-build-isolation .
python3 examples/render_examples.py examples/out report
