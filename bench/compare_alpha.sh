#!/usr/bin/env bash
# Whole-process comparison of palettes with opacity on antialiased icons with soft shadows, at
# COLOURS colours (default 64): pikra-cli convert --keep-alpha, without and with --dither, against
# pngquant --nofs and pngquant's default (dithered). Each file is measured against its source by
# RGBA PSNR, the mean of the PSNRs of the two pictures composed over black and over white (Pillow
# decodes every file), by its bytes and by its wall time (best of RUNS runs, default 1,
# OMP_NUM_THREADS=1). The icons are the PNGs of DIR (ICONS=DIR), else those of Debian's
# adwaita-icon-theme that tests/corpora/README.md lists (512-pixel ones scaled to
# 256 by ImageMagick), the ones tuned on named "tuned-…". Prints a row per icon and method, then
# each method's mean and each pikra method's mean and worst margin over pngquant. Needs a built
# build/bin/pikra-cli, pngquant, imagemagick, python3-pil and adwaita-icon-theme.
set -euo pipefail
cd "$(dirname "$0")/.."
export RUNS="${RUNS:-1}" COLOURS="${COLOURS:-64}" CLI="$PWD/build/bin/pikra-cli" OMP_NUM_THREADS=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
icons="${ICONS:-}"
if [ -z "$icons" ]; then
  icons="$work/icons"
  mkdir -p "$icons"
  adwaita=/usr/share/icons/Adwaita
  cp "$adwaita/256x256/places/user-trash.png" "$icons/tuned-user-trash.png"
  cp "$adwaita/256x256/mimetypes/x-package-repository.png" "$icons/tuned-x-package-repository.png"
  convert "$adwaita/512x512/devices/phone.png" -resize 256x256 "$icons/tuned-phone.png"
  convert "$adwaita/512x512/places/folder.png" -resize 256x256 "$icons/tuned-folder.png"
  for f in devices/audio-headphones devices/camera-web devices/computer devices/drive-harddisk devices/input-gaming \
    devices/printer devices/scanner mimetypes/image-x-generic mimetypes/x-office-document mimetypes/package-x-generic \
    places/user-home places/network-server places/folder-music status/avatar-default emblems/emblem-shared; do
    convert "$adwaita/512x512/$f.png" -resize 256x256 "$icons/$(basename "$f").png"
  done
fi

WORK="$work" /usr/bin/python3 - "$icons"/*.png <<'PYTHON'
import os, sys
sys.path.insert(0, "bench")
from best_wall import best_wall
import numpy as np
from PIL import Image

cli, work, runs, n = os.environ["CLI"], os.environ["WORK"], int(os.environ["RUNS"]), os.environ["COLOURS"]
out = f"{work}/out.png"
methods = {
    "pikra": [cli, "convert", "{src}", out, "--colors", n, "--keep-alpha", "--force", "--quiet"],
    "pikra-dither": [cli, "convert", "{src}", out, "--colors", n, "--keep-alpha", "--dither", "--force", "--quiet"],
    "pngquant--nofs": ["pngquant", "--nofs", "-f", "-o", out, n, "{src}"],
    "pngquant": ["pngquant", "-f", "-o", out, n, "{src}"],
}
peer = {"pikra": ["pngquant--nofs", "pngquant"], "pikra-dither": ["pngquant"]}

def rgba(path):
    return np.asarray(Image.open(path).convert("RGBA")).astype(np.float64)

def rgba_psnr(a, b):
    psnrs = []
    for background in (0.0, 255.0):
        shown = [p[..., :3] * p[..., 3:] / 255 + background * (1 - p[..., 3:] / 255) for p in (a, b)]
        mse = ((shown[0] - shown[1]) ** 2).mean()
        psnrs.append(10 * np.log10(255 ** 2 / mse) if mse > 0 else 99.0)
    return sum(psnrs) / 2

rows = {}
print(f"{'icon':34} {'method':16} {'bytes':>7} {'RGBA PSNR':>9} {'wall s':>7}")
for src in sys.argv[1:]:
    name = os.path.basename(src)[:-4]
    source = rgba(src)
    for method, template in methods.items():
        wall = best_wall([src if a == "{src}" else a for a in template], runs)
        psnr = rgba_psnr(source, rgba(out))
        rows[(name, method)] = psnr
        print(f"{name:34} {method:16} {os.path.getsize(out):7d} {psnr:9.2f} {wall:7.3f}")

names = sorted({k[0] for k in rows})
print()
for method in methods:
    print(f"mean {method:16} {np.mean([rows[(i, method)] for i in names]):6.2f} dB")
for method, peers in peer.items():
    for p in peers:
        for group, members in (("tuned", [i for i in names if i.startswith("tuned-")]),
                               ("held out", [i for i in names if not i.startswith("tuned-")])):
            if not members:
                continue
            margins = [rows[(i, method)] - rows[(i, p)] for i in members]
            print(f"{method} vs {p}, {group}: mean {np.mean(margins):+.2f} dB, worst {min(margins):+.2f} dB")
PYTHON
