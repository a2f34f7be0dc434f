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
# id -u prints STUB_UID; dpkg-query reports the packages of STUB_MISSING as known but removed (their
# configuration files left) and every other as installed; apt-get and sudo log their arguments. The
# cases name only the packages they make missing, so the lists of the script can grow.
cat >"$stubs/id" <<'EOF'
#!/bin/bash
echo "$STUB_UID"
EOF
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/bash
for a in "$@"; do
  case "$a" in -*) ;; *) if [[ " $STUB_MISSING " == *" $a "* ]]; then echo "$a config-files"; else echo "$a installed"; fi ;; esac
done
EOF
for tool in apt-get sudo; do
  printf '#!/bin/bash\necho "%s $*" >>"$STUB_LOG"\n' "$tool" >"$stubs/$tool"
done
chmod +x "$stubs"/*

apt="apt-get -o DPkg::Lock::Timeout=600"
install="$apt install -y -qq --no-install-recommends"

passed=0 failed=0
# check NAME UID SUDO(yes|no) MISSING PURPOSES EXPECTED-STATUS EXPECTED-LOG EXPECTED-STDERR
check() {
  local name=$1 uid=$2 with_sudo=$3 missing=$4 purposes=$5 want_status=$6 want_log=$7 want_err=$8
  local log=$work/$name.log
  : >"$log"
  local path=$stubs
  if [ "$with_sudo" = no ]; then
    path=$work/nosudo
    rm -rf "$path" && mkdir "$path" && cp -P "$stubs"/* "$path/" && rm "$path/sudo"
  fi
  # shellcheck disable=SC2086
  STUB_UID=$uid STUB_MISSING=$missing STUB_LOG=$log PATH=$path \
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

# A package of another purpose is not installed; one wanted by two purposes is named once, in the
# order of the purposes (run, then test, then bench).
check root-missing-one 0 yes "xclip pngquant" test 0 \
  "apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends xclip" ""
check sudo-missing-bench 1000 yes "xclip pngquant" bench 0 \
  "sudo $apt update -qq
sudo env DEBIAN_FRONTEND=noninteractive $install pngquant" ""
check nothing-missing 1000 no "" run 0 "" ""
check default-is-run 0 yes "xclip lintian pngquant clang" "" 0 "" ""
check no-sudo 1000 no "pngquant netpbm libgtest-dev cmake" "test bench" 1 "" \
  "install-deps: Pikra needs Debian packages that are not installed: cmake libgtest-dev netpbm pngquant
Installing them needs root, and sudo is not installed. Run this as root, then make again:
  $apt update && $install cmake libgtest-dev netpbm pngquant"
check every-purpose 0 yes "clang lintian" all 0 \
  "$apt update -qq
$install lintian clang" ""
check unknown-purpose 0 yes "" "run tests" 2 "" \
  'install-deps: unknown purpose "tests" (run, test, bench, fuzz, package or all)'

echo "install-deps: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
