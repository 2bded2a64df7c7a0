#!/bin/sh
# Renders the tube pictures into resources/tubes/ and checks them.
#   resources/tubes/generator/render.sh            all seven tubes
#   resources/tubes/generator/render.sh el34 kt88  only these
# Needs povray, python3-numpy and python3-pil from Debian (see ../README.md).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")
stems=${*:-"300b el34 kt88 12ax7 2a3 6l6gc 6sn7"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each tube is rendered twice from the same scene, cold and with its heaters
# lit; the fourteen renders run side by side.
threads=$(( $(nproc) / 4 ))
[ "$threads" -ge 1 ] || threads=1
pids=""
for stem in $stems; do
    for lit in 0 1; do
        povray +I"$here/tube_$stem.pov" +L"$here" +O"$work/${stem}_$lit.png" \
            +W260 +H340 +UA +FN8 Declare=LIT=$lit \
            +A0.1 +AM2 +R2 -D +WT$threads >"$work/${stem}_$lit.log" 2>&1 &
        pids="$pids $!:${stem}_$lit"
    done
done
failed=0
for entry in $pids; do
    if ! wait "${entry%%:*}"; then
        echo "render of ${entry#*:} failed:" >&2
        grep -iE -A3 "error" "$work/${entry#*:}.log" >&2 || tail -n 20 "$work/${entry#*:}.log" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1

/usr/bin/python3 "$here/post.py" "$work" "$out" $stems
