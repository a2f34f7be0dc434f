#!/usr/bin/env bash
# Whole-process time of reading a 12-megapixel photograph (4000 × 3000 JPEG, quality 90) with
# pikra-cli info: without a profile, with an embedded Adobe RGB (1998) profile converted to sRGB
# on every core, the same on one core (taskset), and with --no-colour-management; best of RUNS
# runs (default 5) as hyperfine measures them. Needs a built build/bin/pikra-cli, ImageMagick,
# hyperfine and the free ICC profiles (icc-profiles-free).
set -euo pipefail
bash "$(dirname "$0")/../scripts/install-deps.sh" bench
cd "$(dirname "$0")/.."
runs="${RUNS:-5}"
cli="$PWD/build/bin/pikra-cli"
adobe=/usr/share/color/icc/compatibleWithAdobeRGB1998.icc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 4000x3000 gradient:'#e04020'-'#2050d0' -attenuate 0.4 +noise Gaussian -quality 90 "$work/plain.jpg"
convert "$work/plain.jpg" -profile "$adobe" "$work/adobe.jpg"
hyperfine --runs "$runs" --warmup 1 --style basic \
  -n "no profile" "$cli info $work/plain.jpg" \
  -n "Adobe RGB profile, every core" "$cli info $work/adobe.jpg" \
  -n "Adobe RGB profile, one core" "taskset -c 0 $cli info $work/adobe.jpg" \
  -n "Adobe RGB profile, --no-colour-management" "$cli info --no-colour-management $work/adobe.jpg"
