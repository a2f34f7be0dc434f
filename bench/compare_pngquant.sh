#!/usr/bin/env bash
# Whole-process comparison of palette reduction with pngquant and ImageMagick on natural
# photographs, at 16, 64 and 256 colours: pikra-cli convert plain, with --refine, and with --refine
# --dither and the fine and clamped diffusions, against pngquant --nofs and pngquant's default
# (dithered), and ImageMagick's -colors without and with its diffusion. Each run is timed as the
# best of RUNS runs (default 1; wall seconds, OMP_NUM_THREADS=1 as the peers' single-thread time)
# and measured against the source by PSNR and SSIM (scikit-image's peak_signal_noise_ratio and
# structural_similarity over RGB) and by its file's bytes. The photographs are those of DIR
# (PHOTOS=DIR), else the public-domain and CC0 photographs that Debian's python3-skimage installs
# (tests/corpora/README.md lists them, the pictures tuned on and the held-out ones); BIG=1 adds a
# 12-megapixel enlargement of the retina photograph for the times. Prints every row, then the
# means per count and method, then each method's mean and worst PSNR against its peer
# (pngquant --nofs for the undithered, pngquant's default for the dithered). Needs a built
# build/bin/pikra-cli, pngquant, imagemagick and python3-skimage.
set -euo pipefail
cd "$(dirname "$0")/.."
export RUNS="${RUNS:-1}" CLI="$PWD/build/bin/pikra-cli" OMP_NUM_THREADS=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=/usr/lib/python3/dist-packages/skimage/data
photos="${PHOTOS:-}"
if [ -z "$photos" ]; then
  photos="$work/photos"
  mkdir -p "$photos"
  for f in astronaut.png chelsea.png coffee.png rocket.jpg hubble_deep_field.jpg retina.jpg ihc.png grass.png \
    gravel.png; do cp "$data/$f" "$photos/"; done
fi
if [ "${BIG:-0}" = 1 ]; then convert "$data/retina.jpg" -resize 4243x2828! "$photos/retina12mp.png"; fi

WORK="$work" /usr/bin/python3 - "$photos"/* <<'EOF'
import os, subprocess, sys
sys.path.insert(0, "bench")
from best_wall import best_wall
import numpy as np
from PIL import Image
from skimage.metrics import peak_signal_noise_ratio, structural_similarity

cli, work, runs = os.environ["CLI"], os.environ["WORK"], int(os.environ["RUNS"])
out = f"{work}/out.png"
methods = {
    "pikra": lambda src, n: [cli, "convert", src, out, "--colors", str(n)],
    "pikra-refine": lambda src, n: [cli, "convert", src, out, "--colors", str(n), "--refine"],
    "pikra-refine-fine": lambda src, n: [cli, "convert", src, out, "--colors", str(n), "--refine", "--dither",
                                         "--dither-mode", "fine"],
    "pikra-refine-clamped": lambda src, n: [cli, "convert", src, out, "--colors", str(n), "--refine", "--dither",
                                            "--dither-mode", "clamped"],
    "pngquant--nofs": lambda src, n: ["pngquant", "--nofs", "-f", "-o", out, str(n), src],
    "pngquant": lambda src, n: ["pngquant", "-f", "-o", out, str(n), src],
    "magick-nodither": lambda src, n: ["convert", src, "+dither", "-colors", str(n), "PNG8:" + out],
    "magick": lambda src, n: ["convert", src, "-colors", str(n), "PNG8:" + out],
}
peer = {"pikra": "pngquant--nofs", "pikra-refine": "pngquant--nofs", "pikra-refine-fine": "pngquant",
        "pikra-refine-clamped": "pngquant", "magick-nodither": "pngquant--nofs", "magick": "pngquant"}

def rgb(path):
    return np.asarray(Image.open(path).convert("RGB"))

rows = {}
print(f"{'photo':18s} {'n':>4s} {'method':22s} {'bytes':>9s} {'wall_s':>7s} {'psnr_dB':>8s} {'ssim':>7s}")
for photo in sys.argv[1:]:
    name = os.path.splitext(os.path.basename(photo))[0]
    src = f"{work}/{name}.png"
    subprocess.run([cli, "convert", photo, src], check=True)  # the same 24-bit source for every program
    a = rgb(src)
    for n in (16, 64, 256):
        for method, command in methods.items():
            wall = best_wall(command(src, n), runs)
            b = rgb(out)
            psnr = peak_signal_noise_ratio(a, b, data_range=255)
            ssim = structural_similarity(a, b, channel_axis=2, data_range=255)
            size = os.path.getsize(out)
            rows[(name, n, method)] = (size, wall, psnr, ssim)
            print(f"{name:18s} {n:4d} {method:22s} {size:9d} {wall:7.3f} {psnr:8.3f} {ssim:7.4f}", flush=True)

names = sorted({k[0] for k in rows})
print(f"\nmeans over {len(names)} photographs")
print(f"{'n':>4s} {'method':22s} {'bytes':>9s} {'wall_s':>7s} {'psnr_dB':>8s} {'ssim':>7s} {'vs peer':>24s}")
for n in (16, 64, 256):
    for method in methods:
        r = [rows[(name, n, method)] for name in names]
        # A lossless result (a grey photograph at 256 colours) has no finite PSNR: left out of the
        # PSNR means and margins.
        finite = [x[2] for x in r if np.isfinite(x[2])]
        line = f"{n:4d} {method:22s} {np.mean([x[0] for x in r]):9.0f} {np.mean([x[1] for x in r]):7.3f} " \
               f"{np.mean(finite) if finite else float('inf'):8.3f} {np.mean([x[3] for x in r]):7.4f}"
        if method in peer and peer[method] != method:
            d = [rows[(name, n, method)][2] - rows[(name, n, peer[method])][2] for name in names
                 if np.isfinite(rows[(name, n, method)][2]) and np.isfinite(rows[(name, n, peer[method])][2])]
            if d:
                line += f"  {peer[method]}: {np.mean(d):+.2f} (worst {min(d):+.2f}) dB over {len(d)}"
        print(line)
EOF
