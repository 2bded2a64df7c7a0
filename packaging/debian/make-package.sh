#!/usr/bin/env bash
# Makes the package and the .tar.gz with CPack from a build folder in which the
# deliverables, manual pages and changelog are built, into BUILD/packages, and
# checks them. Used by scripts/package.sh and by the package test.
#   packaging/debian/make-package.sh BUILD
set -euo pipefail
build_dir="$(realpath "$1")"
cd "$(dirname "$0")/../.."
packages="$build_dir/packages"
rm -rf "$packages"
(cd "$build_dir" && cpack --config CPackConfig.cmake -G "DEB;TGZ" >"$build_dir/cpack.log" 2>&1) || {
    cat "$build_dir/cpack.log"
    exit 1
}
rm -rf "$packages/_CPack_Packages"
deb=$(ls "$packages"/*.deb)
echo "package: $deb"
echo "archive: $(ls "$packages"/*.tar.gz)"
dpkg-deb --field "$deb"

checks="$(mktemp -d)"
trap 'rm -rf "$checks"' EXIT

# No error and no warning; the informational tags are shown.
echo "lintian:"
status=0
lintian --display-info --fail-on error,warning "$deb" >"$checks/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$checks/lintian.log" || true
if [ "$status" -ne 0 ]; then
    echo "lintian found errors or warnings in $deb"
    exit 1
fi
mkdir "$checks/tree"
dpkg-deb -x "$deb" "$checks/tree"
desktop-file-validate "$checks"/tree/usr/share/applications/*.desktop
appstreamcli validate --no-net "$checks"/tree/usr/share/metainfo/*.metainfo.xml
echo "package checks passed"
