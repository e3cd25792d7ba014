#!/usr/bin/env bash
# Builds the Debian package from a Release build, installs it on this machine, checks what a
# user gets (programs, window from its menu entry, file type, manual page), purges it again and
# checks that nothing of it stays behind. Not part of CI: it changes the machine's packages and
# needs root (or sudo).
# Usage: scripts/check-deb.sh [BUILD_DIR]   (default build-deb; results in BUILD_DIR/check-deb)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build_dir=$(realpath -m "${1:-build-deb}")
out=$build_dir/check-deb

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

passed=0
failed=0
result() { # result NAME CONDITION...: runs the condition, prints and counts the outcome
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok:     $name"
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
    fi
}
section() {
    echo
    echo "== $1"
}

# dpkg-dev makes the Depends line (dpkg-shlibdeps); xvfb and xauth run the window; xdg-mime
# answers from the shared MIME database only through mimetype (libfile-mimeinfo-perl): without
# a desktop session it falls back to that, else to file(1), which knows no save files.
# desktop-file-utils, shared-mime-info and man-db are installed first so that their triggers
# run when the package comes and goes, as on a desktop.
helpers=(dpkg-dev xvfb xauth xdg-utils libfile-mimeinfo-perl shared-mime-info
    desktop-file-utils man-db)
missing=()
for p in "${helpers[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    section "installing ${missing[*]}"
    log=$(mktemp)
    if ! { $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends \
        "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log"
        echo "FAILED: cannot install ${missing[*]}"
        exit 1
    fi
    rm -f "$log"
fi

section "build and package ($build_dir)"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_BUILD_GUI=ON \
    -DQUILLMARK_BUILD_TESTS=OFF -DQUILLMARK_BUILD_BENCH=OFF \
    >/dev/null || { echo "FAILED: configure"; exit 1; }
cmake --build "$build_dir" -j2 >/dev/null || { echo "FAILED: build"; exit 1; }
rm -f "$build_dir"/quillmark_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null) || { echo "FAILED: cpack"; exit 1; }
debs=("$build_dir"/quillmark_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAILED: no quillmark_*.deb in $build_dir"; exit 1; }
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Architecture Section Depends Recommends
rm -rf "$out"
mkdir -p "$out"

section "install"
$SUDO apt-get install -y -q --reinstall "$deb" >"$out/apt-install.log" 2>&1
result "apt-get install ./$(basename "$deb")" test $? -eq 0
version=$(dpkg-query -W -f='${Version}' quillmark 2>/dev/null)
dpkg -L quillmark >"$out/files.txt"
echo "dpkg -L quillmark: $(wc -l <"$out/files.txt") paths"

section "quillmark-cli"
cli_version=$(/usr/bin/quillmark-cli --version)
echo "$ quillmark-cli --version"
echo "$cli_version"
result "quillmark-cli --version is quillmark-cli $version" test "$cli_version" = "quillmark-cli $version"
sample=$out/sample.fos
echo "$ quillmark-cli sample $sample --forms 500"
/usr/bin/quillmark-cli sample "$sample" --forms 500
result "quillmark-cli sample" test $? -eq 0 -a -s "$sample"
echo "$ quillmark-cli info $sample"
/usr/bin/quillmark-cli info "$sample" | tee "$out/info.txt"
result "quillmark-cli info" test "${PIPESTATUS[0]}" -eq 0 -a "$(grep -c '^Change forms: 500 ' "$out/info.txt")" -eq 1

section "window from the menu entry"
desktop=/usr/share/applications/quillmark.desktop
result "desktop entry validates" desktop-file-validate "$desktop"
result "desktop database maps the file type to the entry" \
    grep -q "^application/x-fallout4-save=.*quillmark.desktop" /usr/share/applications/mimeinfo.cache
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -ra words <<<"$exec_line"
for i in "${!words[@]}"; do
    [ "${words[$i]}" = "%f" ] && words[$i]=$sample
done
echo "Exec=$exec_line  ->  ${words[*]}"
# Runs inside the X server: starts the window, waits, checks it is still up, takes a picture.
cat >"$out/run-window.sh" <<'INNER'
out=$1
shift
"$@" >"$out/window.log" 2>&1 &
pid=$!
sleep 5
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the window exited early"
    exit 1
fi
if command -v import >/dev/null; then
    import -window root "$out/screenshot.png" && echo "screenshot: $out/screenshot.png"
else
    echo "no screenshot: ImageMagick's import is not installed"
fi
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$out/run-window.sh" "$out" "${words[@]}"
result "window still runs after 5 s under Xvfb" test $? -eq 0
[ -s "$out/window.log" ] && { echo "window's output:"; cat "$out/window.log"; }

section "file type"
cp "$sample" "$out/no-extension"
for f in "$sample" "$out/no-extension"; do
    type=$(xdg-mime query filetype "$f")
    echo "$ xdg-mime query filetype $(basename "$f")"
    echo "$type"
    result "xdg-mime knows $(basename "$f") (by $([ "$f" = "$sample" ] && echo name || echo magic))" \
        test "$type" = "application/x-fallout4-save"
done
echo "$ xdg-mime query default application/x-fallout4-save"
default_app=$(xdg-mime query default application/x-fallout4-save)
echo "$default_app"
result "xdg-mime opens saves with quillmark.desktop" test "$default_app" = "quillmark.desktop"

section "manual page"
man_path=$(man -w quillmark-cli 2>&1)
echo "$ man -w quillmark-cli"
echo "$man_path"
result "man -w quillmark-cli" test "$man_path" = /usr/share/man/man1/quillmark-cli.1.gz
man_warnings=$(MANWIDTH=80 man --warnings quillmark-cli 2>&1 >/dev/null)
result "man quillmark-cli renders without warnings" test -z "$man_warnings"
[ -n "$man_warnings" ] && echo "$man_warnings"

section "purge"
$SUDO apt-get remove --purge -y -q quillmark >"$out/apt-remove.log" 2>&1
result "apt-get remove --purge quillmark" test $? -eq 0
result "dpkg no longer knows quillmark" bash -c "! dpkg -s quillmark >/dev/null 2>&1"
left=0
kept_dirs=0
while read -r path; do
    [ "$path" = "/." ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        # A directory stays when another package owns it or something else lives in it.
        if dpkg -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ]; then
            kept_dirs=$((kept_dirs + 1))
        else
            echo "left behind (empty directory no package owns): $path"
            left=$((left + 1))
        fi
    elif [ -e "$path" ] || [ -L "$path" ]; then
        echo "left behind: $path"
        left=$((left + 1))
    fi
done <"$out/files.txt"
echo "$kept_dirs directories kept (shared with other packages)"
result "no file of the package remains" test "$left" -eq 0
type=$(xdg-mime query filetype "$out/no-extension")
echo "$ xdg-mime query filetype no-extension"
echo "$type"
result "the file type left the MIME database" test "$type" != "application/x-fallout4-save"
result "the desktop database forgot the entry" \
    bash -c "! grep -q quillmark.desktop /usr/share/applications/mimeinfo.cache"

echo
echo "$passed passed, $failed failed (output in $out)"
[ "$failed" -eq 0 ]
