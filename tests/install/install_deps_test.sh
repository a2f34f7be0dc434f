#!/usr/bin/env bash
# The set-up script against stand-ins for id, dpkg-query, apt-get and sudo (nothing is installed):
# as root it installs what is missing through apt-get with the lock timeout, as a user with sudo
# through sudo, as a user without sudo it prints the apt-get line to run as root and stops with exit
# status 1, it does nothing when everything is installed, and it refuses an unknown purpose.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stubs=$work/stubs
mkdir -p "$stubs"
ln -s "$(command -v env)" "$stubs/env"
# id -u prints STUB_UID; dpkg-query reports the packages of STUB_INSTALLED as installed and the
# others as known but removed (their configuration files left); apt-get and sudo log their arguments.
cat >"$stubs/id" <<'EOF'
#!/bin/bash
echo "$STUB_UID"
EOF
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/bash
for a in "$@"; do
  case "$a" in -*) ;; *) if [[ " $STUB_INSTALLED " == *" $a "* ]]; then echo "$a installed"; else echo "$a config-files"; fi ;; esac
done
EOF
for tool in apt-get sudo; do
  printf '#!/bin/bash\necho "%s $*" >>"$STUB_LOG"\n' "$tool" >"$stubs/$tool"
done
chmod +x "$stubs"/*

run_pkgs="g++ cmake ninja-build make pkg-config qt6-base-dev qt6-translations-l10n fonts-noto-cjk libpng-dev zlib1g-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libwebp-dev libavif-dev libsane-dev libsane1 liblcms2-dev"
all_but_xclip="$run_pkgs libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth netpbm giflib-tools libjpeg-turbo-progs webp libavif-bin sane-utils desktop-file-utils man-db python3-pil icc-profiles-free"
apt="apt-get -o DPkg::Lock::Timeout=600"
install="$apt install -y -qq --no-install-recommends"

passed=0 failed=0
# check NAME UID SUDO(yes|no) INSTALLED PURPOSES EXPECTED-STATUS EXPECTED-LOG EXPECTED-STDERR
check() {
  local name=$1 uid=$2 with_sudo=$3 installed=$4 purposes=$5 want_status=$6 want_log=$7 want_err=$8
  local log=$work/$name.log
  : >"$log"
  local path=$stubs
  if [ "$with_sudo" = no ]; then
    path=$work/nosudo
    rm -rf "$path" && mkdir "$path" && cp -P "$stubs"/* "$path/" && rm "$path/sudo"
  fi
  # shellcheck disable=SC2086
  STUB_UID=$uid STUB_INSTALLED=$installed STUB_LOG=$log PATH=$path \
    /bin/bash "$script" $purposes >"$work/out" 2>"$work/err"
  local status=$? problems=""
  [ "$status" -eq "$want_status" ] || problems+=" exit status $status, not $want_status;"
  [ "$(cat "$log")" = "$want_log" ] || problems+=" commands run:
$(cat "$log")
  expected:
$want_log;"
  [ "$(cat "$work/err")" = "$want_err" ] || problems+=" stderr:
$(cat "$work/err")
  expected:
$want_err;"
  if [ -z "$problems" ]; then passed=$((passed + 1)); else echo "FAIL $name:$problems"; failed=$((failed + 1)); fi
}

check root-missing-one 0 yes "$all_but_xclip" test 0 \
  "apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends xclip" ""
check sudo-missing-bench 1000 yes "$all_but_xclip" "bench" 0 \
  "sudo $apt update -qq
sudo env DEBIAN_FRONTEND=noninteractive $install optipng imagemagick pngquant bc time hyperfine" ""
check nothing-missing 1000 no "$run_pkgs" run 0 "" ""
check default-is-run 0 yes "$run_pkgs" "" 0 "" ""
check no-sudo 1000 no "$run_pkgs libgtest-dev" "test bench" 1 "" \
  "install-deps: Pikra needs Debian packages that are not installed: libgmock-dev libbenchmark-dev xvfb xauth xclip netpbm giflib-tools libjpeg-turbo-progs webp libavif-bin sane-utils desktop-file-utils man-db python3-pil icc-profiles-free optipng imagemagick pngquant bc time hyperfine
Installing them needs root, and sudo is not installed. Run this as root, then make again:
  $apt update && $install libgmock-dev libbenchmark-dev xvfb xauth xclip netpbm giflib-tools libjpeg-turbo-progs webp libavif-bin sane-utils desktop-file-utils man-db python3-pil icc-profiles-free optipng imagemagick pngquant bc time hyperfine"
check unknown-purpose 0 yes "" "run tests" 2 "" \
  'install-deps: unknown purpose "tests" (run, test, bench, fuzz, package or all)'

echo "install-deps: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
