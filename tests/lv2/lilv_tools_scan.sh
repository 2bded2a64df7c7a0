#!/usr/bin/env bash
# Runs the built bundle through Debian's lilv tools, on a private LV2 path and
# home: lv2ls lists it once under its URI; lv2info shows its name, maker,
# latency port, features, presets, window and ports; lv2bench runs it; and
# lv2apply renders a 32-bit float file with control values the way
# orvalis-render renders it with the same settings.
# The sound's module holds nothing but sound: it links no X11, GL, image, font
# or audio-file library, and lv2bench and lv2apply run it with no display on
# their main thread alone (no message or timer thread). The test runs on an X
# display of its own all the same, so that a module that reached for one
# would not find the user's.
# Usage: lilv_tools_scan.sh <folder holding Orvalis.lv2> <plug-in URI> <orvalis-render> <thread start counter>
set -euo pipefail
lv2_path="$1"
uri="$2"
render="$(realpath "$3")"
thread_counter="$(realpath "$4")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" LV2_PATH="$(realpath "$lv2_path")"
# Each tool takes a second or two; one that hangs fails the test.
limit=(timeout -k 5 60)

failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}
expect() {
    grep -qE -- "$1" <<<"$info" || fail "lv2info does not show: $1"
}

listed="$("${limit[@]}" lv2ls)"
if [ "$(grep -cxF -- "$uri" <<<"$listed")" -ne 1 ]; then
    echo "lv2ls does not list $uri exactly once:"
    echo "$listed"
    exit 1
fi

info="$("${limit[@]}" lv2info "$uri")"
echo "$info"
expect "^	Name: +Orvalis$"
expect "^	Class: +Plugin$"
expect "^	Author: +Kestrane Audio$"
expect "^	Has latency: +yes, reported by port 17$"
expect "^	Binary: +file://.*/Orvalis\.lv2/libOrvalis\.so$"
expect "^			Binary: +file://.*/Orvalis\.lv2/libOrvalisUI\.so$"
expect "^			Class: +http://lv2plug.in/ns/extensions/ui#X11UI$"
expect "^	Extension Data: +http://lv2plug.in/ns/ext/state#interface$"
for preset in "300B - Single-Ended Triode" "EL34 - Single-Ended Pentode" "KT88 - Push-Pull Tetrode" \
    "12AX7 - Dual-Triode Preamp" "2A3 - Direct-Heated Triode" "6L6GC - Push-Pull Beam Tetrode" \
    "6SN7GT - Dual-Triode Line Stage"; do
    expect "^	 +$preset$"
done

# Beside the specifications' own bundles, as hosts see it, its class has a name.
grep -qE "^	Class: +Distortion Plugin$" <<<"$(LV2_PATH="$LV2_PATH:/usr/lib/lv2" lv2info "$uri")" ||
    fail "lv2info beside the specifications shows no class Distortion Plugin"

# A host that offers nothing may load it; what it may offer is listed.
grep -qE "^	Required Features:" <<<"$info" && fail "lv2info shows required features"
optional="$(awk '/^\tOptional Features:/ { sub(/^\tOptional Features: +/, ""); print; more = 1; next }
                 more && /^\t      +/ { sub(/^\t +/, ""); print; next } { more = 0 }' <<<"$info" | sort)"
expected_optional="$(printf '%s\n' http://lv2plug.in/ns/ext/buf-size#boundedBlockLength \
    http://lv2plug.in/ns/ext/options#options http://lv2plug.in/ns/ext/urid#map \
    http://lv2plug.in/ns/lv2core#hardRTCapable | sort)"
[ "$optional" = "$expected_optional" ] || fail "lv2info shows other optional features: $optional"

# The ports in the order of the layout: audio, the parameters, then the
# latency, enabled and free-wheeling controls, then the window's atom ports.
# Hosts store values by symbol.
symbols=(audio_in_1 audio_in_2 audio_out_1 audio_out_2 drive h2 h3 h4 h5 mix outputGain warmth tubeEq autoGain
    oversample4x power antiImd latency enabled freeWheeling notify choice)
shown="$(awk '/^\tPort [0-9]+:$/ { port = $2 } /^\t\tSymbol:/ { print port $2 }' <<<"$info")"
expected_shown="$(for i in "${!symbols[@]}"; do echo "$i:${symbols[$i]}"; done)"
[ "$shown" = "$expected_shown" ] || fail "lv2info shows other ports: $(tr '\n' ' ' <<<"$shown")"
if grep -qE "^	Author (Email|Homepage):" <<<"$info"; then
    fail "lv2info shows an author e-mail or homepage the product does not have"
fi

# The DSP module's own libraries: none of a window's or of audio files.
dsp_binary="$LV2_PATH/Orvalis.lv2/libOrvalis.so"
libraries="$(ldd "$dsp_binary")"
echo "ldd libOrvalis.so:"
echo "$libraries"
forbidden="$(grep -E 'lib(X[A-Za-z0-9]*|xcb[a-z0-9-]*|GL[A-Za-z]*|EGL|OpenGL|png[0-9]*|jpeg|freetype|fontconfig|FLAC|vorbis[a-z]*|ogg|asound|jack|curl)\.so' \
    <<<"$libraries" || true)"
