#!/usr/bin/env bash
# Starts Pikra from the build tree: the main window when it is built, else the command-line front end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/bin/pikra ]; then
  # Without a file of the user's own, Pikra opens the sample picture that ships with it.
  [ $# -eq 0 ] && set -- data/sample.png
  exec build/bin/pikra "$@"
fi
exec build/bin/pikra-cli --help
