#!/usr/bin/env bash
# Whole-process comparison of `pikra-cli smallest` at a quality floor (FLOOR dB, default 38) with
# the lowest quality reaching the same floor of cjpeg -optimize, cwebp -m 6 and avifenc (each found
# by bisection), and with pngquant --nofs 256: bytes, PSNR and wall seconds per picture (for the
# other tools the one encode at the chosen quality). PSNR is ImageMagick's over red, green and blue,
# the figure of the panels. The photographs are those of DIR (PHOTOS=DIR), else the CC0 and
# public-domain photographs coffee and rocket that Debian's python3-skimage ships and its Hubble
# deep field scaled to 0.4 megapixels. Needs a built build/bin/pikra-cli, libjpeg-turbo-progs, webp,
# libavif-bin, pngquant, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
floor="${FLOOR:-38}"
cli="$PWD/build/bin/pikra-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

photos="${PHOTOS:-}"
if [ -z "$photos" ]; then
  data=/usr/lib/python3/dist-packages/skimage/data
  if [ ! -d "$data" ]; then
    (cd "$work" && apt-get download python3-skimage > /dev/null 2>&1 && dpkg -x python3-skimage_*.deb pkg)
    data="$work/pkg/usr/lib/python3/dist-packages/skimage/data"
  fi
  photos="$work/photos"
  mkdir -p "$photos"
  convert "$data/coffee.png" "$photos/coffee.png"
  convert "$data/rocket.jpg" "$photos/rocket.png"
  convert "$data/hubble_deep_field.jpg" -resize 68% "$photos/hubble.png"
fi

# compare exits with 1 when the pictures differ.
psnr() { { compare -metric PSNR "$1" "$2" null: 2>&1 || true; } | awk '{ print ($1 == "inf" ? 999 : $1) }'; }
reaches() { awk "BEGIN { exit !($1 >= $floor) }"; }
seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; e=$(date +%s.%N); awk "BEGIN { printf \"%.2f\", $e - $s }"; }

# lowest LO HI ENCODE DECODE: the lowest quality of LO … HI whose file reaches the floor (bisection);
# ENCODE q writes $work/t.out, DECODE writes $work/t.png.
lowest() {
  local lo=$1 hi=$2 encode=$3 decode=$4
  while [ "$lo" -lt "$hi" ]; do
    local mid=$(((lo + hi) / 2))
    $encode "$mid" && $decode
    if reaches "$(psnr "$src" "$work/t.png")"; then hi=$mid; else lo=$((mid + 1)); fi
  done
  echo "$lo"
}
jpeg_enc() { cjpeg -optimize -quality "$1" "$work/src.ppm" > "$work/t.out"; }
jpeg_dec() { djpeg "$work/t.out" | pnmtopng > "$work/t.png" 2>/dev/null; }
webp_enc() { cwebp -quiet -m 6 -q "$1" "$src" -o "$work/t.out"; }
webp_dec() { dwebp -quiet "$work/t.out" -o "$work/t.png"; }
avif_enc() { avifenc -j all -s 6 --min "$1" --max "$1" "$src" "$work/t.out" > /dev/null; }  # quantiser: lower is better
avif_dec() { avifdec "$work/t.out" "$work/t.png" > /dev/null; }

row() { printf '%-8s %-26s %9s %8s %7s\n' "$@"; }
row photo tool bytes psnr_dB wall_s
for photo in "$photos"/*; do
  name=$(basename "${photo%.*}")
  src="$work/$name.png"
  convert "$photo" -strip "$src"
  pngtopnm "$src" > "$work/src.ppm" 2>/dev/null
  mkdir -p "$work/out" && rm -f "$work/out"/*
  t=$(seconds "$cli" smallest "$src" "$work/out" --min-psnr "$floor")
  chosen=$(ls "$work/out")
  case "$chosen" in
    *.webp) dwebp -quiet "$work/out/$chosen" -o "$work/t.png" ;;
    *.avif) avifdec "$work/out/$chosen" "$work/t.png" > /dev/null ;;
    *.jpg) djpeg "$work/out/$chosen" | pnmtopng > "$work/t.png" 2>/dev/null ;;
    *) convert "$work/out/$chosen" "$work/t.png" ;;
  esac
  row "$name" "pikra smallest (${chosen##*.})" "$(stat -c %s "$work/out/$chosen")" "$(psnr "$src" "$work/t.png")" "$t"

  q=$(lowest 1 100 jpeg_enc jpeg_dec)
  t=$(seconds jpeg_enc "$q"); jpeg_dec
  row "$name" "cjpeg -optimize q$q" "$(stat -c %s "$work/t.out")" "$(psnr "$src" "$work/t.png")" "$t"
  q=$(lowest 0 100 webp_enc webp_dec)
  t=$(seconds webp_enc "$q"); webp_dec
  row "$name" "cwebp -m 6 q$q" "$(stat -c %s "$work/t.out")" "$(psnr "$src" "$work/t.png")" "$t"
  # The quantiser falls as the quality rises: bisect on 63 − quantiser.
  avif_by_quality() { avif_enc $((63 - $1)); }
  q=$(lowest 0 63 avif_by_quality avif_dec)
  t=$(seconds avif_enc $((63 - q))); avif_dec
  row "$name" "avifenc -s 6 quantiser $((63 - q))" "$(stat -c %s "$work/t.out")" "$(psnr "$src" "$work/t.png")" "$t"
  t=$(seconds sh -c "pngquant --nofs --force 256 --output '$work/t.png' '$src'")
  p=$(psnr "$src" "$work/t.png")
  below=""
  reaches "$p" || below=" (below)"
  row "$name" "pngquant --nofs 256$below" "$(stat -c %s "$work/t.png")" "$p" "$t"
done
