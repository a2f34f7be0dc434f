#!/usr/bin/env bash
# Whole-process comparison of eight panels of which two are WebP and two AVIF on a 12-megapixel
# photograph (PHOTO=FILE, else a 4000 x 3000 mosaic of 500 x 500 cells of the CC0 and public-domain
# photographs that Debian's python3-skimage ships, near their own scale): `pikra-cli variants`
# with the tags 16色, 256色, JPEG 80 % and 90 %, WebP 50 % and 80 %, AVIF 50 % and 80 % (every panel
# with its size and PSNR), the same with the four WebP and AVIF panels alone, against cwebp and
# avifenc making the same four files with the same settings (cwebp -m 4; avifenc with libaom at
# speed 6, 4:2:0, full range, the quantiser Pikra uses, on all cores), one after the other and four
# at once. Best of RUNS runs each (default 3); bytes of every file. Needs a built build/bin/pikra-cli,
# webp, libavif-bin and imagemagick.
set -euo pipefail
bash "$(dirname "$0")/../scripts/install-deps.sh" bench
cd "$(dirname "$0")/.."
runs="${RUNS:-3}"
cli="$PWD/build/bin/pikra-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${PHOTO:-}" ]; then
  convert "$PHOTO" -strip "$work/photo.png"
else
  data=/usr/lib/python3/dist-packages/skimage/data
  if [ ! -d "$data" ]; then
    (cd "$work" && apt-get download python3-skimage > /dev/null 2>&1 && dpkg -x python3-skimage_*.deb pkg)
    data="$work/pkg/usr/lib/python3/dist-packages/skimage/data"
  fi
  names=(astronaut.png chelsea.png coffee.png hubble_deep_field.jpg motorcycle_left.png rocket.jpg retina.jpg)
  for i in "${!names[@]}"; do
    convert "$data/${names[$i]}" -resize 500x500^ -gravity center -extent 500x500 "$work/cell$i.png" 2>/dev/null
  done
  cells=()
  for k in $(seq 0 47); do cells+=("$work/cell$(( k * 3 % 7 )).png"); done
  montage "${cells[@]}" -tile 8x6 -geometry 500x500+0+0 "$work/photo.png"
fi
convert "$work/photo.png" -type truecolor BMP3:"$work/photo.bmp"

best() {  # best RUNS COMMAND...: the shortest wall time in seconds
  local best=""
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    t=$(awk "BEGIN { print $end - $start }")
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
  done
  echo "$best"
}

# The quantiser of an AVIF quality, as Pikra's writer computes it.
quantiser() { echo $(( ((100 - $1) * 63 + 50) / 100 )); }
webp() { cwebp -quiet -q "$1" -m 4 "$work/photo.png" -o "$work/cwebp$1.webp"; }
avif() {
  local q; q=$(quantiser "$1")
  avifenc -c aom -s 6 -j all -d 8 -y 420 -r full --min "$q" --max "$q" "$work/photo.png" "$work/avifenc$1.avif" > /dev/null
}
one_after_the_other() { webp 50 && webp 80 && avif 50 && avif 80; }
four_at_once() { webp 50 & webp 80 & avif 50 & avif 80 & wait; }
export -f webp avif quantiser
export work

eight=$(best "$cli" variants "$work/photo.bmp" --tags 4,8,jpeg80,jpeg90,webp50,webp80,avif50,avif80 --json)
four=$(best "$cli" variants "$work/photo.bmp" --tags webp50,webp80,avif50,avif80 --save-dir "$work/pikra")
sequential=$(best one_after_the_other)
parallel=$(best four_at_once)
printf 'pikra-cli variants, 8 panels (2 WebP, 2 AVIF):  %.2f s\n' "$eight"
printf 'pikra-cli variants, the 4 WebP and AVIF panels: %.2f s\n' "$four"
printf 'cwebp and avifenc, one after the other:         %.2f s\n' "$sequential"
printf 'cwebp and avifenc, four at once:                %.2f s\n' "$parallel"
for q in 50 80; do
  printf 'WebP %d %%: pikra %d bytes, cwebp %d bytes\n' "$q" "$(stat -c %s "$work/pikra/photo_WebP$q%.webp")" \
    "$(stat -c %s "$work/cwebp$q.webp")"
  printf 'AVIF %d %%: pikra %d bytes, avifenc %d bytes\n' "$q" "$(stat -c %s "$work/pikra/photo_AVIF$q%.avif")" \
    "$(stat -c %s "$work/avifenc$q.avif")"
done
