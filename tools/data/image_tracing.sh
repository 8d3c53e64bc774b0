#!/bin/bash
# Sample picture sets of image_tracing: images/set<k>/image1.jpg and up, in
# the shapes the program has to fit (landscape, portrait, wide), each
# labelled with its set and number so the operator sees which one is up, in
# colours far from the trace's green.
# Set 4 is the one an answer of 0 picks. A set is made only where its folder
# does not exist, whole, and never added to: the program shows as many
# pictures as the folder has entries, so one picture more in a study's own
# set would move the session's end.
set -euo pipefail
data="$1"
mkdir -p "$data/screens" "$data/images"

# set_of_pictures SET SIZE:GRADIENT...: the set's pictures, numbered from 1,
# made in a folder of their own and put in place at once.
set_of_pictures() {
  local set="$1" folder="$data/images/set$1" part k=0 spec
  shift
  [[ -e "$folder" || -L "$folder" ]] && return 0
  part="$data/images/.set$set.part"
  rm -rf "$part"
  mkdir "$part"
  for spec in "$@"; do
    k=$((k + 1))
    convert -size "${spec%%:*}" gradient:"${spec#*:}" -fill '#222222' -font DejaVu-Sans \
      -pointsize 48 -gravity center -annotate +0+0 "set $set - image $k" -quality 92 \
      "$part/image$k.jpg"
  done
  mv -T "$part" "$folder"
}

set_of_pictures 1 '800x600:#7fb3d5-#1f618d' '600x800:#f9e79f-#b9770e'
set_of_pictures 2 '1920x1080:#d6eaf8-#1b4f72' '800x600:#f5b7b1-#943126' '600x800:#d2b4de-#5b2c6f'
set_of_pictures 4 '1024x768:#aed6f1-#21618c' '800x600:#fad7a0-#a04000' \
  '600x800:#f2d7d5-#78281f' '1920x1080:#f5cba7-#6e2c00' '1200x900:#d7bde2-#4a235a'
