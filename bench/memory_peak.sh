#!/usr/bin/env bash
# Peak memory (VmHWM, the resident high-water mark) of the two programs with a large photograph:
# `pikra-cli variants` of it, and the main window under Xvfb with it open and its eight default
# panels painted (fresh settings), read from /proc when the window reports every panel painted.
# The photographs are scikit-image's coffee.png (python3-skimage) scaled by ImageMagick with a little
# noise to 4000 x 3000 (12 MP) and, with BIG=1, 12000 x 8333 (100 MP), JPEG quality 92; a file given
# as the first argument is measured instead. Needs a built build/bin/pikra and pikra-cli, or BIN=DIR
# naming another folder holding both (an earlier build, to compare).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-$PWD/build/bin}
work=$(mktemp -d)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
coffee=/usr/lib/python3/dist-packages/skimage/data/coffee.png

photo() {  # photo WxH FILE
  convert "$coffee" -filter Lanczos -resize "$1!" -attenuate 0.3 +noise Gaussian -quality 92 "$2"
}

pictures=()
if [ $# -gt 0 ]; then
  pictures=("$@")
else
  photo 4000x3000 "$work/p12.jpg"
  pictures=("$work/p12.jpg")
  if [ "${BIG:-0}" = 1 ]; then
    # ImageMagick needs room for a picture of this size.
    MAGICK_AREA_LIMIT=2GiB MAGICK_MEMORY_LIMIT=4GiB MAGICK_DISK_LIMIT=8GiB photo 12000x8333 "$work/p100.jpg"
    pictures+=("$work/p100.jpg")
  fi
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1

for picture in "${pictures[@]}"; do
  cli=$( { /usr/bin/time -f '%M' "$bin/pikra-cli" variants "$picture" >/dev/null; } 2>&1 | tail -1)
  echo "$(basename "$picture"): pikra-cli variants peak ${cli} kB"
  home="$work/home"
  rm -rf "$home" && mkdir -p "$home"
  log="$work/window.log"
  HOME="$home" DISPLAY="$display" PIKRA_TIMING=1 QT_QPA_PLATFORM=xcb "$bin/pikra" "$picture" 2>"$log" &
  pid=$!
  for _ in $(seq 600); do
    grep -q "panels painted" "$log" 2>/dev/null && break
    sleep 0.1
  done
  # Let the window process the paints queued after the report.
  sleep 1
  hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
  echo "$(basename "$picture"): window peak ${hwm} kB ($(grep "panels painted" "$log" | sed 's/.*opened and //'))"
  if [ -n "${SHOT:-}" ]; then DISPLAY="$display" import -window root "$SHOT"; fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
