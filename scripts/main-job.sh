#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds both deliverables and installs the VST3
# plug-in for the current user.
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
