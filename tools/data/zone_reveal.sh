#!/bin/bash
# Sample data of zone_reveal: a front and a back picture and the letter font.
set -euo pipefail
data="$1"
mkdir -p "$data/images" "$data/type"
# The front picture shows its three thirds, so the operator sees the zones.
if [[ ! -e "$data/images/avant.png" ]]; then
  convert -size 1024x768 xc:'#f4f1e8' \
    -fill '#d9e6f2' -draw 'rectangle 0,0 340,767' \
    -fill '#e2f0d9' -draw 'rectangle 342,0 681,767' \
    -fill '#f6e0da' -draw 'rectangle 683,0 1023,767' \
    -fill '#555555' -font DejaVu-Sans -pointsize 28 \
    -draw "text 120,60 'zone 1'" -draw "text 460,60 'zone 2'" -draw "text 800,60 'zone 3'" \
    -depth 8 "PNG24:$data/images/avant.png"
fi
if [[ ! -e "$data/images/arriere.png" ]]; then
  convert -size 1024x768 gradient:'#fff8d0-#f0c060' -depth 8 "PNG24:$data/images/arriere.png"
fi
if [[ ! -e "$data/type/verdana.ttf" ]]; then
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$data/type/verdana.ttf"
fi
