#!/usr/bin/env bash
# Installs the built package into a clean Debian 12 root, made by mmdebstrap
# from this machine's own apt sources in a temporary folder, uses what it
# installed there, removes it and looks for anything left behind:
#   clean_root_install.sh PACKAGES_DIR LV2_URI VERSION
# Skips (exit 77) only where no root can be made at all: neither root nor user
# namespaces.
set -euo pipefail
packages="$1" uri="$2" version="$3"
here="$(cd "$(dirname "$0")" && pwd)"
started=$SECONDS

mapfile -t debs < <(ls "$packages"/*.deb 2>/dev/null)
if [ ${#debs[@]} -ne 1 ]; then
    echo "FAILED: expected one package in $packages, found ${#debs[@]}"
    exit 1
fi
deb="${debs[0]}"

if [ "$(id -u)" -eq 0 ]; then
    mode=root
elif unshare --user --map-root-user true 2>/dev/null; then
    mode=unshare
else
    echo "SKIPPED: no root can be made here (not root, and user namespaces are not available)"
    exit 77
fi
for tool in mmdebstrap /usr/lib/ardour7/ardour-vst3-scanner; do
    command -v "$tool" >/dev/null || {
        echo "FAILED: $tool is missing (scripts/setup.sh installs it)"
        exit 1
    }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/orvalis-clean-root.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The machine's own apt sources and its download settings (a proxy, a
# snapshot's validity), so the root reaches nothing the machine does not.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -qE '^[[:space:]]*(deb |Types:)' "$file" && sources+=("$file")
done
apt-config dump Acquire >"$work/acquire.conf"

name="$(basename "$deb")"
# The VST3 half runs on this machine: Ardour's scanner lists every bundle it
# finds in the root's /usr/lib/vst3, as Ardour's plug-in scan does. The hooks
# are expanded by the shell mmdebstrap runs them in, with the root as $1.
# shellcheck disable=SC2016
scan_vst3='
    found=0
    for bundle in "$1"/usr/lib/vst3/*.vst3; do
        [ -d "$bundle" ] || continue
        found=1
        echo "-- Ardour VST3 scan: /usr/lib/vst3/${bundle##*/}"
        LD_LIBRARY_PATH=/usr/lib/ardour7 HOME="$1/tmp" XDG_CACHE_HOME="$1/tmp/.cache" \
            /usr/lib/ardour7/ardour-vst3-scanner -v "$bundle" >"$1/tmp/vst3-scan" 2>&1 || true
        grep -F "<VST3Info" "$1/tmp/vst3-scan" || true
        grep -qF "name=\"Orvalis\"" "$1/tmp/vst3-scan" && grep -qF "vendor=\"Kestrane Audio\"" "$1/tmp/vst3-scan" || {
            cat "$1/tmp/vst3-scan"; echo "FAILED: the scan does not list Orvalis"; exit 1; }
    done
    [ "$found" -eq 1 ] || { echo "FAILED: no VST3 bundle in /usr/lib/vst3"; exit 1; }'

echo "-- making a clean Debian 12 root (mmdebstrap --variant=apt, mode $mode) from ${sources[*]}"
status=0
# shellcheck disable=SC2016
mmdebstrap --variant=apt --mode="$mode" --quiet --aptopt="$work/acquire.conf" \
    --customize-hook="copy-in '$deb' '$here/in_root.sh' /tmp" \
    --customize-hook="chroot \"\$1\" bash /tmp/in_root.sh install '/tmp/$name' '$uri' '$version'" \
    --customize-hook="$scan_vst3" \
    --customize-hook='chroot "$1" bash /tmp/in_root.sh remove' \
    bookworm "$work/root" "${sources[@]}" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAILED: the clean-root install test (exit status $status)"
    exit 1
fi
echo "clean-root install, use and removal passed in $((SECONDS - started)) s"
