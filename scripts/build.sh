#!/usr/bin/env bash
# Configures and builds everything (Release) into build/ (or $ORVALIS_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${ORVALIS_BUILD_DIR:-build}"
jobs="${ORVALIS_JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" -j "$jobs"
