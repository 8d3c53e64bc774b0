#!/bin/bash
# Sample data of image_reveal: two clearly different full-window pictures
# (a warm one with a large "A", a cool chequered one with a large "B") and a
# round brush: white, opaque over the inner three quarters of its radius,
# its alpha falling smoothly to 0 at the rim.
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
# The brush carries its version in its comment: an older one (whose alpha
# fell from the very centre and hid nearly all of the picture) is replaced.
brush_version="image_reveal brush 2"
if [[ "$(identify -format '%c' "$data/brush.png" 2>/dev/null)" != "$brush_version" ]]; then
  convert -size 256x256 xc:white \
    \( -size 256x256 xc:black -fx 'rr = hypot(i - 127.5, j - 127.5) / 128;
        rr <= 0.75 ? 1 : rr >= 1 ? 0 : 0.5 + 0.5 * cos(pi * (rr - 0.75) / 0.25)' \) \
    -alpha off -compose CopyOpacity -composite -set comment "$brush_version" \
    "PNG32:$data/brush.png.new"
  mv "$data/brush.png.new" "$data/brush.png"
fi
