#!/usr/bin/env python3
"""The layer rules, judged on what the compiler read for every object, not on the include lines:
a relative include, an include through a macro and a header reached through another header all
count as what they are.

  check_layers.py ninja BUILD SOURCE     the objects of a Ninja build (ninja -t deps)
  check_layers.py compile ROOT SOURCE CXX [FLAG...]
                                          every .cpp below ROOT, preprocessed with CXX -M and the
                                          flags, ROOT and SOURCE as include roots (the offence
                                          fixtures: their own stubs first, then the real headers)

Prints one line per offence ("cli/x.cpp: a front end sees \"picture/colour_reduction.h\"; …") and
exits 1 when there is one. The rules:
  - no Qt header below the windows (only transfer/, controls/, scanner/ui/, colour_dialog/ and
    window/ use Qt; the rest of scanner/ is the Qt-free binding and its helper process);
  - a front end (cli/, window/) reaches pictures and files through the engine: it sees no header of
    picture/ or formats/ but the shared plain types listed below;
  - the engine (engine/) sees nothing of the windows or the command line;
  - the widgets (controls/) see nothing of the layers built on them (transfer/, scanner/,
    colour_dialog/, window/);
  - the scanner dialogs (scanner/ui/) are seen only by the window and themselves;
  - the layers below the engine (platform/, support/, picture/, formats/, range/) see nothing of
    the engine or above.
Tests, benchmarks, fuzz targets and generated files are not judged.
"""
import os
import re
import subprocess
import sys

# Plain types every layer may see: the picture record and its drawing, the progress callback, the
# reduction's choices, the quality figure, the table of output formats and the load options.
SHARED = {
    "picture/rec_picture.h", "picture/rec_picture_draw.h", "picture/progress.h",
    "picture/reduction_quality.h", "picture/quality_figure.h", "formats/output_format.h",
    "formats/load_options.h",
}
QT_LAYERS = {"transfer", "controls", "scanner/ui", "colour_dialog", "window"}
FRONT_ENDS = {"cli", "window"}
BELOW_ENGINE = {"platform", "support", "picture", "formats", "range"}
ABOVE_ENGINE = {"engine", "window", "cli", "controls", "transfer", "scanner", "colour_dialog"}
QT_HEADER = re.compile(r"/qt6/|/Qt[A-Z][A-Za-z]*/")


def relative(path, roots, layers=None):
    """The path below a layer include root of the build or a source root, normalized; None for
    anything else (system and generated headers)."""
    real = os.path.normpath(path)
    if layers and real.startswith(layers + "/"):
        return real[len(layers) + 1:].split("/", 1)[1]
    if layers and real.startswith(os.path.dirname(layers) + "/"):
        return None  # generated below the build folder
    for root in roots:
        if real.startswith(root + "/"):
            return real[len(root) + 1:]
    return None


def layer_of(path):
    """The layer of a path below a root: its folder, or scanner/ui for the scanner dialogs."""
    return "scanner/ui" if path.startswith("scanner/ui/") else path.split("/")[0]


def offences(source, headers):
    """The offences of one translation unit (source and headers as read, below a root)."""
    layer = layer_of(source)
    found = []
    qt = next((a for _, a in headers if QT_HEADER.search(a)), None)
    if layer not in QT_LAYERS and qt:
        found.append(f"includes the Qt header {os.path.basename(qt)} below the windows")
    for header, absolute in headers:
        part = header.split("/")[0] if header else None
        if header is None:
            continue
        if layer in FRONT_ENDS and part in ("picture", "formats") and header not in SHARED:
            found.append(f'a front end sees "{header}"; it reaches pictures and files through the engine')
        if layer == "engine" and part in ("window", "controls", "transfer", "colour_dialog", "cli"):
            found.append(f'the engine sees "{header}" of a window or a front end')
        if layer == "controls" and part in ("transfer", "scanner", "colour_dialog", "window"):
            found.append(f'the widgets see "{header}" of a layer built on them')
        if layer_of(header) == "scanner/ui" and layer not in ("window", "scanner/ui"):
            found.append(f'sees the scanner dialog header "{header}"; only the window uses the dialogs')
        if layer in BELOW_ENGINE and part in ABOVE_ENGINE:
            found.append(f'a layer below the engine sees "{header}"')
    return [f"{source}: {text}" for text in dict.fromkeys(found)]


def judged(source):
    return source and source.split("/")[0] not in ("tests", "bench", "fuzz") and source.endswith(".cpp")


def from_ninja(build):
    text = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    units, current = [], None
    for line in text.splitlines():
        if not line.startswith(" "):
            current = []
            units.append(current)
        elif current is not None and line.strip():
            current.append(line.strip())
    for paths in units:
        if paths:
            yield paths[0], paths[1:]


def from_compiler(root, compiler, flags):
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(folder, name)
            made = subprocess.run([compiler, "-std=c++20", "-M", *flags, path], capture_output=True, text=True)
            if made.returncode != 0:
                sys.exit(f"{path}: the compiler failed:\n{made.stderr}")
            paths = made.stdout.replace("\\\n", " ").split(":", 1)[1].split()
            yield paths[0], paths[1:]


def main(argv):
    layers = None
    if len(argv) >= 3 and argv[0] == "ninja":
        roots = [os.path.realpath(argv[2])]
        layers = os.path.join(os.path.realpath(argv[1]), "layers")
        units = from_ninja(argv[1])
    elif len(argv) >= 4 and argv[0] == "compile":
        roots = [os.path.realpath(argv[1]), os.path.realpath(argv[2])]
        flags = ["-I" + roots[0], "-I" + roots[1], *argv[4:]]
        units = from_compiler(roots[0], argv[3], flags)
    else:
        sys.exit(__doc__)
    lines = []
    for source, headers in units:
        name = relative(source, roots, layers)
        if judged(name):
            lines += offences(name, [(relative(h, roots, layers), h) for h in headers])
    for line in sorted(lines):
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
