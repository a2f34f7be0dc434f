#!/usr/bin/env bash
# Whole-process timings of the engine commands of pikra-cli on photograph-like pictures made from a
# public test photograph (upscaled, with sensor-like noise): the variants of one 12-megapixel
# photograph on one core, and a batch of 100 photographs to 256-colour PNG with one job and with
# every core, next to ImageMagick's mogrify and pngquant on the same pictures.
# Usage: scripts/bench-engine.sh [BATCH-WIDTHxHEIGHT] (default 1600x1200), after `make build`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$root/build/bin/pikra-cli"
im=convert-im6.q16
batch_size=${1:-1600x1200}
seed_photo="$root/../shared/testdata/jpeg/libjpeg-turbo/testorig.png"
work=$(mktemp -d /tmp/pikra-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

# Wall-clock seconds of a command, its output discarded.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "scale=2; ($end - $start) / 1" | bc
}
ratio() { echo "scale=2; $1 / $2" | bc; }

"$im" "$seed_photo" -filter Lanczos -resize 4000x3000! -attenuate 0.6 +noise Gaussian -quality 92 "$work/photo12mp.jpg"
mkdir -p "$work/batch"
for i in $(seq -w 1 100); do
  "$im" "$seed_photo" -roll "+$((10#$i * 2))+$((10#$i % 37))" -modulate "100,$((80 + 10#$i % 40)),$((90 + 10#$i % 20))" \
    -filter Lanczos -resize "${batch_size}!" -attenuate 0.5 +noise Gaussian -quality 90 "$work/batch/p$i.jpg"
done

v1=$(seconds taskset -c 0 "$cli" variants "$work/photo12mp.jpg")
v2=$(seconds taskset -c 0 "$cli" variants --png-size "$work/photo12mp.jpg")
echo "variants of a 12-megapixel photograph, default selection, one core: $v1 s; with --png-size: $v2 s"

t1=$(seconds "$cli" batch "$work/batch" --condition 256 --format png --dst "$work/out1" --yes --jobs 1)
tn=$(seconds "$cli" batch "$work/batch" --condition 256 --format png --dst "$work/outn" --yes)
same=identical
for f in "$work"/out1/*.png; do cmp -s "$f" "$work/outn/$(basename "$f")" || same=DIFFERENT; done
mkdir -p "$work/mog" && cp "$work"/batch/*.jpg "$work/mog/"
tm=$(seconds bash -c "cd '$work/mog' && mogrify -colors 256 -format png *.jpg")
mkdir -p "$work/pq" && for f in "$work"/batch/*.jpg; do "$im" "$f" "$work/pq/$(basename "${f%.jpg}").png"; done
tq=$(seconds bash -c "cd '$work/pq' && pngquant --force --ext -q.png 256 p*.png")
echo "batch of 100 photographs ($batch_size) to 256-colour PNG:"
echo "  pikra-cli --jobs 1: $t1 s; --jobs $(nproc): $tn s (outputs $same)"
echo "  mogrify -colors 256 -format png: $tm s ($(ratio "$tm" "$t1") x pikra --jobs 1, $(ratio "$tm" "$tn") x pikra --jobs $(nproc))"
echo "  pngquant 256 (from PNG files): $tq s ($(ratio "$tq" "$t1") x pikra --jobs 1)"
echo "  bytes: pikra $(cat "$work"/out1/*.png | wc -c), mogrify $(cat "$work"/mog/*.png | wc -c), pngquant $(cat "$work"/pq/*-q.png | wc -c)"
