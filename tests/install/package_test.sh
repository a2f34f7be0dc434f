#!/usr/bin/env bash
# Packs the build as `make package` does (CPack's DEB generator) and checks the .deb as a Debian user
# gets it: lintian finds no error, the control fields carry the dependencies dpkg-shlibdeps found,
# it holds both programs, the scanning helper, the plug-ins, help, the desktop entry, the metainfo, both manual pages,
# the copyright file and the changelog; and unpacked into a scratch root, its pikra-cli finds the
# plug-ins beside it and reads GIF and TIFF pictures as netpbm does.
set -uo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
fail() { echo "FAIL: $*"; status=1; }

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=Pikra test build <pikra-test@example.org>" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "package: 0 passed, 1 failed"; exit 1; }
deb=$(ls "$work"/out/pikra_*.deb)

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pikra ] || fail "package name is $(field Package)"
version=$(sed -n 's/^project(Pikra VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), not the program's $version"
for dependency in libc6 libstdc++6 libqt6widgets6 libpng16-16 libjpeg62-turbo libgif7 libtiff6 libwebp7 libavif15; do
  [[ ", $(field Depends)" == *", $dependency "* ]] || fail "Depends lacks $dependency: $(field Depends)"
done

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||' >"$work/contents"
for f in usr/bin/pikra usr/bin/pikra-cli usr/lib/pikra/pikra-scan usr/lib/pikra/spi/gif.spi usr/lib/pikra/spi/tiff.spi \
         usr/lib/pikra/spi/webp.spi usr/lib/pikra/spi/avif.spi usr/share/pikra/help/menu.html usr/share/applications/pikra.desktop \
         usr/share/metainfo/io.github.pikra.Pikra.metainfo.xml usr/share/man/man1/pikra.1.gz \
         usr/share/man/man1/pikra-cli.1.gz usr/share/doc/pikra/copyright usr/share/doc/pikra/changelog.gz \
         usr/share/icons/hicolor/scalable/apps/pikra.svg; do
  grep -qx "$f" "$work/contents" || fail "package lacks /$f"
done
grep -q tmpindex "$work/contents" && fail "package holds a help frameset"

root=$work/root
dpkg-deb -x "$deb" "$root"
[ "$(gzip -dc "$root/usr/share/doc/pikra/changelog.gz" | head -1)" = "pikra ($version) unstable; urgency=medium" ] \
  || fail "the changelog's newest entry is not version $version"
gzip -dc "$root/usr/share/doc/pikra/changelog.gz" | grep -q '^ -- Pikra test build <pikra-test@example.org>  ' \
  || fail "the changelog is not signed by the package's maintainer"
[ "$(field Maintainer)" = "Pikra test build <pikra-test@example.org>" ] || fail "Maintainer is $(field Maintainer)"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
cli=$root/usr/bin/pikra-cli
"$cli" formats >"$work/formats" 2>&1 || fail "unpacked pikra-cli formats failed: $(cat "$work/formats")"
for mask in '*.gif' '*.tif' '*.webp' '*.avif'; do
  awk -F '\t' -v mask="$mask" '$2 == mask { found = 1 } END { exit !found }' "$work/formats" \
    || fail "unpacked pikra-cli lists no plug-in for $mask"
done
convert_like() {  # convert_like PICTURE NETPBM-DECODER
  "$cli" convert "$1" "$work/out.png" --colors 16M >/dev/null 2>&1 || { fail "unpacked pikra-cli cannot convert $1"; return; }
  pngtopnm "$work/out.png" >"$work/ours.ppm" && "$2" "$1" >"$work/theirs.ppm" 2>/dev/null
  cmp -s "$work/ours.ppm" "$work/theirs.ppm" || fail "unpacked pikra-cli reads $1 unlike $2"
}
convert_like "$source_dir/tests/corpora/gif/giflib/porsche.gif" giftopnm
convert_like "$source_dir/tests/data/plugins/rgb.tif" tifftopnm

[ $status -eq 0 ] && echo "package: 1 passed, 0 failed"
exit $status
