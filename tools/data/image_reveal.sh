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
# The brush is made where there is none. One brush is replaced besides: the
# one an older version of this script made, whose alpha fell from the very
# centre and hid nearly all of the picture. It is recognised by its pixels,
# not by its file: the SHA-256 of its 256 x 256 RGBA pixels at 8 bits, which
# every copy of it shares (the file's own bytes differ from copy to copy, by
# the dates ImageMagick writes into it). Any other brush is the study's.
old_brush_pixels=2638ad3eb05adcd4dbaa1773cadf45e3a48deb12ad0198d8ec8a0b1bec2a1c08
pixels_of() {
  [[ "$(identify -format '%wx%h' "$1" 2>/dev/null)" == 256x256 ]] || return 0
  convert "$1" -depth 8 RGBA:- 2>/dev/null | sha256sum | cut -d' ' -f1
}
brush="$data/brush.png"
if [[ ! -e "$brush" && ! -L "$brush" ]] ||
  [[ -f "$brush" && ! -L "$brush" && "$(pixels_of "$brush")" == "$old_brush_pixels" ]]; then
  convert -size 256x256 xc:white \
    \( -size 256x256 xc:black -fx 'rr = hypot(i - 127.5, j - 127.5) / 128;
        rr <= 0.75 ? 1 : rr >= 1 ? 0 : 0.5 + 0.5 * cos(pi * (rr - 0.75) / 0.25)' \) \
    -alpha off -compose CopyOpacity -composite -set comment "image_reveal brush 2" \
    "PNG32:$brush.part.png"
  mv "$brush.part.png" "$brush"
fi
