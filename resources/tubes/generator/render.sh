#!/bin/sh
# Renders the tube pictures into resources/tubes/ and checks them.
#   resources/tubes/generator/render.sh            all seven tubes
#   resources/tubes/generator/render.sh el34 kt88  only these
#   ORVALIS_TUBE_SCALE=2 resources/tubes/generator/render.sh
#                                    the 520 x 680 set, tube_<stem>_<role>_2x.png
#   ORVALIS_TUBE_THREADS=6           total render threads (default: all cores)
# Needs povray, python3-numpy and python3-pil from Debian (see ../README.md).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")
stems=${*:-"300b el34 kt88 12ax7 2a3 6l6gc 6sn7"}
scale=${ORVALIS_TUBE_SCALE:-1}
case "$scale" in
    1|2) ;;
    *) echo "ORVALIS_TUBE_SCALE must be 1 or 2" >&2; exit 1 ;;
esac
width=$(( 260 * scale ))
height=$(( 340 * scale ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each tube is rendered twice from the same scene, cold and with its heaters
# lit; the fourteen renders run side by side.
threads=$(( ${ORVALIS_TUBE_THREADS:-$(nproc)} / 4 ))
[ "$threads" -ge 1 ] || threads=1
pids=""
for stem in $stems; do
    for lit in 0 1; do
        povray +I"$here/tube_$stem.pov" +L"$here" +O"$work/${stem}_$lit.png" \
            +W$width +H$height +UA +FN8 Declare=LIT=$lit \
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

/usr/bin/python3 "$here/post.py" --scale "$scale" "$work" "$out" $stems
