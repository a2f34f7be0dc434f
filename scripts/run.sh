#!/usr/bin/env bash
# Starts Pikra from the build tree: the main window when it is built, else the command-line front end.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/bin/pikra ]; then
  exec build/bin/pikra "$@"
fi
exec build/bin/pikra-cli --help
