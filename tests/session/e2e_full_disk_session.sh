#!/bin/bash
# A full disk in the middle of a session: image_tracing writes its notes,
# one picture's EPS drawing and both screenshots into a session folder on a
# small file system with nothing, a page (4 KiB: the file system counts in
# pages) or ten pages free. Each file is there whole (the notes as typed, a
# JPEG every reader takes without a warning, an EPS that Ghostscript runs to
# its end) or not there at all, with its error line on the console; nothing
# else is left in the folder, no empty, cut or temporary file.
#
# The small file system lives in a mount namespace of this script's own, as
# in the recorder's full-disk test. Usage: e2e_full_disk_session.sh
if [[ -z "${E2E_FULL_DISK_NAMESPACE:-}" ]]; then
  export E2E_FULL_DISK_NAMESPACE=1
  if [[ "$(id -u)" == 0 ]]; then
    exec unshare --mount --propagation private bash "$0" "$@"
  elif unshare --map-root-user --mount true 2>/dev/null; then
    exec unshare --map-root-user --mount --propagation private bash "$0" "$@"
  fi
  echo "SKIPPED: mounting a small file system needs root or user namespaces (CI runs as root)"
  exit 77
fi

source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
copy_program image_tracing
screens="$DATA/screens"
[[ -d "$screens" ]] || fail "the build made no screens folder"
mount -t tmpfs -o size=2m tmpfs "$screens" || fail "cannot mount a small file system over $screens"
trap 'umount -l "$screens" 2>/dev/null || true; e2e_cleanup' EXIT
notes="Ana, F, 34, dessin"

# fill_leaving BYTES: everything the file system has free goes to a filler
# file, but BYTES.
fill_leaving() {
  local free
  rm -f "$screens/filler"
  free=$(($(stat -f -c '%a * %S' "$screens")))
  head -c $((free - $1)) /dev/zero >"$screens/filler"
  free=$(($(stat -f -c '%a * %S' "$screens")))
  ((free == $1)) || fail "$free bytes free, not $1"
}

# whole FILE: the file is complete for what it is.
whole() {
  case "$1" in
    *.txt) [[ "$(cat "$1")" == "$notes" ]] ;;
    *.jpg)
      [[ "$(identify -regard-warnings -format '%wx%h' "$1" 2>/dev/null)" == 1024x768 ]] &&
        convert -regard-warnings "$1" null: 2>/dev/null ;;
    *.eps)
      tail -c 6 "$1" | grep -q '%%EOF' &&
        gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage "$1" </dev/null >/dev/null 2>&1 ;;
  esac
}

for free in 0 4096 40960; do
  name="plein$free"
  session="$screens/$name"
  fill_leaving "$free"
  rm -f "$E2E_TMP/console"
  start_with_console "$PROGRAM"
  answer_intake "$notes" "$name" 1
  focus_window
  xdotool key Return
  for p in "200 200" "600 300" "400 600" "700 650"; do
    xdotool mousemove --sync $p
    sleep 0.05  # a frame or so between the points of the trace
  done
  # Each key held over a few frames, as the operator does. What a key
  # writes is done when the release has been handled: the next key waits
  # for that, and so does Escape.
  xdotool keydown BackSpace; sleep 0.3; xdotool keyup BackSpace
  xdotool keydown equal; sleep 0.3; xdotool keyup equal
  xdotool key Escape
  wait_for_exit "$PROGRAM_PID" 10 || fail "$free free: Escape did not end image_tracing"
  exec 3>&-

  console="$(cat "$E2E_TMP/out" "$E2E_TMP/err")"
  stem="${name}_screenshot-1"
  kept=() lost=()
  for file in "notes_$name.txt" "$stem.eps" "${stem}_full.jpg" "${stem}_trace.jpg"; do
    case "$file" in
      *.txt) line="ofBufferToFile: could not (open|write) \"[^\"]*/$file\"" ;;
      *.eps) line="(ofxVectorGraphics: could not write all of \"[^\"]*/$file\"|CreEPS: Could not open output file!)" ;;
      *.jpg) line="ofImage: couldn't save image to \"[^\"]*/$file\"" ;;
    esac
    if [[ -e "$session/$file" ]]; then
      whole "$session/$file" || fail "$free free: $file is there, but not whole ($(stat -c %s "$session/$file") bytes)"
      kept+=("$file")
    else
      grep -qE "$line" <<<"$console" || fail "$free free: $file not written, and no line says so: $console"
      lost+=("$file")
    fi
  done
  others="$(ls -A "$session" | grep -vxF -e "notes_$name.txt" -e "$stem.eps" -e "${stem}_full.jpg" \
    -e "${stem}_trace.jpg" || true)"
  [[ -z "$others" ]] || fail "$free free: left in the session folder: $others"
  echo "$free bytes free: written whole: ${kept[*]:-none}; not written, each with its line: ${lost[*]:-none}"
  case $free in
    0) ((${#kept[@]} == 0)) || fail "0 free: ${kept[*]} written on a full disk" ;;
    40960) [[ " ${kept[*]} " == *" notes_$name.txt "* ]] || fail "40960 free: no notes file" ;;
  esac
done
