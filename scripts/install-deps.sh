#!/usr/bin/env bash
# Installs the Debian packages Pikra needs to build, test and run; does nothing when all are present.
set -euo pipefail
packages=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev qt6-translations-l10n libpng-dev zlib1g-dev libjpeg62-turbo-dev
  libgif-dev libtiff-dev libwebp-dev libsane-dev libsane1 sane-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xclip netpbm giflib-tools libjpeg-turbo-progs
  fonts-noto-cjk desktop-file-utils man-db
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
