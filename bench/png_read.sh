#!/usr/bin/env bash
# Whole-process time of reading a 12-megapixel photograph stored as PNG (the retina and astronaut
# photographs of Debian's python3-skimage enlarged to 4243 × 2828 by ImageMagick, and the
# astronaut posterised to 200 colours, still truecolour, which compresses far better): pikra-cli
# info (reading, with the colour count) against netpbm's pngtopnm, which reads through libpng row
# by row (and writes the PNM to the null device), RUNS runs each (default 5) as hyperfine
# measures them. Needs a built build/bin/pikra-cli, ImageMagick, netpbm, hyperfine and
# python3-skimage.
set -euo pipefail
bash "$(dirname "$0")/../scripts/install-deps.sh" bench
cd "$(dirname "$0")/.."
runs="${RUNS:-5}"
cli="$PWD/build/bin/pikra-cli"
data=/usr/lib/python3/dist-packages/skimage/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert "$data/retina.jpg" -resize 4243x2828! "$work/retina.png"
convert "$data/astronaut.png" -resize 4243x2828! "$work/astronaut.png"
convert "$work/astronaut.png" +dither -colors 200 -define png:color-type=2 "$work/posterised.png"
for photo in retina astronaut posterised; do
  hyperfine --runs "$runs" --warmup 1 --style basic \
    -n "pikra-cli info $photo.png" "$cli info $work/$photo.png" \
    -n "pngtopnm $photo.png" "pngtopnm $work/$photo.png"
done
