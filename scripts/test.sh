#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs every test. The GUI
# tests and the standalone application run on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir="${ORVALIS_BUILD_DIR:-build}"
jobs="${ORVALIS_JOBS:-$(nproc)}"
cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j "$jobs"
