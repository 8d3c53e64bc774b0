#!/bin/bash
# Sample data of dwell_letters: the letter font.
set -euo pipefail
data="$1"
mkdir -p "$data/type"
font="$data/type/verdana.ttf"
[[ -e "$font" ]] || cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$font"
