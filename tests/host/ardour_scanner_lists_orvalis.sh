#!/usr/bin/env bash
# Ardour's VST3 scanner lists what a DAW would show for the module.
set -u
# The argument is the module binary inside the bundle: Orvalis.vst3/Contents/<arch>/Orvalis.so
bundle=$(cd "$(dirname "$1")/../.." && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner

cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT

output=$(LD_LIBRARY_PATH=/usr/lib/ardour7 HOME="$cache" XDG_CACHE_HOME="$cache/.cache" "$scanner" -v "$bundle" 2>&1)
echo "$output" | grep -E "FactoryInfo|Class|VST3Info"

status=0
for expected in \
    "FactoryInfo: 'Kestrane Audio' '' ''" \
    "Class count: 2" \
    "Class: 0 'Orvalis' 'Audio Module Class'" \
    'uid="ABCDEF019182FAEB4B7374724F727678"' \
    'name="Orvalis"' 'vendor="Kestrane Audio"' 'category="Fx|Distortion"' 'version="1.0.0"' \
    'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="0"' 'n_midi_outputs="0"'; do
    if ! grep -qF -- "$expected" <<<"$output"; then
        echo "missing from the scanner's listing: $expected"
        status=1
    fi
done
exit $status