[ -z "$forbidden" ] || fail "the DSP module links libraries that are no part of sound: $forbidden"

# A host with no display runs it on its own thread alone: the preloaded
# counter tells how many threads the whole process started.
without_display() {
    local report="$home/threads-$1"
    shift
    rm -f "$report"
    env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD="$thread_counter" ORVALIS_THREAD_REPORT="$report" "$@"
}
started_threads() {
    if [ -s "$home/threads-$1" ]; then
        awk '{ sum += $1 } END { print sum }' "$home/threads-$1"
    else
        echo "no report"
    fi
}

# lv2bench runs it on its own idea of a host and prints the seconds it took.
bench="$(without_display lv2bench "${limit[@]}" lv2bench -n 48000 "$uri" 2>&1)" || fail "lv2bench failed: $bench"
echo "lv2bench: $bench"
grep -qE "^[0-9]+\.[0-9]+ +$uri$" <<<"$bench" || fail "lv2bench prints no time for $uri: $bench"
threads="$(started_threads lv2bench)"
echo "lv2bench started $threads threads besides its main thread"
[ "$threads" = 0 ] || fail "lv2bench ran it with $threads threads besides its main thread"

# lv2apply sets ports in port units (drive 80 is the plain 0.8 orvalis-render
# takes) and keeps the input's format. orvalis-render removes the latency it
# names; lv2apply keeps it in the file.
helpers="$(cd "$(dirname "$0")/../helpers" && pwd)"
cd "$home"
python3 - "$helpers" in.wav <<'EOF'
import math, sys
# Nothing is written into the source folder.
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])
import float_wav
rate = 48000
float_wav.write(sys.argv[2], rate, ((0.6 * math.sin(2 * math.pi * 220 * i / rate),
                                     0.4 * math.sin(2 * math.pi * 1375 * i / rate)
                                     + 0.3 * math.sin(2 * math.pi * 4100 * i / rate)) for i in range(12000)))
EOF

compare() {
    python3 - "$helpers" "$@" <<'EOF'
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1))
import float_wav

def read(path):
    try:
        return float_wav.read(path)
    except ValueError as problem:
        sys.exit(str(problem))

lv2, rendered, latency = read(sys.argv[1]), read(sys.argv[2]), int(sys.argv[3])
frames = len(lv2[0]) - latency
if frames < 10000 or len(rendered[0]) < frames:
    sys.exit('lv2apply wrote %d frames, orvalis-render %d' % (len(lv2[0]), len(rendered[0])))
worst = max(abs(a[i + latency] - r[i]) for a, r in zip(lv2, rendered) for i in range(frames))
peak = max(abs(x) for r in rendered for x in r)
print('lv2apply against orvalis-render: largest difference %g, peak %g, latency %d' % (worst, peak, latency))
sys.exit(0 if worst <= 1e-6 and peak > 0.05 else 1)
EOF
}

apply_case() {
    local name="$1" controls="$2" settings="$3" args=() set
    read -ra args <<<"$controls"
    local control_args=()
    for ((i = 0; i < ${#args[@]}; i += 2)); do
        control_args+=(-c "${args[$i]}" "${args[$((i + 1))]}")
    done
    local render_args=()
    for set in $settings; do
        render_args+=(--set "$set")
    done

    if ! out="$(without_display "lv2apply-$name" "${limit[@]}" lv2apply -i in.wav -o "lv2-$name.wav" \
        "${control_args[@]}" "$uri" 2>&1)"; then
        fail "lv2apply cannot host it ($name): $out"
        return
    fi
    local threads
    threads="$(started_threads "lv2apply-$name")"
    [ "$threads" = 0 ] || fail "lv2apply ran it with $threads threads besides its main thread ($name)"
    if ! out="$("${limit[@]}" "$render" "${render_args[@]}" --bits 32f in.wav "render-$name.wav" 2>&1)"; then
        fail "orvalis-render failed ($name): $out"
        return
    fi
    local latency=0
    if [[ "$out" =~ latency\ of\ ([0-9]+)\ samples\ removed ]]; then
        latency="${BASH_REMATCH[1]}"
    fi
    echo "$name: $out"
    compare "lv2-$name.wav" "render-$name.wav" "$latency" || fail "lv2apply's output differs from orvalis-render's ($name)"
}

apply_case oversampled "drive 80 mix 70 outputGain -3 h2 25" "drive=0.8 mix=0.7 outputGain=-3 h2=0.25"
apply_case host-rate "oversample4x 0 antiImd 0 drive 55 h3 40 warmth 90 tubeEq 0" \
    "oversample4x=0 antiImd=0 drive=0.55 h3=0.4 warmth=0.9 tubeEq=0"

[ "$failures" -eq 0 ]
