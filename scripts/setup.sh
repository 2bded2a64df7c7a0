#!/usr/bin/env bash
# Installs, only when missing, the Debian 12 packages of the groups named:
#   scripts/setup.sh build           what configuring and building the deliverables needs (the main job)
#   scripts/setup.sh build test      and what the tests and the CI checks run
#   scripts/setup.sh build package   and what making and checking the Debian package needs
# With no group it installs every group. Safe to run again: it does nothing
# when all are there.
set -euo pipefail

build_packages=(
    build-essential cmake pkg-config git
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libgl-dev
    libflac-dev libvorbis-dev libogg-dev
    lv2-dev
)

test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    liblilv-dev lilv-utils libxtst-dev sordi
    xvfb xauth x11-utils xdotool imagemagick
    ardour
    valgrind gdb
    python3 clang-format-14
    crossbuild-essential-arm64 qemu-user
)

package_packages=(
    dpkg-dev fakeroot file
    help2man man-db
    lintian desktop-file-utils appstream
    mmdebstrap
)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build test package)

packages=()
for group in "${groups[@]}"; do
    case "$group" in
        build) packages+=("${build_packages[@]}") ;;
        test) packages+=("${test_packages[@]}") ;;
        package) packages+=("${package_packages[@]}") ;;
        *) echo "setup: unknown group '$group' (build, test or package)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "setup: all packages of ${groups[*]} present"
fi
