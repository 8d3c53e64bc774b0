#!/bin/bash
# tools/gen-data beside a study's own data: a brush, a picture set of three
# and an empty set folder of the study's, and an empty picture, come out of
# it byte for byte, with no file added; only what is missing is made. The
# brush of an older generator is replaced, the current one kept.
# gen-data runs from a copy of tools/ over program folders of its own, so
# that the built programs' data folders are not touched.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"

root="$E2E_TMP/suite"
mkdir -p "$root/tools/data" "$root/apps/image_reveal/src" "$root/apps/image_tracing/src"
cp "$SUITE_SOURCE_DIR/tools/gen-data" "$root/tools/"
cp "$SUITE_SOURCE_DIR/tools/data/image_reveal.sh" "$SUITE_SOURCE_DIR/tools/data/image_tracing.sh" \
  "$root/tools/data/"
reveal="$root/apps/image_reveal/bin/data"
tracing="$root/apps/image_tracing/bin/data"
mkdir -p "$reveal" "$tracing/images/set4" "$tracing/images/set2"

# The study's own: a 300 x 300 brush, an empty hidden picture, a set 4 of
# three pictures, an empty set 2.
convert -size 300x300 radial-gradient:white-black -alpha copy -fill white -colorize 100 \
  "PNG32:$reveal/brush.png"
: >"$reveal/A.jpg"
for k in 1 2 3; do convert -size 640x480 "xc:rgb($((k * 60)),90,40)" "$tracing/images/set4/image$k.jpg"; done
touch -d '2020-01-02 03:04:05' "$reveal/brush.png" "$reveal/A.jpg" "$tracing/images/set4"/*

# listing FOLDER...: every file below, with its checksum, size and time.
listing() { find "$@" -type f -printf '%p %s %T@\n' | sort && find "$@" -type f -exec sha256sum {} + | sort; }
own_before="$(listing "$reveal/brush.png" "$reveal/A.jpg" "$tracing/images/set4" "$tracing/images/set2")"

"$root/tools/gen-data" || fail "tools/gen-data failed"
"$root/tools/gen-data" || fail "tools/gen-data failed the second time"

own_after="$(listing "$reveal/brush.png" "$reveal/A.jpg" "$tracing/images/set4" "$tracing/images/set2")"
[[ "$own_after" == "$own_before" ]] || fail "the study's own files changed:
before: $own_before
after: $own_after"
[[ "$(identify -format '%wx%h' "$reveal/brush.png")" == 300x300 ]] || fail "the study's brush was replaced"
[[ "$(ls -A "$tracing/images/set4")" == $'image1.jpg\nimage2.jpg\nimage3.jpg' ]] ||
  fail "set 4 was added to: $(ls -A "$tracing/images/set4")"
[[ -z "$(ls -A "$tracing/images/set2")" ]] || fail "the empty set 2 was added to"
[[ ! -e "$tracing/images/set4/image4.jpg" && ! -s "$reveal/A.jpg" ]] || fail "sample files over the study's"
# What the study has not is made: set 1 whole, the background picture.
[[ "$(ls "$tracing/images/set1")" == $'image1.jpg\nimage2.jpg' ]] || fail "set 1 not made: $(ls -A "$tracing/images")"
[[ -z "$(find "$tracing/images" -name '*.part*')" ]] || fail "a set half made is left"
[[ "$(identify -format '%wx%h' "$reveal/B.jpg")" == 1600x1200 ]] || fail "B.jpg not made"

# The brush an older generator made, as it made it (its file's dates are
# its own): replaced by the current brush, which the next run keeps.
rm "$reveal/brush.png"
convert -size 256x256 xc:white \( -size 256x256 radial-gradient:white-black -evaluate pow 1.5 \) \
  -alpha off -compose CopyOpacity -composite "PNG32:$reveal/brush.png"
"$root/tools/gen-data" || fail "tools/gen-data failed over the old brush"
[[ "$(identify -format '%c' "$reveal/brush.png")" == "image_reveal brush 2" ]] ||
  fail "the old generated brush was not replaced"
# Opaque at 0.7 of its radius, where the old one was already half clear.
alpha="$(convert "$reveal/brush.png" -format '%[fx:int(255*p{217,128}.a+0.5)]' info:)"
((alpha == 255)) || fail "the new brush's alpha at 0.7 of its radius is $alpha"
touch -d '2020-01-02 03:04:05' "$reveal/brush.png"
current="$(listing "$reveal/brush.png")"
"$root/tools/gen-data" || fail "tools/gen-data failed over the current brush"
[[ "$(listing "$reveal/brush.png")" == "$current" ]] || fail "the current brush was made again"
echo "sample data ok"
