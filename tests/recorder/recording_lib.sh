# Shared pieces of the recording end-to-end scripts: a program's built data
# folder used as it is (a movie already there kept aside and put back), the
# three movie readers asked the same questions.
# Usage: source "$SUITE_SOURCE_DIR/tests/recorder/recording_lib.sh" (after e2e_lib.sh)

KEPT_MOVIES=()

# use_built_data PROGRAM: checks that the program's data folder was made by
# the build (never makes it) and keeps a test.mov already there aside.
use_built_data() {
  local data
  data="$(dirname "$1")/data"
  [[ -d "$data" ]] || fail "the build made no data folder $data"
  if [[ -e "$data/test.mov" && ! -e "$data/test.mov.kept-by-e2e" ]]; then
    mv "$data/test.mov" "$data/test.mov.kept-by-e2e"
  fi
  KEPT_MOVIES+=("$data")
}

restore_built_data() {
  local data
  for data in "${KEPT_MOVIES[@]}"; do
    rm -f "$data/test.mov"
    if [[ -e "$data/test.mov.kept-by-e2e" ]]; then mv "$data/test.mov.kept-by-e2e" "$data/test.mov"; fi
  done
}

probe() {  # probe FILE ENTRY: one stream field of the video stream
  ffprobe -v error -select_streams v:0 -show_entries "stream=$2" -of default=nw=1:nk=1 "$1"
}

# readers_agree MOVIE WIDTH HEIGHT: ffprobe, GStreamer and mediainfo all read
# the movie as JPEG frames of that size at time scale 600, 20 units each, and
# count the same frames; prints the count.
readers_agree() {
  local movie="$1" width="$2" height="$3" frames info gst gst_frames
  [[ "$(probe "$movie" codec_tag_string)" == jpeg ]] || fail "ffprobe: $movie is not 'jpeg'"
  [[ "$(probe "$movie" width)x$(probe "$movie" height)" == "${width}x$height" ]] ||
    fail "ffprobe: $movie is not ${width}x$height"
  [[ "$(probe "$movie" time_base)" == 1/600 ]] || fail "ffprobe: time base of $movie"
  frames="$(probe "$movie" nb_frames)"
  [[ "$frames" =~ ^[0-9]+$ ]] || fail "ffprobe: no frame count in $movie"
  [[ "$(probe "$movie" duration_ts)" == "$((frames * 20))" ]] || fail "ffprobe: not 20 units a frame"
  info="$(mediainfo --Inform='Video;%Format%|%Width%|%Height%|%FrameCount%' "$movie")"
  [[ "$info" == "JPEG|$width|$height|$frames" ]] || fail "mediainfo: $info, ffprobe $frames frames"
  gst="$(gst-discoverer-1.0 "$movie" 2>&1 || true)"
  grep -q "video #1: JPEG" <<<"$gst" || fail "GStreamer cannot read $movie: $gst"
  gst_frames="$(gst-launch-1.0 filesrc location="$movie" ! qtdemux ! fakesink silent=false -v 2>&1 |
    grep -c 'chain' || true)"
  [[ "$gst_frames" == "$frames" ]] || fail "GStreamer demuxed $gst_frames frames, ffprobe $frames"
  echo "$frames"
}
