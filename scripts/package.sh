#!/usr/bin/env bash
# Builds the Debian package of the deliverables and a .tar.gz of the same tree:
#   build/packages/orvalis_<version>_<arch>.deb
#   build/packages/orvalis_<version>_<arch>.tar.gz
# then checks them: lintian on the package, desktop-file-validate on the
# desktop entry and appstreamcli on the AppStream data it installs. Installs
# the build and packaging tools first (scripts/setup.sh build package).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build package
build_dir="${ORVALIS_BUILD_DIR:-build}"
jobs="${ORVALIS_JOBS:-$(nproc)}"
# Configured as the main job configures (no tests or benchmarks, so their
# packages are not needed), with the manual pages required.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCHMARKS=OFF \
    -DORVALIS_MANUAL_PAGES=ON
cmake --build "$build_dir" -j "$jobs" --target Orvalis_VST3 Orvalis_LV2 Orvalis_Standalone orvalis-render \
    orvalis_manual_pages orvalis_changelog
bash packaging/debian/make-package.sh "$build_dir"
