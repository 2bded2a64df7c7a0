#!/usr/bin/env bash
# Installs the built package into a clean Debian 12 root, made by mmdebstrap
# from this machine's own apt sources in a temporary folder, uses what it
# installed there, removes it and looks for anything left behind:
#   clean_root_install.sh PACKAGES_DIR LV2_URI VERSION VST3_LISTER
# VST3_LISTER is tests/package/vst3_list.cpp built, which scans /usr/lib/vst3
# inside the root as a host's scan does.
# Skips (exit 77) only where no root can be made at all: neither root nor user
# namespaces.
set -euo pipefail
packages="$1" uri="$2" version="$3" lister="$4"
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
command -v mmdebstrap >/dev/null || {
    echo "FAILED: mmdebstrap is missing (scripts/setup.sh package installs it)"
    exit 1
}

work="$(mktemp -d "${TMPDIR:-/tmp}/orvalis-clean-root.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The machine's own apt sources and its download settings (a proxy, a
# snapshot's validity), so the root reaches nothing the machine does not.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    if [ -f "$file" ] && grep -qE '^[[:space:]]*(deb |Types:)' "$file"; then
        sources+=("$file")
    fi
done
apt-config dump Acquire >"$work/acquire.conf"

name="$(basename "$deb")"
echo "-- making a clean Debian 12 root (mmdebstrap --variant=apt, mode $mode) from ${sources[*]}"
status=0
# The hooks are expanded by the shell mmdebstrap runs them in, with the root as $1.
# shellcheck disable=SC2016
mmdebstrap --variant=apt --mode="$mode" --quiet --aptopt="$work/acquire.conf" \
    --customize-hook="copy-in '$deb' '$here/in_root.sh' '$lister' /tmp" \
    --customize-hook="chroot \"\$1\" bash /tmp/in_root.sh install '/tmp/$name' '$uri' '$version' /tmp/$(basename "$lister")" \
    --customize-hook='chroot "$1" bash /tmp/in_root.sh remove' \
    bookworm "$work/root" "${sources[@]}" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAILED: the clean-root install test (exit status $status)"
    exit 1
fi
echo "clean-root install, use and removal passed in $((SECONDS - started)) s"
