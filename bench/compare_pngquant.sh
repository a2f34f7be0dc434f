#!/usr/bin/env bash
# Whole-process comparison of palette reduction with pngquant on natural photographs, at 256, 64 and
# 16 colours: pikra-cli convert plain, with --refine, and with --refine --dither --dither-mode
# clamped, against pngquant --nofs and pngquant's default (dithered), each timed as the best of
# RUNS runs (default 3; wall seconds and CPU seconds) and measured by its PSNR against the source
# (ImageMagick's compare). The photographs are those of DIR (PHOTOS=DIR), else the public-domain and
# CC0 photographs that Debian's python3-skimage ships (astronaut, chelsea, coffee, rocket, Hubble
# deep field), taken from the package file without installing it. Needs a built build/bin/pikra-cli,
# pngquant, imagemagick and the time command.
set -euo pipefail
# The programs it compares with and times by: installed, or the apt-get line to run as root.
bash "$(dirname "$0")/../scripts/install-deps.sh" bench
cd "$(dirname "$0")/.."
runs="${RUNS:-3}"
cli="$PWD/build/bin/pikra-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

photos="${PHOTOS:-}"
if [ -z "$photos" ]; then
  (cd "$work" && apt-get download python3-skimage > /dev/null 2>&1 && dpkg -x python3-skimage_*.deb pkg)
  data="$work/pkg/usr/lib/python3/dist-packages/skimage/data"
  photos="$work/photos"
  mkdir -p "$photos"
  for f in astronaut.png chelsea.png coffee.png rocket.jpg hubble_deep_field.jpg; do cp "$data/$f" "$photos/"; done
fi

# best COMMAND...: "wall cpu" of the run with the shortest wall time
best() {
  local best_wall="" best_cpu=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" > /dev/null 2>&1
    read -r wall user sys < "$work/time"
    if [ -z "$best_wall" ] || awk "BEGIN { exit !($wall < $best_wall) }"; then
      best_wall=$wall
      best_cpu=$(awk "BEGIN { print $user + $sys }")
    fi
  done
  echo "$best_wall $best_cpu"
}
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }

printf '%-18s %4s  %-22s %8s %8s %8s\n' photo cols variant wall_s cpu_s psnr_dB
for photo in "$photos"/*; do
  name=$(basename "${photo%.*}")
  src="$work/$name.png"
  "$cli" convert "$photo" "$src"  # the same 24-bit source for both programs
  for n in 256 64 16; do
    declare -A wall=() cpu=() quality=()
    run() {  # run LABEL OUT COMMAND...
      local label=$1 out=$2
      shift 2
      read -r wall[$label] cpu[$label] < <(best "$@")
      quality[$label]=$(psnr "$src" "$out")
      printf '%-18s %4s  %-22s %8s %8s %8s\n' "$name" "$n" "$label" "${wall[$label]}" "${cpu[$label]}" "${quality[$label]}"
    }
    run plain "$work/p.png" "$cli" convert "$src" "$work/p.png" --colors "$n"
    run refine "$work/r.png" "$cli" convert "$src" "$work/r.png" --colors "$n" --refine
    run refine+clamped "$work/c.png" "$cli" convert "$src" "$work/c.png" --colors "$n" --refine --dither \
      --dither-mode clamped
    run pngquant--nofs "$work/q.png" pngquant --nofs -f -o "$work/q.png" "$n" "$src"
    run pngquant "$work/qd.png" pngquant -f -o "$work/qd.png" "$n" "$src"
    awk -v name="$name" -v n="$n" -v rw="${wall[refine]}" -v qw="${wall[pngquant--nofs]}" \
      -v rp="${quality[refine]}" -v qp="${quality[pngquant--nofs]}" -v cw="${wall[refine+clamped]}" \
      -v dw="${wall[pngquant]}" -v cp="${quality[refine+clamped]}" -v dp="${quality[pngquant]}" 'BEGIN {
        printf "%-18s %4s  refine/nofs: time x%.2f, PSNR %+.2f dB; clamped/dithered: time x%.2f, PSNR %+.2f dB\n",
          name, n, rw / qw, rp - qp, cw / dw, cp - dp }'
    unset wall cpu quality
  done
done
