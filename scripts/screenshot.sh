#!/usr/bin/env bash
# Makes docs/screenshot.png again: the editor, built as scripts/run.sh builds it, opened on a
# save under Xvfb, and a picture of its window. Needs root (or sudo) the first time, for
# ImageMagick.
# Usage: scripts/screenshot.sh [SAVE.fos] [OUT.png]
#   default SAVE: launch-era-sample.fos in QUILLMARK_REAL_SAVES or ../shared/real-saves
set -euo pipefail
cd "$(dirname "$0")/.."
save=$(realpath "${1:-${QUILLMARK_REAL_SAVES:-../shared/real-saves}/launch-era-sample.fos}")
out=$(realpath -m "${2:-docs/screenshot.png}")
[ -f "$save" ] || { echo "no save at $save" >&2; exit 1; }

bash scripts/setup.sh imagemagick
source scripts/tools.sh
need_tools cmake:cmake ninja:ninja-build xvfb-run:xvfb import:imagemagick
build_dir=${QUILLMARK_BUILD_DIR:-build}
if [ -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" >/dev/null
else
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" -j2 --target quillmark >/dev/null

# Inside the X server: a settings folder of its own (no choice of the user's shows), the window
# at a fixed place and size, a few seconds to open the save, then the picture of that rectangle.
width=1180
height=760
settings=$(mktemp -d)
# The status bar shows the save's path: one that says nothing of this machine.
shown=/tmp/quillmark-screenshot/Saves
trap 'rm -rf "$settings" /tmp/quillmark-screenshot' EXIT
mkdir -p "$shown"
cp "$save" "$shown/"
save=$shown/$(basename "$save")
XDG_CONFIG_HOME=$settings xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" -geometry "$3x$4+0+0" "$2" >/dev/null 2>&1 &
    pid=$!
    sleep 5
    import -window root -crop "$3x$4+0+0" +repage "$5"
    kill "$pid"
' _ "$build_dir/bin/quillmark" "$save" "$width" "$height" "$out"
echo "$out"
