#!/usr/bin/env bash
# Whole-process cost of --refine against the plain reduction, at 16, 64 and 256 colours, as
# hyperfine measures it (RUNS runs each, default 10, after one warm-up): a batch of small
# photographs (every PNG that Debian's python3-skimage installs, about 0.1-0.4 megapixels each,
# converted side by side by one pikra-cli convert) and, with BIG=1, one 12-megapixel photograph
# (the retina photograph enlarged to 4243 x 2828), there beside pngquant --nofs on one thread.
# Prints hyperfine's table (wall mean, user and system CPU) for each pair. Needs a built
# build/bin/pikra-cli, hyperfine, ImageMagick, pngquant and python3-skimage.
set -euo pipefail
bash "$(dirname "$0")/../scripts/install-deps.sh" bench
cd "$(dirname "$0")/.."
runs="${RUNS:-10}"
cli="$PWD/build/bin/pikra-cli"
data=/usr/lib/python3/dist-packages/skimage/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
photos=$(ls "$data"/*.png | tr '\n' ' ')
for n in 16 64 256; do
  hyperfine --runs "$runs" --warmup 1 --style basic -N --ignore-failure \
    -n "batch plain $n" "$cli convert $photos --out-dir $work/out --colors $n" \
    -n "batch --refine $n" "$cli convert $photos --out-dir $work/out --colors $n --refine"
done
if [ "${BIG:-0}" = 1 ]; then
  convert "$data/retina.jpg" -resize 4243x2828! "$work/retina12.png"
  for n in 16 64 256; do
    OMP_NUM_THREADS=1 hyperfine --runs "$runs" --warmup 1 --style basic -N \
      -n "12 MP plain $n" "$cli convert $work/retina12.png $work/o.png --colors $n" \
      -n "12 MP --refine $n" "$cli convert $work/retina12.png $work/o.png --colors $n --refine" \
      -n "12 MP pngquant --nofs $n" "pngquant --nofs -f -o $work/q.png $n $work/retina12.png"
  done
fi
