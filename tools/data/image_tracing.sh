#!/bin/bash
# Sample picture sets of image_tracing: images/set<k>/image1.jpg and up, in
# the shapes the program has to fit (landscape, portrait, wide), each
# labelled with its set and number so the operator sees which one is up, in
# colours far from the trace's green.
# Set 4 is the one an answer of 0 picks. Files already there are kept.
set -euo pipefail
data="$1"
mkdir -p "$data/screens"

# picture SET NUMBER SIZE GRADIENT
picture() {
  local folder="$data/images/set$1" out
  out="$folder/image$2.jpg"
  mkdir -p "$folder"
  [[ -s "$out" ]] && return 0
  convert -size "$3" gradient:"$4" -fill '#222222' -font DejaVu-Sans -pointsize 48 \
    -gravity center -annotate +0+0 "set $1 - image $2" -quality 92 "$out.part.jpg"
  mv "$out.part.jpg" "$out"
}

picture 1 1 800x600 '#7fb3d5-#1f618d'
picture 1 2 600x800 '#f9e79f-#b9770e'

picture 2 1 1920x1080 '#d6eaf8-#1b4f72'
picture 2 2 800x600 '#f5b7b1-#943126'
picture 2 3 600x800 '#d2b4de-#5b2c6f'

picture 4 1 1024x768 '#aed6f1-#21618c'
picture 4 2 800x600 '#fad7a0-#a04000'
picture 4 3 600x800 '#f2d7d5-#78281f'
picture 4 4 1920x1080 '#f5cba7-#6e2c00'
picture 4 5 1200x900 '#d7bde2-#4a235a'
