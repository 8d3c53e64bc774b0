#!/bin/bash
# The real image_reveal: the warm hidden picture "A.jpg" shows only in the
# lens around the pointer, over the cool background "B.jpg", and the movie
# frames are taken with the lens drawn; a held 'x' starts one movie only.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1600x1200
copy_program image_reveal
[[ -e "$DATA/A.jpg" && -e "$DATA/B.jpg" && -e "$DATA/brush.png" ]] || fail "sample data missing"
start_program "$PROGRAM"
wait_for_window "$PROGRAM_PID" image_reveal
focus_window  # the pointer enters at (5, 5)

warm() {  # the hidden picture: red well above blue
  local r g b
  read -r r g b < <(mean_rgb "$1" $(($2 - 10)) $(($3 - 10)) 20 20)
  ((r > b + 60))
}
cool() {  # the background: blue well above red
  local r g b
  read -r r g b < <(mean_rgb "$1" $(($2 - 10)) $(($3 - 10)) 20 20)
  ((b > r + 60))
}

screen_until 10 "$E2E_TMP/start.png" cool "$E2E_TMP/start.png" 800 600 ||
  fail "the middle is not the background before the pointer came"

check_lens_at() {
  local x="$1" y="$2" shot="$E2E_TMP/lens-$1-$2.png"
  xdotool mousemove --sync "$x" "$y"
  screen_until 10 "$shot" warm "$shot" "$x" "$y" || fail "no hidden picture under the pointer at $x,$y"
  # Just outside the 400 x 400 brush, on all four sides.
  local dx dy
  for dx in -215 215; do
    ((x + dx >= 10 && x + dx < 1590)) || continue
    cool "$shot" $((x + dx)) "$y" || fail "lens wider than the brush at $((x + dx)),$y"
  done
  for dy in -215 215; do
    ((y + dy >= 10 && y + dy < 1190)) || continue
    cool "$shot" "$x" $((y + dy)) || fail "lens taller than the brush at $x,$((y + dy))"
  done
}
check_lens_at 800 600
check_lens_at 300 900
# The lens left its old place: no trail.
cool "$E2E_TMP/lens-300-900.png" 800 600 || fail "the lens stayed at 800,600"
# The pointer at rest: the lens is drawn anew every frame.
sleep 1  # the pointer at rest for many frames
screenshot "$E2E_TMP/rest.png"
warm "$E2E_TMP/rest.png" 300 900 || fail "the lens went away with the pointer at rest"

# movie_complete: the movie is closed (ffprobe finds its frame count).
movie_complete() {
  [[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 \
    "$DATA/test.mov" 2>/dev/null)" =~ ^[0-9]+$ ]]
}

# Recording: frames are copied at the end of draw, lens included, and the
# marker drawn while recording does not blank the lens.
xdotool key x
xdotool mousemove --sync 1000 400
sleep 1.5  # a recording of many frames, the last ones with the lens at 1000,400
xdotool key c
wait_until 10 movie_complete || true
[[ -s "$DATA/test.mov" ]] || fail "no movie written"
frames="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height -of csv=p=0 "$DATA/test.mov")"
IFS=, read -r width height count <<<"$frames"
[[ "$width" == 1600 && "$height" == 1200 ]] || fail "movie size ${width}x$height"
((count >= 5)) || fail "only $count movie frames"
ffmpeg -v error -sseof -0.2 -i "$DATA/test.mov" -frames:v 1 -y "$E2E_TMP/movie-last.png"
warm "$E2E_TMP/movie-last.png" 1000 400 || fail "the movie's last frame has no lens at the pointer"
cool "$E2E_TMP/movie-last.png" 300 900 || fail "the movie's last frame has the lens at the old place"

# 'x' held down starts one movie: the pointer moves while it is held, and
# the movie still begins where the pointer was at the press.
rm -f "$DATA/test.mov"
xdotool mousemove --sync 400 300
screen_until 10 "$E2E_TMP/before-held.png" warm "$E2E_TMP/before-held.png" 400 300 ||
  fail "no lens at 400,300 before 'x' is held"
xdotool keydown x
sleep 1  # held long enough for X to start repeating it
xdotool mousemove --sync 1200 900
sleep 2  # held with the pointer at the new place while X repeats it many times
xdotool keyup x
xdotool key c
wait_until 10 movie_complete || fail "held 'x': no movie closed"
ffmpeg -v error -i "$DATA/test.mov" -frames:v 1 -y "$E2E_TMP/held-first.png"
warm "$E2E_TMP/held-first.png" 400 300 || fail "held 'x': the movie does not begin at the press"
cool "$E2E_TMP/held-first.png" 1200 900 || fail "held 'x' restarted the movie"

xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
echo "image_reveal ok"
