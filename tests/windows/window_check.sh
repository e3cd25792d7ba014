#!/usr/bin/env bash
# Run inside an X server (xvfb-run) by scripts/test-windows.sh, in its Wine prefix: the window
# as a player starts it, quillmark.exe with a save named on its command line, under Wine with
# Qt's Windows platform. It must open the save (its top-level window is titled after it) and
# show the Main page with the save's screenshot: a picture of the screen is taken, kept as
# LOGS/window.png, and must hold the many colours of a game's picture (some 28,000 on the real
# save), where the window without a save has about 1,000: its icons and smoothed texts. Then
# the taskbar test runs with the same platform, where the taskbar is real, when it is named.
# With --shell instead of a program, the save is opened as Explorer opens it on a double-click
# (`start`, through the file type in the registry), to check what the installer set up.
# Usage: window_check.sh QUILLMARK_EXE|--shell SAVE LOGS NAME [TST_DESKTOPSERVICES_EXE]
#   NAME   the picture's and the log's name in LOGS (NAME.png, NAME.log)
set -uo pipefail
exe=$1 save=$2 logs=$3 name=$4 services=${5:-}
log=$logs/$name.log
: >"$log"
say() { echo "$*" >>"$log"; }
fail() {
    say "FAIL: $*"
    wineserver -k 2>/dev/null
    exit 1
}

# Wine's desktop process started without a display earlier; this run starts its own.
wineserver -k 2>/dev/null
sleep 1
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
cp "$save" "$work/"
file=$(basename "$save")
# The prefix is the checks' own: the settings it reads (the registry) are no user's.
if [ "$exe" = --shell ]; then
    # start waits for nothing; the window is found by its title, and wineserver -k ends it.
    # Without a program for the file type, Wine asks in a box that waits for an answer.
    (cd "$work" && timeout 60 wine start /unix "$work/$file" >"$logs/$name.out" 2>&1) ||
        fail "start found no program for $file, or did not return"
    pid=
else
    (cd "$work" && exec wine "$exe" "$file" >"$logs/$name.out" 2>&1) &
    pid=$!
fi
running() { [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null; }

title="Quillmark - $file"
found=no
for ((i = 0; i < 240; ++i)); do
    if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then
        found=yes
        break
    fi
    running || fail "quillmark.exe ended before its window showed the save"
    sleep 0.5
done
[ "$found" = yes ] || fail "no window titled \"$title\" within 120 s"
say "the window \"$title\" is there after $((i / 2)) s"
# The window is titled once the save is read; the pages paint just after.
sleep 3
import -window root "$logs/$name.png" || fail "no picture of the screen"
colours=$(identify -format '%k' "$logs/$name.png") || fail "the picture cannot be read"
geometry=$(xwininfo -root -tree | grep -F "\"$title\"" | head -1 |
    grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -1)
say "the screen's picture has $colours colours; the window is at $geometry"
[ "$colours" -ge 2000 ] || fail "the picture has only $colours colours: no screenshot is shown"
running || fail "quillmark.exe ended while it showed the save"
wineserver -k 2>/dev/null
[ -z "$pid" ] || wait "$pid" 2>/dev/null
[ -n "$services" ] || exit 0

# The taskbar of the Windows platform.
config=$work/config
mkdir -p "$config"
rc=0
XDG_CONFIG_HOME=$(winepath -w "$config") wine "$services" -platform windows \
    -o "$(winepath -w "$logs/tst_desktopservices-windows.txt"),txt" >"$logs/tst_desktopservices-windows.out" 2>&1 || rc=$?
if [ "$rc" -ne 0 ] || ! grep -qE '^Totals: [0-9]+ passed, 0 failed' "$logs/tst_desktopservices-windows.txt" ||
    ! grep -q 'platform windows' "$logs/tst_desktopservices-windows.txt"; then
    cat "$logs/tst_desktopservices-windows.txt" >>"$log" 2>/dev/null
    fail "the taskbar test with the Windows platform: exit $rc"
fi
say "the taskbar takes the window's progress with the Windows platform"
exit 0
