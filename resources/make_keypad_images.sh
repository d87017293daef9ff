#!/bin/sh
# Makes the keypad images of the on-screen input dialog: 0_c.jpg ... 9_c.jpg
# (45x30, the digit) and Btn_Clean_c.jpg (95x30, a clear symbol and "CLR").
# Needs ImageMagick's convert and the Liberation fonts. Run from anywhere;
# the images are written beside this script and committed.
set -eu
cd "$(dirname "$0")"
font=$(fc-match -f '%{file}' 'Liberation Sans:bold')
key() {  # WIDTH OUTPUT TEXT
  convert -size "$1x30" gradient:'#fdfdfd-#d4dbe6' \
    -fill none -stroke '#7a8aa0' -strokewidth 1 -draw "roundrectangle 0,0 $(($1 - 1)),29 5,5" \
    -stroke none -fill '#1f3a68' -font "$font" -pointsize 20 -gravity center -annotate +0+0 "$3" \
    -strip -quality 92 "$2"
}
for d in 0 1 2 3 4 5 6 7 8 9; do key 45 "${d}_c.jpg" "$d"; done
# The clear key: a backspace arrow with a cross in it, then "CLR".
convert -size 95x30 gradient:'#fdfdfd-#e8d6d6' \
  -fill none -stroke '#a07a7a' -strokewidth 1 -draw 'roundrectangle 0,0 94,29 5,5' \
  -stroke '#8a1f1f' -strokewidth 2 -fill none -draw 'polyline 38,8 20,8 12,15 20,22 38,22 38,8' \
  -draw 'line 24,11 32,19' -draw 'line 32,11 24,19' \
  -stroke none -fill '#8a1f1f' -font "$font" -pointsize 16 -gravity west -annotate +46+0 'CLR' \
  -strip -quality 92 Btn_Clean_c.jpg
