#!/bin/bash
# A full disk while recording: pointer_rays records into a small file system
# mounted over its data folder, which fills up and then has room again. Each
# frame that did not fit says "AddMediaSample failed -34" and nothing else;
# the movie stays readable while the disk is full, and 'c' closes it playable
# with the frames written after the room came back.
#
# The small file system lives in a mount namespace of this script's own
# (root, or an unprivileged user namespace where the kernel allows one), so
# the real data folder is never touched and nothing is left mounted.
# Usage: e2e_full_disk.sh POINTER_RAYS_EXECUTABLE
source "$SUITE_SOURCE_DIR/tests/support/own_mount_namespace.sh"

source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/recorder/recording_lib.sh"
program="$1"
data="$(dirname "$program")/data"
[[ -d "$data" ]] || fail "the build made no data folder $data"
mount -t tmpfs -o size=8m tmpfs "$data" || fail "cannot mount a small file system over $data"
movie="$data/test.mov"

start_xvfb 1024x768
start_program "$program"
wait_for_window "$PROGRAM_PID"
focus_window
xdotool mousemove --sync 400 300
xdotool key x
wait_until 10 has_frames "$movie" 10 || fail "no frames recorded before the disk filled up"
# Full: everything the file system has left goes to a filler file.
dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null || true
lost_frames() { (($(grep -c '^AddMediaSample failed -34$' "$E2E_TMP/out" || true) >= $1)); }
wait_until 15 lost_frames 30 || fail "fewer than 30 frames reported lost in 15 s of a full disk"
cp "$movie" "$E2E_TMP/while-full.mov"
rm -f "$data/filler"
while_full="$(probe "$E2E_TMP/while-full.mov" nb_frames)"
[[ "$while_full" =~ ^[0-9]+$ ]] || fail "ffprobe cannot read the movie while the disk is full"
# Room again: the frames that follow land in the movie.
wait_until 15 has_frames "$movie" $((while_full + 45)) ||
  fail "the movie did not grow by 45 frames once the disk had room: $(probe "$movie" nb_frames)"
xdotool key c
wait_until 10 movie_finished "$movie" || fail "'c' did not close the movie"
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "pointer_rays did not quit"

lost="$(grep -c '^AddMediaSample failed -34$' "$E2E_TMP/out" || true)"
others="$(grep -v '^AddMediaSample failed -34$' "$E2E_TMP/out" || true)"
[[ -z "$others" ]] || fail "console lines besides the lost frames': $others"
((lost >= 30)) || fail "only $lost frames reported lost while the disk was full"
full="$(readers_agree "$E2E_TMP/while-full.mov" 1024 768)"
cp "$movie" "$E2E_TMP/closed.mov"
closed="$(readers_agree "$E2E_TMP/closed.mov" 1024 768)"
echo "$lost frames lost to the full disk; $full frames readable while it was full, $closed in the closed movie"
((closed >= full + 45)) || fail "the closed movie has $closed frames: the frames after the room came back are missing"
