#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the three deliverables (VST3, LV2,
# standalone) and the offline renderer, installs both plug-ins for the current
# user and renders the demo through all seven tube presets with the offline
# renderer, ending with the measured THD table. The tests and benchmarks are
# built by scripts/test.sh, not here, so only the build group of packages is
# installed and neither is configured.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
build_dir="${ORVALIS_BUILD_DIR:-build}"
jobs="${ORVALIS_JOBS:-$(nproc)}"
# Configured as scripts/build.sh configures but for the tests and benchmarks,
# so either reuses the other's build of the deliverables.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" -j "$jobs" --target Orvalis_VST3 Orvalis_LV2 Orvalis_Standalone orvalis-render
artefacts="$build_dir/packaging/Orvalis_artefacts/Release"

mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Orvalis.vst3" "$HOME/.lv2/Orvalis.lv2"
cp -r "$artefacts/VST3/Orvalis.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Orvalis.lv2" "$HOME/.lv2/"
echo
echo "Installed the VST3 plug-in: $HOME/.vst3/Orvalis.vst3"
echo "Installed the LV2 plug-in:  $HOME/.lv2/Orvalis.lv2"
echo "Standalone application:     $(realpath "$artefacts/Standalone/Orvalis")"
echo "Start it with:              $artefacts/Standalone/Orvalis"

echo
echo "Rendering the demo through the seven tube presets into out/ ..."
"$build_dir/tools/render/orvalis-render" --demo out
