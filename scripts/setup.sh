#!/usr/bin/env bash
# Installs, only when missing, the Debian 12 packages of the groups named:
#   scripts/setup.sh build           what configuring and building the deliverables needs (the main job)
#   scripts/setup.sh build test      and what the tests and the CI checks run
#   scripts/setup.sh build package   and what making and checking the Debian package needs
#   scripts/setup.sh build arm64     and the cross-build for 64-bit ARM: the cross toolchain,
#                                    qemu-user, the arm64 development packages (multiarch) and
#                                    an arm64 lv2apply (part of the test group too)
# With no group it installs every group. Safe to run again: it does nothing
# when all are there.
set -euo pipefail

build_packages=(
    build-essential cmake pkg-config git patch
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
)

# The arm64 libraries and headers sit beside the machine's own; the build's
# host tools (juceaide, pkg-config, help2man) stay the machine's.
arm64_packages=(
    crossbuild-essential-arm64 qemu-user pkgconf:arm64
    libasound2-dev:arm64 libfreetype-dev:arm64 libfontconfig1-dev:arm64 libx11-dev:arm64
    libxrandr-dev:arm64 libxinerama-dev:arm64 libxcursor-dev:arm64 libxcomposite-dev:arm64
    libxext-dev:arm64 libgl-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64
    libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64 lv2-dev:arm64
    libstdc++6:arm64 liblilv-0-0:arm64 libsndfile1:arm64
)
# lilv-utils is not multiarch: its arm64 lv2apply is unpacked here, beside the
# machine's own, and runs under qemu-user on the libraries above.
arm64_lilv_utils=/opt/orvalis-arm64/lilv-utils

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
        test) packages+=("${test_packages[@]}" "${arm64_packages[@]}") ;;
        arm64) packages+=("${arm64_packages[@]}") ;;
        package) packages+=("${package_packages[@]}") ;;
        *) echo "setup: unknown group '$group' (build, test, package or arm64)" >&2; exit 2 ;;
    esac
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
wants_arm64=false
[[ " ${packages[*]} " == *:arm64* ]] && wants_arm64=true
updated=false
if $wants_arm64 && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "setup: adding the arm64 architecture"
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
    "${sudo_cmd[@]}" apt-get update -qq
    updated=true
fi

# A name without an architecture means the machine's own instance (or an
# architecture-independent package): with the arm64 one beside it, a plain
# `dpkg -s` finds the name ambiguous, or finds the arm64 instance alone.
native="$(dpkg --print-architecture)"
installed() {
    case "$1" in
        *:*) dpkg -s "$1" >/dev/null 2>&1 ;;
        *) dpkg-query -W -f '${db:Status-Abbrev}${Architecture}\n' "$1" 2>/dev/null | grep -qE "^ii +($native|all)$" ;;
    esac
}

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $updated || "${sudo_cmd[@]}" apt-get update -qq
    updated=true
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "setup: all packages of ${groups[*]} present"
fi

# The arm64 lv2apply, of the same version as the libraries it runs on.
if $wants_arm64; then
    version="$(dpkg-query -W -f '${Version}' liblilv-0-0:arm64)"
    stamp="$arm64_lilv_utils/version"
    if [ "$(cat "$stamp" 2>/dev/null)" != "$version" ]; then
        echo "setup: unpacking lilv-utils:arm64 $version into $arm64_lilv_utils"
        $updated || "${sudo_cmd[@]}" apt-get update -qq
        download="$(mktemp -d)"
        (cd "$download" && apt-get download -qq -o APT::Sandbox::User=root "lilv-utils:arm64=$version")
        "${sudo_cmd[@]}" rm -rf "$arm64_lilv_utils"
        "${sudo_cmd[@]}" mkdir -p "$arm64_lilv_utils"
        "${sudo_cmd[@]}" dpkg-deb -x "$download"/lilv-utils_*_arm64.deb "$arm64_lilv_utils"
        echo "$version" | "${sudo_cmd[@]}" tee "$stamp" >/dev/null
        rm -rf "$download"
    fi
fi
