#!/bin/bash
# The half of the clean-root test that runs inside the root (as chroot), in
# steps the driver calls in turn:
#   in_root.sh install DEB URI VERSION VST3_LISTER
#                                        install the package and use what it installed
#   in_root.sh remove                    remove it and look for anything left behind
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/root
state=/tmp/orvalis-test
mkdir -p "$state"

fail() {
    echo "FAILED: $*"
    exit 1
}

installed_packages() {
    dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort
}

case "$1" in
install)
    deb="$2" uri="$3" version="$4" lister="$5"
    installed_packages >"$state/before"
    apt-get install -y -qq --no-install-recommends "$deb" >"$state/apt.log" 2>&1 || {
        cat "$state/apt.log"
        fail "apt-get install $deb"
    }
    installed_packages >"$state/after"
    comm -13 "$state/before" "$state/after" >"$state/brought"
    echo "-- apt-get install brought in $(wc -l <"$state/brought") packages: $(tr '\n' ' ' <"$state/brought")"

    # Exactly what it needs: the package, the packages its Depends close over,
    # and nothing it only recommends or suggests.
    apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances orvalis | grep -v '^ ' | grep -v '^<' | sort -u >"$state/closure"
    extra=$(comm -23 "$state/brought" "$state/closure")
    [ -z "$extra" ] || fail "installed beyond the dependencies: $extra"
    for field in Recommends Suggests; do
        for name in $(dpkg-query -W -f "\${$field}" orvalis | tr ',' '\n' | awk '{ print $1 }'); do
            ! grep -qx "$name" "$state/brought" || fail "$name ($field) was installed"
        done
    done
    dpkg-query -L orvalis >"$state/files"

    # Every library the binaries link resolves from the installed packages, and
    # the ones the framework opens at run time for a window are there.
    while read -r file; do
        [ -f "$file" ] && [ "$(head -c 4 "$file" | tr -d '\0')" = $'\x7fELF' ] || continue
        if ldd "$file" | grep 'not found' >/dev/null; then
            ldd "$file"
            fail "$file links a library no installed package has"
        fi
    done <"$state/files"
    for library in libX11.so.6 libXext.so.6; do
        ldconfig -p | grep -F "$library" >/dev/null || fail "$library, which a window opens, is not installed"
    done
    echo "-- every library of the installed binaries resolves"

    echo "-- orvalis-render"
    orvalis-render --help >"$state/help"
    if grep -q -- '--version' "$state/help"; then
        orvalis-render --version | tee "$state/version"
        grep -qF "$version" "$state/version" || fail "orvalis-render --version does not say $version"
    else
        echo "(this orvalis-render has no --version yet; its --help ran instead)"
    fi
    mkdir -p "$state/demo"
    orvalis-render --demo "$state/demo" --jobs 2 --quiet >"$state/demo.log" || {
        cat "$state/demo.log"
        fail "orvalis-render --demo"
    }
    orvalis-render --preset KT88 --set drive=0.6 "$state/demo/demo-dry.wav" "$state/render.wav"
    [ -s "$state/render.wav" ] || fail "orvalis-render wrote no output"
    echo "rendered the demo through every preset and demo-dry.wav through KT88"

    echo "-- VST3 scan of /usr/lib/vst3"
    "$lister" /usr/lib/vst3 | tee "$state/vst3"
    grep -qxF '  vendor "Kestrane Audio"' "$state/vst3" || fail "the scan does not find the vendor"
    grep -qxF '  class "Orvalis" category "Audio Module Class"' "$state/vst3" || fail "the scan does not find the plug-in"

    # lilv's tools, as a plain LV2 host finds plug-ins.
    apt-get install -y -qq --no-install-recommends lilv-utils man-db >"$state/apt-tools.log" 2>&1 || {
        cat "$state/apt-tools.log"
        fail "apt-get install lilv-utils man-db"
    }
    echo "-- lv2ls"
    lv2ls | tee "$state/lv2ls"
    grep -qxF "$uri" "$state/lv2ls" || fail "lv2ls does not list $uri"
    lv2info "$uri" >"$state/lv2info"
    grep -m 3 -E '^\s*(Name|Bundle|Binary):' "$state/lv2info"
    grep -q 'Bundle:.*file:///usr/lib/lv2/Orvalis.lv2/' "$state/lv2info" || fail "the LV2 bundle is not found in /usr/lib/lv2"
    lv2apply -i "$state/demo/demo-dry.wav" -o "$state/lv2.wav" -c drive 60 "$uri" >/dev/null
    [ -s "$state/lv2.wav" ] || fail "lv2apply wrote no output"
    echo "lv2apply rendered demo-dry.wav through the installed bundle"

    echo "-- man orvalis-render"
    MANWIDTH=80 MANPAGER=cat man orvalis-render >"$state/man" 2>&1
    head -12 "$state/man"
    grep -q '^ORVALIS-RENDER(1)' "$state/man" || fail "man orvalis-render shows no page"
    grep -q -- '--preset' "$state/man" || fail "the page has no options"
    MANWIDTH=80 MANPAGER=cat man orvalis >"$state/man-standalone" 2>&1
    grep -q '^ORVALIS(1)' "$state/man-standalone" || fail "man orvalis shows no page"
    echo "(man orvalis renders too)"
    ;;
remove)
    apt-get remove -y -qq orvalis >"$state/apt-remove.log" 2>&1 || {
        cat "$state/apt-remove.log"
        fail "apt-get remove orvalis"
    }
    status=$(dpkg-query -W -f '${db:Status-Status}' orvalis 2>/dev/null || echo not-installed)
    [ "$status" = not-installed ] || fail "orvalis is '$status' after apt-get remove"
    left=()
    while read -r path; do
        # Folders other packages share (usr/bin, share/man/man1 ...) stay.
        if [ -e "$path" ] && ! { [ -d "$path" ] && [ -n "$(ls -A "$path")" ]; }; then
            left+=("$path")
        fi
    done <"$state/files"
    for folder in /usr/lib/vst3/Orvalis.vst3 /usr/lib/lv2/Orvalis.lv2 /usr/share/doc/orvalis; do
        [ ! -e "$folder" ] || left+=("$folder")
    done
    [ ${#left[@]} -eq 0 ] || fail "left behind after apt-get remove: ${left[*]}"
    echo "-- apt-get remove left none of the package's $(wc -l <"$state/files") paths behind"
    ;;
*)
    fail "unknown step $1"
    ;;
esac
