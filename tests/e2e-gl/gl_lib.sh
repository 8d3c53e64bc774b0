# Steps shared by the end-to-end scripts of the GL programs, on top of
# tests/support/e2e_lib.sh.

# install_program NAME: a copy of the built program in the scratch folder,
# with its own data folder holding links to the sample files, so that what
# it writes stays out of the source tree and parallel runs do not meet.
install_program() {
  local name="$1" built="$SUITE_SOURCE_DIR/apps/$1/bin"
  [[ -x "$built/$name" ]] || fail "$name is not built"
  mkdir -p "$E2E_TMP/app/data"
  cp "$built/$name" "$E2E_TMP/app/$name"
  if [[ -d "$built/data" ]]; then
    cp -rs "$built/data/." "$E2E_TMP/app/data/"
    rm -f "$E2E_TMP/app/data/test.mov"
  fi
  PROGRAM="$E2E_TMP/app/$name"
  DATA="$E2E_TMP/app/data"
}

# mean_rgb FILE X Y W H: prints the mean "R G B" (0..255) of a rectangle.
mean_rgb() {
  convert "$1" -crop "${4}x${5}+$2+$3" +repage -scale 1x1\! -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d\n",$1,$2,$3}'
}
