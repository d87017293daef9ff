#!/bin/sh
# Draws the extension's icons (a bank card with its chip) with ImageMagick,
# at 512 pixels, scaled to each size; run again after a change and commit
# the PNGs (without dates, so the same drawing gives the same bytes).
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 128; do
  convert -size 512x512 xc:none \
    -fill '#1f5fa8' -draw 'roundrectangle 24,88 488,424 48,48' \
    -fill '#163f70' -draw 'rectangle 24,160 488,216' \
    -fill '#f2c94c' -stroke '#8a6d1a' -strokewidth 8 -draw 'roundrectangle 80,256 200,352 16,16' \
    -draw 'line 80,304 200,304' -draw 'line 140,256 140,352' \
    -stroke none -fill '#ffffff' -draw 'roundrectangle 248,288 432,312 12,12' \
    -draw 'roundrectangle 248,336 368,360 12,12' \
    -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time "icon-$size.png"
done
