#!/usr/bin/env bash
# Cross-builds the engine and its tests for 64-bit ARM with Debian's cross
# toolchain into build-arm64/ (or the folder given), then runs the tests there
# under qemu-user. scripts/setup.sh test installs the toolchain and the
# emulator. ORVALIS_JOBS sets the parallel jobs of the build and the run.
#   scripts/cross-arm64.sh [--all] [build-folder]
# Without --all, the emulated run leaves out what is slow there and shows
# nothing the rest does not: the AVX2 instances (x86-64 only, they would only
# skip), the measurements of each preset's distortion and intermodulation and
# the allocation count (the same arithmetic as the tests kept, whose exact
# output bits the fingerprint test compares with the x86-64 record), and the
# presets against the scalar form at 44.1 and 96 kHz (48 kHz stays).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
subset=(-E 'avx2_|PresetDistortion|Intermodulation|RealTimeSafety|PresetsAgainstScalarReference.*_(44100|96000)( |$)')
if [ "${1:-}" = "--all" ]; then
    subset=()
    shift
fi
build_dir="${1:-$source_dir/build-arm64}"
jobs="${ORVALIS_JOBS:-$(nproc)}"

# The framework's CMake package (for its warning flags) is the build
# machine's own; the cross search only looks inside the arm64 root.
juce_config="$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$')"

options=(
    --toolchain "$source_dir/cmake/toolchains/aarch64-linux-gnu.cmake"
    -DCMAKE_BUILD_TYPE=Release
    -DORVALIS_ENGINE_ONLY=ON
    -DORVALIS_BUILD_TESTS=ON
    -DORVALIS_BUILD_BENCHMARKS=OFF
    "-DJUCE_DIR=$(dirname "$juce_config")"
)
if [ -n "${ORVALIS_WARNINGS_AS_ERRORS:-}" ]; then
    options+=("-DORVALIS_WARNINGS_AS_ERRORS=$ORVALIS_WARNINGS_AS_ERRORS")
fi
cmake -S "$source_dir" -B "$build_dir" "${options[@]}"
cmake --build "$build_dir" -j "$jobs"
cd "$build_dir"
ctest --output-on-failure -j "$jobs" "${subset[@]}"
