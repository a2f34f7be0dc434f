#!/usr/bin/env bash
# Whole-process comparison of JPEG writing: `pikra-cli convert photo.bmp out.jpg --quality 80`
# against `cjpeg -quality 80 photo.bmp` on a 12-megapixel photograph (a photograph of
# tests/corpora scaled to 4000 x 3000 with netpbm), best of RUNS runs each (default 5). Needs a built
# build/bin/pikra-cli, cjpeg (libjpeg-turbo-progs) and netpbm.
set -euo pipefail
# The programs it compares with and times by: installed, or the apt-get line to run as root.
bash "$(dirname "$0")/../scripts/install-deps.sh" bench
cd "$(dirname "$0")/.."
runs="${RUNS:-5}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bmptopnm tests/corpora/jpeg/libjpeg-turbo/vgl_6434_0018a.bmp 2>/dev/null |
  pamscale -xsize 4000 -ysize 3000 2>/dev/null | ppmtobmp -bpp 24 > "$work/photo.bmp" 2>/dev/null

best() {  # best RUNS COMMAND...: the shortest wall time in seconds
  local best=""
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    t=$(awk "BEGIN { print $end - $start }")
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
  done
  echo "$best"
}

ours=$(best build/bin/pikra-cli convert "$work/photo.bmp" "$work/out.jpg" --quality 80)
theirs=$(best sh -c "cjpeg -quality 80 '$work/photo.bmp' > '$work/cjpeg.jpg'")
printf 'pikra-cli convert: %.3f s (%d bytes)\n' "$ours" "$(stat -c %s "$work/out.jpg")"
printf 'cjpeg:             %.3f s (%d bytes)\n' "$theirs" "$(stat -c %s "$work/cjpeg.jpg")"
printf 'ratio:             %.2f\n' "$(awk "BEGIN { print $ours / $theirs }")"
