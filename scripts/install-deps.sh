#!/usr/bin/env bash
# Installs the Debian 12 packages that Pikra needs for the purposes named on the command line (default
# run); does nothing when all of them are present. Every purpose includes run.
#   run      building and running Pikra (make run)
#   test     the test suite (make test, make test-sanitize)
#   bench    the benchmarks and the comparison scripts (make bench, bench/*.sh, scripts/bench-engine.sh)
#   fuzz     the libFuzzer targets (make fuzz)
#   package  the Debian package and its checks (make package)
#   all      every purpose
# As root it runs apt-get, with sudo where it is not root; without either it prints the apt-get line
# to run as root and stops with exit status 1.
set -euo pipefail

# Building and running: compiler and build tools, Qt, the picture libraries (libdeflate for reading
# a PNG's image data in one piece), Little CMS for the colour profiles, SANE (loaded at run time), Qt's Japanese translations and a font with Japanese
# glyphs for the window.
run=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev qt6-translations-l10n fonts-noto-cjk
  libpng-dev zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libwebp-dev libavif-dev
  libsane-dev libsane1
  liblcms2-dev
)
# The test suite: GoogleTest, an X server with a clipboard tool, independent decoders and encoders,
# SANE's scanimage for its test device, Pillow and the free ICC profiles for the colour-managed
# references, scikit-image for the structural similarity a reference implementation gives,
# Python to read the command line's JSON lines back and GNU parallel for its sharded
# run, the checks of the desktop entry, the metainfo, the manual pages and the Debian package.
# The benchmarks are built with the suite, so that it also catches code of theirs that no longer
# compiles.
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xclip
  netpbm giflib-tools libjpeg-turbo-progs webp libavif-bin sane-utils
  desktop-file-utils appstream man-db dpkg-dev file lintian
  python3-pil icc-profiles-free python3 parallel python3-skimage
)
# The benchmarks and comparison scripts: the programs they compare with and time by.
bench=(
  libbenchmark-dev netpbm libjpeg-turbo-progs webp libavif-bin optipng imagemagick pngquant bc time hyperfine icc-profiles-free python3-skimage adwaita-icon-theme
)
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes; the WebP and AVIF encoders make
# seeds of their readers.
fuzz=(
  clang libclang-rt-14-dev webp libavif-bin
)
# The Debian package: dpkg-shlibdeps (and file, by which CPack finds the programs) for its
# dependencies, dpkg-buildflags for Debian's hardening flags, lintian to check it.
package=(
  dpkg-dev file lintian
)

wanted=("${run[@]}")
for purpose in "${@:-run}"; do
  case "$purpose" in
    run) ;;
    all) wanted+=("${test[@]}" "${bench[@]}" "${fuzz[@]}" "${package[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    package) wanted+=("${package[@]}") ;;
    *) echo "install-deps: unknown purpose \"$purpose\" (run, test, bench, fuzz, package or all)" >&2; exit 2 ;;
  esac
done

# The packages dpkg reports as installed; everything else wanted is missing, each named once.
declare -A installed=()
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done <<<"$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)"
missing=()
declare -A listed=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || [ -n "${listed[$p]:-}" ] && continue
  listed[$p]=1
  missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

apt=(apt-get -o DPkg::Lock::Timeout=600)
install=("${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  {
    echo "install-deps: Pikra needs Debian packages that are not installed: ${missing[*]}"
    echo "Installing them needs root, and sudo is not installed. Run this as root, then make again:"
    echo "  ${apt[*]} update && ${install[*]}"
  } >&2
  exit 1
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" "${apt[@]}" update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}"
