#!/bin/bash
# Sample data of sequence_recall: four short distinct tones for the petals
# (pitches chosen so that none is a harmonic of another) and the status font.
set -euo pipefail
data="$1"
mkdir -p "$data/son" "$data/type"
pitches=(440 587 740 988)
for k in 0 1 2 3; do
  file="$data/son/pata_$k.wav"
  [[ -e "$file" ]] && continue
  sox -q -n -r 44100 -c 1 -b 16 "$file" synth 0.6 sine "${pitches[$k]}" fade q 0.005 0.6 0.3 vol 0.7
done
font="$data/type/helvetica.ttf"
[[ -e "$font" ]] || cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$font"
