#!/bin/bash
# Sample data of image_reveal: two clearly different full-window pictures
# (a warm one with a large "A", a cool chequered one with a large "B") and a
# soft round brush: white, its alpha falling from the centre to the rim.
set -euo pipefail
data="$1"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
if [[ ! -e "$data/A.jpg" ]]; then
  convert -size 1600x1200 gradient:'#ffcc33-#cc2200' \
    -font "$font" -pointsize 900 -fill '#ffe080' -stroke '#661100' -strokewidth 12 \
    -gravity center -annotate +0+0 A -quality 92 "$data/A.jpg"
fi
if [[ ! -e "$data/B.jpg" ]]; then
  convert -size 1600x1200 pattern:checkerboard -fill '#1b4f8f' -colorize 70 \
    -font "$font" -pointsize 900 -fill '#a0d0ff' -stroke '#0a2040' -strokewidth 12 \
    -gravity center -annotate +0+0 B -quality 92 "$data/B.jpg"
fi
if [[ ! -e "$data/brush.png" ]]; then
  convert -size 256x256 xc:white \
    \( -size 256x256 radial-gradient:white-black -evaluate pow 1.5 \) \
    -alpha off -compose CopyOpacity -composite "PNG32:$data/brush.png"
fi
