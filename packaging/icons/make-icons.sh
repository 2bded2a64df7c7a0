#!/usr/bin/env bash
# Makes the application icons from the product's own artwork: the lit KT88
# picture (sharp set) on a rounded tile in the window's background colour, at
# the hicolor sizes the desktop entry uses. The build installs the committed
# PNGs and does not need ImageMagick; run this again after the tube pictures
# change. orvalis.svg beside them is the scalable icon, drawn by hand in the
# same palette.
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert
picture=../../resources/tubes/tube_kt88_lit_2x.png
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

side=1024
# The tile: the window's background (#121116) with the tube's amber glow
# (#FFB547) rising behind the glass.
"$convert" -size ${side}x${side} xc:none -fill '#121116' \
    -draw "roundrectangle 32,32 $((side - 33)),$((side - 33)) 180,180" "$work/tile.png"
"$convert" -size ${side}x${side} radial-gradient:'#FFB54766'-'#FFB54700' "$work/glow.png"
"$convert" "$work/tile.png" \( "$work/glow.png" "$work/tile.png" -compose DstIn -composite \) \
    -compose Over -composite "$work/background.png"
"$convert" "$picture" -trim +repage -resize x$((side * 86 / 100)) "$work/tube.png"
"$convert" "$work/background.png" "$work/tube.png" -gravity center -compose Over -composite "$work/icon.png"

for size in 48 128 256; do
    "$convert" "$work/icon.png" -filter Lanczos -resize ${size}x${size} -strip \
        -define png:exclude-chunks=date,time "orvalis-${size}.png"
done
