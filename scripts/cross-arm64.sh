#!/usr/bin/env bash
# Cross-builds Orvalis for 64-bit ARM with Debian's cross toolchain and the
# arm64 development packages (scripts/setup.sh build package arm64, which this
# runs first) into build-arm64/ (or the folder given), and runs its tests on
# this machine under qemu-user:
#   scripts/cross-arm64.sh [--step build|test] [--all] [build-folder]
# build: the VST3, the LV2 bundle, the standalone, orvalis-render, their
#   manual pages and the arm64 package (packages/orvalis_<version>_arm64.deb,
#   checked as the x86-64 one is), with `file` on every binary.
# test: the engine's, the processor's and orvalis-render's tests, emulated.
# Without --step both run. ORVALIS_JOBS sets the parallel jobs.
#
# Without --all the emulated run leaves out what is slow there and shows
# nothing the rest does not, since the same code computes the same bits on
# both processors (the engine's output fingerprints and the arm64 lv2apply
# comparison of the test command prove it):
# - engine: the AVX2 instances (x86-64 only, they would only skip), the
#   measurements of each preset's distortion and intermodulation, the
#   allocation count and the presets against the scalar form at 44.1 and
#   96 kHz (48 kHz stays);
# - processor: the real-time watch of the audio thread (allocation and system
#   calls; one case needs a window), the click-free transitions at the higher
#   test tone and those between two presets (every switch and value change at
#   the lower tone stays), the latency alignment at 44.1 and 96 kHz, and the
#   sound of the saved states of each preset (the default and hand-written
#   ones stay);
# - orvalis-render: the demo, the batch and job-count runs, the progress bars
#   and the failing inputs of a batch (threads, terminals and error paths of
#   code the x86-64 run tests in full).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
steps=(build test)
subset=(-E 'avx2_|PresetDistortion|Intermodulation|RealTimeSafety|PresetsAgainstScalarReference.*_(44100|96000)( |$)|Transitions\.AreClickFreeWhileAudioPlays/(.*_110Hz|preset_[0-9]_to_)|LatencyAlignment.*/(44100|96000)Hz|SavedStates\.SoundLikeTheirParametersSetDirectly/preset_|^Demo\.|ParallelCommands|BatchTest|ProgressOutput|BatchProgress|FailingInput')
while [ $# -gt 0 ]; do
    case "$1" in
        --step) steps=("$2"); shift 2 ;;
        --all) subset=(); shift ;;
        *) break ;;
    esac
done
build_dir="$(realpath -m "${1:-$source_dir/build-arm64}")"
jobs="${ORVALIS_JOBS:-$(nproc)}"

run_build() {
    bash "$source_dir/scripts/setup.sh" build package arm64
    # The framework's CMake package (juceaide, its warning flags) is the build
    # machine's own; the cross search only looks among the target's files.
    local juce_config
    juce_config="$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$')"
    local options=(
        --toolchain "$source_dir/cmake/toolchains/aarch64-linux-gnu.cmake"
        -DCMAKE_BUILD_TYPE=Release
        -DORVALIS_BUILD_TESTS=ON
        -DORVALIS_BUILD_BENCHMARKS=OFF
        -DORVALIS_MANUAL_PAGES=ON
        "-DJUCE_DIR=$(dirname "$juce_config")"
    )
    if [ -n "${ORVALIS_WARNINGS_AS_ERRORS:-}" ]; then
        options+=("-DORVALIS_WARNINGS_AS_ERRORS=$ORVALIS_WARNINGS_AS_ERRORS")
    fi
    # The cache is made afresh each time, so a tree an earlier version of
    # this script configured never keeps the build machine's library paths.
    cmake --fresh -S "$source_dir" -B "$build_dir" "${options[@]}"
    cmake --build "$build_dir" -j "$jobs" --target Orvalis_VST3 Orvalis_LV2 Orvalis_Standalone orvalis-render \
        orvalis_manual_pages orvalis_changelog orvalis_engine_tests orvalis_processor_tests orvalis_render_tests
    bash "$source_dir/packaging/debian/make-package.sh" "$build_dir"
    local artefacts="$build_dir/packaging/Orvalis_artefacts/Release"
    file "$artefacts"/VST3/Orvalis.vst3/Contents/*/Orvalis.so "$artefacts"/LV2/Orvalis.lv2/*.so \
        "$artefacts/Standalone/Orvalis" "$build_dir/tools/render/orvalis-render" "$build_dir"/packages/*.deb
}

# On an X display of its own, for the one processor test that opens a window
# (run with --all).
run_tests() {
    cd "$build_dir"
    "$source_dir/tests/helpers/run-on-own-display.sh" ctest --output-on-failure -j "$jobs" "${subset[@]}"
}

for step in "${steps[@]}"; do
    case "$step" in
        build) run_build ;;
        test) run_tests ;;
        *) echo "cross-arm64: unknown step '$step' (build or test)" >&2; exit 2 ;;
    esac
done
