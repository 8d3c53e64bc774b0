#!/bin/bash
# Sample videos of video_viewing: mov/movie1.mp4 to mov/movie3.mp4, six
# seconds of H.264 at 1024 x 608 (libx264 wants even sizes; the program
# stretches them onto its 1024 x 607 area) and 30 frames a second, each with
# an AAC sound track of its own pitch and a picture that looks nothing like
# the others. Files already there are kept.
set -euo pipefail
data="$1"
mkdir -p "$data/mov" "$data/records"

make_movie() {
  local out="$data/mov/$1" picture="$2" tone="$3"
  [[ -e "$out" || -L "$out" ]] && return 0
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "$picture" \
    -f lavfi -i "sine=frequency=$tone:sample_rate=44100:duration=6" \
    -t 6 -map 0:v -map 1:a \
    -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -r 30 \
    -c:a aac -b:a 96k -ac 2 -shortest -movflags +faststart \
    "$out.part.mp4"
  mv "$out.part.mp4" "$out"
}

# 1: the colour test card with its moving parts; 440 Hz.
make_movie movie1.mp4 "testsrc2=size=1024x608:rate=30:duration=6" 440
# 2: colour bars with a white 124 x 200 square standing still over them at
# x 520 to 643, y 200 to 399: every frame is the same picture; 660 Hz.
make_movie movie2.mp4 \
  "smptehdbars=size=1024x608:rate=30:duration=6,drawbox=x=520:y=200:w=124:h=200:color=white:t=fill" 660
# 3: a slowly zooming Mandelbrot set in warm colours; 330 Hz.
make_movie movie3.mp4 "mandelbrot=size=1024x608:rate=30:end_pts=60,trim=duration=6" 330
