#!/usr/bin/env bash
# check_layers.sh ROOT: fails (exit 1, one line per offence) when a source file under ROOT includes
# what its layer may not. The build's include roots already keep a lower layer from reaching a
# higher one; this adds the rules they cannot express:
#   - no Qt header below the windows (only transfer/, controls/, scanner/ui/, colour_dialog/ and
#     window/ use Qt; the rest of scanner/ is the Qt-free binding and the helper);
#   - a front end (cli/, window/) includes no algorithm and no file format: it reaches the
#     pictures through the engine (engine/) and may include only the shared types listed below;
#   - the engine (engine/) includes nothing of the windows;
#   - the widgets (controls/) include nothing of the clipboard layer (transfer/) or the scanner
#     (scanner/), which build on them, nor of the colour dialog (colour_dialog/);
#   - the scanner dialogs (scanner/ui/) are included only by the window.
set -u
root=${1:?usage: check_layers.sh ROOT}
cd "$root" || exit 2

# Shared types every layer may include: the picture record, its drawing, the progress callback.
shared='picture/rec_picture.h|picture/rec_picture_draw.h|picture/progress.h'
qt_layers='^(transfer|controls|scanner/ui|colour_dialog|window)/'
front_ends='^(cli|window)/'

status=0
offence() {
  echo "$1: $2"
  status=1
}

include_re='^([^:]+):[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"]'
while IFS= read -r hit; do
  [[ $hit =~ $include_re ]] || continue
  file=${BASH_REMATCH[1]}
  header=${BASH_REMATCH[2]}
  if [[ ! $file =~ $qt_layers && $header =~ ^(Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*$|q[a-z0-9_]*\.h$) ]]; then
    offence "$file" "includes the Qt header <$header> below the windows"
  fi
  if [[ $file =~ $front_ends && $header =~ ^(picture|formats)/ && ! $header =~ ^($shared)$ ]]; then
    offence "$file" "a front end includes \"$header\"; it reaches pictures and files through the engine"
  fi
  if [[ $file =~ ^engine/ && $header =~ ^(window|controls|transfer|colour_dialog)/ ]]; then
    offence "$file" "the engine includes the window header \"$header\""
  fi
  if [[ $file =~ ^controls/ && $header =~ ^(transfer|scanner|colour_dialog)/ ]]; then
    offence "$file" "the widgets include \"$header\" of a layer built on them"
  fi
  if [[ ! $file =~ ^(window|scanner/ui)/ && $header =~ ^scanner/ui/ ]]; then
    offence "$file" "includes the scanner dialog header \"$header\"; only the window uses the dialogs"
  fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' \
           platform scanner support picture formats range engine transfer controls colour_dialog window cli plugins 2>/dev/null | sort)
exit $status
