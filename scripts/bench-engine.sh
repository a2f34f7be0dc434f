#!/usr/bin/env bash
# Whole-process timings of the engine commands of pikra-cli on photograph-like pictures made from a
# public test photograph (upscaled, with sensor-like noise): the variants of one 12-megapixel
# photograph on one core, and a batch of 100 photographs to 256-colour PNG with one job and with
# every core, next to ImageMagick's mogrify and pngquant on the same pictures; then the same 100
# through convert: many inputs per call against one call per file, and the pipe against the file.
# Usage: scripts/bench-engine.sh [BATCH-WIDTHxHEIGHT] (default 1600x1200), after `make build`.
set -euo pipefail
# The programs it compares with and times by: installed, or the apt-get line to run as root.
bash "$(dirname "$0")/../scripts/install-deps.sh" bench
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$root/build/bin/pikra-cli"
im=convert-im6.q16
batch_size=${1:-1600x1200}
seed_photo="$root/tests/corpora/jpeg/libjpeg-turbo/testorig.png"
work=$(mktemp -d /tmp/pikra-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

# Wall-clock seconds of a command, its output discarded; its processor seconds (user + system) go
# to the file cpu.
seconds() {
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1
  read -r wall user sys <"$work/time"
  echo "scale=2; ($user + $sys) / 1" | bc >"$work/cpu"
  echo "$wall"
}
cpu() { cat "$work/cpu"; }
ratio() { echo "scale=2; $1 / $2" | bc; }

"$im" "$seed_photo" -filter Lanczos -resize 4000x3000! -attenuate 0.6 +noise Gaussian -quality 92 "$work/photo12mp.jpg"
mkdir -p "$work/batch"
for i in $(seq -w 1 100); do
  "$im" "$seed_photo" -roll "+$((10#$i * 2))+$((10#$i % 37))" -modulate "100,$((80 + 10#$i % 40)),$((90 + 10#$i % 20))" \
    -filter Lanczos -resize "${batch_size}!" -attenuate 0.5 +noise Gaussian -quality 90 "$work/batch/p$i.jpg"
done

v1=$(seconds taskset -c 0 "$cli" variants "$work/photo12mp.jpg"); c1=$(cpu)
v2=$(seconds taskset -c 0 "$cli" variants --png-size "$work/photo12mp.jpg"); c2=$(cpu)
echo "variants of a 12-megapixel photograph on one core, default selection: $v1 s ($c1 s processor);"
echo "  with --png-size: $v2 s ($c2 s processor)"

t1=$(seconds "$cli" batch "$work/batch" --condition 256 --format png --dst "$work/out1" --yes --jobs 1); p1=$(cpu)
tn=$(seconds "$cli" batch "$work/batch" --condition 256 --format png --dst "$work/outn" --yes); pn=$(cpu)
same=identical
for f in "$work"/out1/*.png; do cmp -s "$f" "$work/outn/$(basename "$f")" || same=DIFFERENT; done
mkdir -p "$work/mog" && cp "$work"/batch/*.jpg "$work/mog/"
tm=$(seconds bash -c "cd '$work/mog' && mogrify -colors 256 -format png *.jpg"); pm=$(cpu)
mkdir -p "$work/pq" && for f in "$work"/batch/*.jpg; do "$im" "$f" "$work/pq/$(basename "${f%.jpg}").png"; done
tq=$(seconds bash -c "cd '$work/pq' && pngquant --force --ext -q.png 256 p*.png"); pq=$(cpu)
echo "batch of 100 photographs ($batch_size) to 256-colour PNG:"
echo "  pikra-cli --jobs 1: $t1 s ($p1 s processor); --jobs $(nproc): $tn s ($pn s processor); outputs $same"
echo "  mogrify -colors 256 -format png: $tm s ($pm s processor): $(ratio "$tm" "$t1") x pikra --jobs 1, $(ratio "$tm" "$tn") x pikra --jobs $(nproc)"
echo "  pngquant 256 (from PNG files): $tq s ($pq s processor): $(ratio "$tq" "$t1") x pikra --jobs 1"
echo "  bytes: pikra $(cat "$work"/out1/*.png | wc -c), mogrify $(cat "$work"/mog/*.png | wc -c), pngquant $(cat "$work"/pq/*-q.png | wc -c)"

# convert: all inputs in one call (--out-dir, every core) against one process per file, and a pipe.
tc1=$(seconds "$cli" convert "$work"/batch/*.jpg --out-dir "$work/conv1" --format png --colors 256 --jobs 1); pc1=$(cpu)
tcn=$(seconds "$cli" convert "$work"/batch/*.jpg --out-dir "$work/convn" --format png --colors 256); pcn=$(cpu)
tcl=$(seconds bash -c "for f in '$work'/batch/*.jpg; do '$cli' convert \"\$f\" '$work/'loop.png --colors 256; done"); pcl=$(cpu)
csame=identical
for f in "$work"/conv1/*.png; do cmp -s "$f" "$work/convn/$(basename "$f")" || csame=DIFFERENT; done
tpf=$(seconds "$cli" convert "$work/photo12mp.jpg" "$work/file.png" --colors 256); ppf=$(cpu)
tpp=$(seconds bash -c "'$cli' convert - - --colors 256 < '$work/photo12mp.jpg' > '$work/pipe.png'"); ppp=$(cpu)
cmp -s "$work/file.png" "$work/pipe.png" && psame=identical || psame=DIFFERENT
echo "the same 100 photographs through convert to 256-colour PNG:"
echo "  one call, --jobs 1: $tc1 s ($pc1 s processor); one call, --jobs $(nproc): $tcn s ($pcn s processor);"
echo "  one process per file: $tcl s ($pcl s processor); outputs $csame"
echo "12-megapixel photograph to 256-colour PNG: file to file $tpf s ($ppf s processor), pipe to pipe $tpp s ($ppp s processor); outputs $psame"
