#!/bin/bash
# Sample picture of foveal_mosaic: a 1024 x 768 colourful scene (a fixed
# plasma with shapes and a word) in which sharp, mosaic and sparse regions
# are easy to tell apart.
set -euo pipefail
data="$1"
mkdir -p "$data/images"
file="$data/images/image.jpg"
[[ -e "$file" ]] && exit 0
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
convert -seed 7 -size 1024x768 plasma:fractal -blur 0x2 \
  -fill none -stroke white -strokewidth 6 \
  -draw "circle 260,250 260,120" -draw "circle 760,520 760,380" \
  -draw "rectangle 560,110 900,300" -draw "line 80,700 980,640" \
  -stroke black -strokewidth 3 -fill '#ffe060' -font "$font" -pointsize 120 \
  -gravity center -annotate +0+40 "regard" -quality 92 "$file"
