#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a package expect there:
# both programs, the scanning helper, the shipped plug-ins, the desktop entry (valid, naming the icon
# and the picture types), the AppStream metadata (valid, with the same picture types, the programs,
# this version and screenshots that the repository holds), the icon at every size, the licence, and
# both manual pages, compressed, formatting without a warning.
set -euo pipefail
build=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() { [ -e "$prefix/$1" ] || { echo "missing: $1"; status=1; }; }
metainfo=share/metainfo/io.github.pikra.Pikra.metainfo.xml
for f in bin/pikra bin/pikra-cli lib/pikra/pikra-scan lib/pikra/spi/gif.spi lib/pikra/spi/tiff.spi \
         lib/pikra/spi/webp.spi lib/pikra/spi/avif.spi \
         share/applications/pikra.desktop $metainfo share/icons/hicolor/scalable/apps/pikra.svg \
         share/man/man1/pikra.1.gz share/man/man1/pikra-cli.1.gz share/pikra/help/menu.html \
         share/pikra/help/f0001.html share/doc/pikra/copyright; do
  expect "$f"
done
# The changelog, signed by a maintainer, belongs to the Debian package alone.
[ -e "$prefix/share/doc/pikra/changelog.gz" ] && { echo "a plain install carries the package's changelog"; status=1; }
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

appstreamcli validate --no-net "$prefix/$metainfo" >/dev/null || { appstreamcli validate --no-net "$prefix/$metainfo"; status=1; }
entry_types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_types=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$prefix/$metainfo" | sort)
[ "$entry_types" = "$metainfo_types" ] || {
  echo "the metainfo's picture types differ from the desktop entry's:"
  diff <(echo "$entry_types") <(echo "$metainfo_types") || true
  status=1
}
for program in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$prefix/$metainfo"); do
  expect "bin/$program"
done
version=$(sed -n 's/^project(Pikra VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
grep -q "<release version=\"$version\"" "$prefix/$metainfo" || { echo "the metainfo has no release $version"; status=1; }
for shot in $(sed -n 's|.*<image>.*/desktop/screenshots/\(.*\)</image>.*|\1|p' "$prefix/$metainfo"); do
  [ -f "$source_dir/desktop/screenshots/$shot" ] || { echo "screenshot $shot is not in desktop/screenshots"; status=1; }
done

for page in pikra pikra-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "manual page $page(1): $warnings"; status=1; }
done
[ $status -eq 0 ] && echo "install layout: 1 passed, 0 failed"
exit $status
