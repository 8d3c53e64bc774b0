#!/bin/bash
# The two session programs copied with their data folder to another place
# and started from a third folder: the session folder and every file of
# the session land below the copy's data folder, nowhere else. The intake
# first refuses a session name too long for the files it would name; the
# name then taken has a "\" in it, an ordinary character of a folder name.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
start_xvfb 1024x768

elsewhere="$E2E_TMP/elsewhere"
mkdir "$elsewhere"
cd "$elsewhere"
name="moved\\$$"
long="$(printf 'L%.0s' $(seq 240))"

for run in "image_tracing screens" "video_viewing records"; do
  read -r program folder <<<"$run"
  copy_program "$program"
  copy="$(dirname "$PROGRAM")"
  [[ -d "$copy/data/$folder" ]] || fail "could not copy $program"
  session="$copy/data/$folder/$name"

  rm -f "$E2E_TMP/console"
  start_with_console "$copy/$program"
  answer_intake "Ana, F, 34, dessin" "$long"$'\n'"$name" 1
  grep -q "Nom refuse: trop long (240 octets)" "$E2E_TMP/out" ||
    fail "$program: the long name was not refused: $(cat "$E2E_TMP/out")"
  [[ "$(grep -c 'Nom de fichier: ' "$E2E_TMP/out")" == 2 ]] || fail "$program: name not asked again"
  focus_window
  if [[ $program == image_tracing ]]; then
    shot="$session/${name}_screenshot-1"
    xdotool key Return
    for p in "200 200" "600 300" "400 600"; do
      xdotool mousemove --sync $p
      sleep 0.05  # a frame or so between the points of the trace
    done
    # Each key held over a few frames, as the operator does: the pictures
    # saved on release show what the press changed on the screen.
    xdotool keydown BackSpace; sleep 0.3; xdotool keyup BackSpace
    wait_until 10 test -s "${shot}_full.jpg" || fail "$program: no picture saved on BackSpace"
    xdotool keydown equal; sleep 0.3; xdotool keyup equal
    wait_until 10 test -s "${shot}_trace.jpg" || fail "$program: no trace picture saved on '='"
    files=("notes_$name.txt" "${name}_screenshot-1_full.jpg" "${name}_screenshot-1_trace.jpg"
      "${name}_screenshot-1.eps")
  else
    saved="$session/${name}_savedmovie-1.mov"
    xdotool key Return
    wait_until 10 has_frames "$saved" 5 || fail "$program: the saved movie got no frames"
    xdotool key BackSpace
    wait_until 10 movie_finished "$saved" || fail "$program: BackSpace did not close the saved movie"
    files=("notes_$name.txt" "${name}_savedmovie-1.mov")
  fi
  xdotool key Escape
  wait_for_exit "$PROGRAM_PID" 10 || fail "$program: Escape did not end it"
  exec 3>&-

  for file in "${files[@]}"; do [[ -s "$session/$file" ]] || fail "$program: $file not in the copy's session folder"; done
  [[ "$(cat "$session/notes_$name.txt")" == "Ana, F, 34, dessin" ]] || fail "$program: notes differ"
  [[ ! -e "$SUITE_SOURCE_DIR/apps/$program/bin/data/$folder/$name" ]] ||
    fail "$program: a session folder in the built program's data folder"
  [[ -z "$(ls -A "$elsewhere")" ]] || fail "$program: files in the working folder: $(ls -A "$elsewhere")"
done
n="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of default=nw=1:nk=1 "$session/${name}_savedmovie-1.mov")"
((n >= 5)) || fail "the copy's movie has '$n' frames"
echo "moved session ok"
