#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang, build-fuzz/) and runs each of them for FUZZ_SECONDS
# seconds (default 60), all at once, seeded from tests/corpora and tests/data; FUZZ_TARGETS names
# the targets to run (default: all). Crashing inputs are kept in build-fuzz/crashes/<target>/; the
# script fails when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
testdata="tests/corpora"
out=build-fuzz

cmake -S fuzz -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j "$(nproc)"

# Seeds: the corpora of each format and our own fixtures; clipboard blocks are BMP files without
# their 14-byte file header.
seed() {  # seed TARGET FILES...
  local dir="$out/seeds/$1"
  shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/"; done
  return 0
}
shopt -s nullglob globstar
seed png "$testdata"/pngsuite/*.png tests/data/**/*.png
seed jpeg "$testdata"/jpeg/**/*.jpg tests/data/**/*.jpg
seed bmp "$testdata"/bmpsuite/**/*.bmp tests/data/**/*.bmp
seed webp tests/data/**/*.webp
seed avif tests/data/**/*.avif
# More WebP and AVIF seeds, lossy and lossless, made from a few pictures of the PNG suite.
for f in "$testdata"/pngsuite/basn2c08.png "$testdata"/pngsuite/basn6a08.png "$testdata"/pngsuite/basn0g08.png; do
  name=$(basename "$f" .png)
  cwebp -quiet -q 50 "$f" -o "$out/seeds/webp/$name.webp"
  cwebp -quiet -lossless "$f" -o "$out/seeds/webp/$name-lossless.webp"
  avifenc --min 30 --max 40 "$f" "$out/seeds/avif/$name.avif" >/dev/null
  avifenc -l "$f" "$out/seeds/avif/$name-lossless.avif" >/dev/null
done
seed plugins "$testdata"/gif/giflib/*.gif "$testdata"/gif/whatsinagif/*.gif "$testdata"/crashers/* \
  tests/data/**/*.tif tests/data/**/*.webp
seed settings tests/data/**/*.ini
# Colour profiles of the system's colour folders; TIFF files for the EXIF tag reader.
seed profile /usr/share/color/icc/**/*.icc /usr/share/color/icc/**/*.ICM
seed exif tests/data/**/*.tif "$testdata"/**/*.tif
printf '[SOFTWARE\\QUILLO\\Pikra]\nBtn=11110000\nDefSize=10000,10000,0,1,2\nMaxPixels=400000000\n[SPI]\nFolder=/usr/lib/pikra/spi\n' \
  > "$out/seeds/settings/registry.ini"
mkdir -p "$out/seeds/clipboard"
for f in "$testdata"/bmpsuite/**/*.bmp; do
  tail -c +15 "$f" > "$out/seeds/clipboard/$(basename "$f" .bmp).dib"
done

# Input length limits keep the largest picture a few bytes can name within the memory limit.
declare -A max_len=([png]=65536 [jpeg]=16384 [bmp]=65536 [webp]=65536 [avif]=65536 [clipboard]=65536 [plugins]=65536
  [settings]=16384 [profile]=262144 [exif]=65536)
pids=()
targets="${FUZZ_TARGETS:-png jpeg bmp webp avif clipboard plugins settings profile exif}"
for target in $targets; do
  mkdir -p "$out/corpus/$target" "$out/crashes/$target"
  "$out/fuzz_$target" "$out/corpus/$target" "$out/seeds/$target" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -rss_limit_mb=4096 -malloc_limit_mb=4096 \
    -timeout=60 -print_final_stats=1 -artifact_prefix="$out/crashes/$target/" \
    > "$out/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  target=$(echo $targets | cut -d' ' -f$((i + 1)))
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: no crash ($(grep -m1 'stat::number_of_executed_units' "$out/fuzz_$target.log" || true))"
  else
    echo "fuzz_$target: FAILED, see $out/fuzz_$target.log and $out/crashes/$target/"
    status=1
  fi
done
exit $status
