#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds both deliverables, installs the VST3
# plug-in for the current user and renders the demo through all seven tube
# presets with the offline renderer, ending with the measured THD table.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir="${ORVALIS_BUILD_DIR:-build}"
artefacts="$build_dir/packaging/Orvalis_artefacts/Release"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Orvalis.vst3"
cp -r "$artefacts/VST3/Orvalis.vst3" "$HOME/.vst3/"
echo
echo "Installed the VST3 plug-in: $HOME/.vst3/Orvalis.vst3"
echo "Standalone application:     $(realpath "$artefacts/Standalone/Orvalis")"
echo "Start it with:              $artefacts/Standalone/Orvalis"

echo
echo "Rendering the demo through the seven tube presets into out/ ..."
"$build_dir/tools/render/orvalis-render" --demo out
