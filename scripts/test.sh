#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs every test. Tests
# that open windows start a virtual X display of their own, so none is needed
# here and the run works the same on a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
# The test command runs the package's tests too, so it needs every group.
bash scripts/setup.sh build test package
bash scripts/build.sh
build_dir="${ORVALIS_BUILD_DIR:-build}"
jobs="${ORVALIS_JOBS:-$(nproc)}"
cd "$build_dir"
ctest --output-on-failure -j "$jobs"
