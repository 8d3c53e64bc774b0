#!/bin/bash
# Sample drones of drone_bands: five three-second drones, each on its own
# pitch (left channel) with its fifth (right channel) and a slow tremolo.
set -euo pipefail
data="$1"
pitches=(0 196 233 277 330 392)
for n in 1 2 3 4 5; do
  file="$data/WeirdDroneyPan$n.wav"
  [[ -e "$file" ]] && continue
  base=${pitches[$n]}
  fifth=$((base * 3 / 2))
  sox -q -n -r 44100 -c 2 -b 16 "$file" synth 3 sine "$base" sine "$fifth" \
    tremolo 2 40 fade q 0.2 3 0.4 vol 0.6
done
