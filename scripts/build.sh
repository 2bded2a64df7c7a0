#!/usr/bin/env bash
# Configures and builds everything (Release) into build/ (or $ORVALIS_BUILD_DIR).
# ORVALIS_WARNINGS_AS_ERRORS=ON (as CI sets it) makes warnings in the product's
# own code errors.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${ORVALIS_BUILD_DIR:-build}"
jobs="${ORVALIS_JOBS:-$(nproc)}"
options=(-DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=ON -DORVALIS_BUILD_BENCHMARKS=ON)
if [ -n "${ORVALIS_WARNINGS_AS_ERRORS:-}" ]; then
    options+=("-DORVALIS_WARNINGS_AS_ERRORS=$ORVALIS_WARNINGS_AS_ERRORS")
fi
cmake -S . -B "$build_dir" "${options[@]}" "$@"
cmake --build "$build_dir" -j "$jobs"
