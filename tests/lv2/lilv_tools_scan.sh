#!/usr/bin/env bash
# Scans the built bundle with Debian's lilv tools, on a private LV2 path and
# home: lv2ls lists it once under its URI, and lv2info shows its name, maker,
# latency port, presets, window and ports.
# Usage: lilv_tools_scan.sh <folder holding Orvalis.lv2> <plug-in URI>
set -euo pipefail
lv2_path="$1"
uri="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" LV2_PATH="$(realpath "$lv2_path")"

failures=0
expect() {
    if ! grep -qE -- "$1" <<<"$info"; then
        echo "lv2info does not show: $1"
        failures=$((failures + 1))
    fi
}

listed="$(lv2ls)"
if [ "$(grep -cxF -- "$uri" <<<"$listed")" -ne 1 ]; then
    echo "lv2ls does not list $uri exactly once:"
    echo "$listed"
    exit 1
fi

info="$(lv2info "$uri")"
echo "$info"
expect "^	Name: +Orvalis$"
expect "^	Class: +Plugin$"
expect "^	Author: +Kestrane Audio$"
expect "^	Has latency: +yes, reported by port 6$"
expect "^	Binary: +file://.*/Orvalis\.lv2/libOrvalis\.so$"
expect "^			Class: +http://lv2plug.in/ns/extensions/ui#X11UI$"
expect "^	Extension Data: +http://lv2plug.in/ns/ext/state#interface$"
for preset in "300B - Single-Ended Triode" "EL34 - Single-Ended Pentode" "KT88 - Push-Pull Tetrode" \
    "12AX7 - Dual-Triode Preamp" "2A3 - Direct-Heated Triode" "6L6GC - Push-Pull Beam Tetrode" \
    "6SN7GT - Dual-Triode Line Stage"; do
    expect "^	 +$preset$"
done
port=0
for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled; do
    if ! grep -A6 -E "^	Port $port:$" <<<"$info" | grep -qE "^		Symbol: +$symbol$"; then
        echo "lv2info does not show port $port as $symbol"
        failures=$((failures + 1))
    fi
    port=$((port + 1))
done
expect "^	Port 8:$"
if grep -qE "^	Port 9:$" <<<"$info"; then
    echo "lv2info shows more than nine ports"
    failures=$((failures + 1))
fi
if grep -qE "^	Author (Email|Homepage):" <<<"$info"; then
    echo "lv2info shows an author e-mail or homepage the product does not have"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
