#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a package expect there:
# both programs, the scanning helper, the shipped plug-ins, the desktop entry (valid, naming the icon
# and the picture types), the icon at every size, and the manual page.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() { [ -e "$prefix/$1" ] || { echo "missing: $1"; status=1; }; }
for f in bin/pikra bin/pikra-cli lib/pikra/pikra-scan lib/pikra/spi/gif.spi lib/pikra/spi/tiff.spi \
         lib/pikra/spi/webp.spi lib/pikra/spi/avif.spi \
         share/applications/pikra.desktop share/icons/hicolor/scalable/apps/pikra.svg \
         share/man/man1/pikra-cli.1 share/pikra/help/menu.html share/pikra/help/f0001.html; do
  expect "$f"
done
for size in 16 24 32 48 64 128 256; do expect "share/icons/hicolor/${size}x${size}/apps/pikra.png"; done
[ -x "$prefix/bin/pikra-cli" ] && "$prefix/bin/pikra-cli" formats | grep -q 'gif' \
  || { echo "installed pikra-cli does not list the shipped plug-ins"; status=1; }

entry="$prefix/share/applications/pikra.desktop"
desktop-file-validate "$entry" || status=1
grep -qx 'Exec=pikra %f' "$entry" || { echo "entry does not pass the file to open"; status=1; }
grep -qx 'Icon=pikra' "$entry" || { echo "entry does not name the icon"; status=1; }
for type in image/bmp image/png image/jpeg image/gif image/tiff image/webp image/avif; do
  grep -q "^MimeType=.*$type;" "$entry" || { echo "entry lacks $type"; status=1; }
done
man -l "$prefix/share/man/man1/pikra-cli.1" >/dev/null 2>&1 || { echo "manual page does not format"; status=1; }
[ $status -eq 0 ] && echo "install layout: 1 passed, 0 failed"
exit $status
