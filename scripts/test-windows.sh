#!/usr/bin/env bash
# Cross-builds the window, quillmark-cli and their tests for 64-bit Windows with a Qt built for
# it (scripts/build-qt-windows.sh, once into a cache outside the clone), runs the tests under
# Wine, opens the real save in the window under Wine, runs the same CLI commands with the
# Windows and the native program and compares what they print and write, and installs the
# packages. Safe to run again: it installs only what is missing and builds on what was built.
# Extra arguments go to the Windows configure step.
#   QUILLMARK_BUILD_DIR     the native build to compare with (default build; built if needed)
#   QUILLMARK_REAL_SAVES    the folder of launch-era-sample.fos (default ../shared/real-saves)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)

# wine64 holds the 64-bit loader; the wine package has the wine, wineboot and winepath commands.
# libwine has wineserver, fonts-wine the fonts that Windows programs ask for by name (Tahoma,
# the dialogs' font). The window is looked at in Xvfb: xwininfo finds it, ImageMagick takes
# its picture.
bash scripts/setup.sh wine wine64 libwine fonts-wine g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest nsis unzip procps x11-utils imagemagick
source scripts/tools.sh
need_tools cmake:cmake cpack:cmake ninja:ninja-build x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    wine:wine wineboot:wine winepath:wine wineserver:libwine makensis:nsis unzip:unzip pkill:procps \
    xvfb-run:xvfb xwininfo:x11-utils import:imagemagick identify:imagemagick

win_dir=$root/build-windows
native_dir=$root/${QUILLMARK_BUILD_DIR:-build}
logs=$win_dir/test-logs
real_saves=${QUILLMARK_REAL_SAVES:-$root/../shared/real-saves}
timings=()
lap=$started
took() { # WHAT: the seconds since the last lap, kept for the summary at the end
    local now
    now=$(date +%s)
    timings+=("$1: $((now - lap)) s")
    lap=$now
}

# It tells how it goes on standard error and names its folder on standard output.
qt_prefix=$(bash scripts/build-qt-windows.sh)
took "Qt for Windows"

# A folder configured before with another toolchain (the CLI alone was built without Qt) is
# configured afresh: CMake cannot change the toolchain of a folder.
if [ -f "$win_dir/CMakeCache.txt" ] && ! grep -qE \
    "^CMAKE_TOOLCHAIN_FILE:[A-Z]+=$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake\$" "$win_dir/CMakeCache.txt"; then
    rm -rf "$win_dir/CMakeCache.txt" "$win_dir/CMakeFiles"
fi
"$qt_prefix/bin/qt-cmake" -S . -B "$win_dir" -G Ninja \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DQUILLMARK_WERROR=ON -DQUILLMARK_GTEST_SOURCE=/usr/src/googletest \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@"
# Only what is tested and packaged; the packages install what is built here and build nothing
# more (the developers' tools among the tests are left out).
cmake --build "$win_dir" -j2 --target quillmark quillmark-cli model_tests window_tests
cmake -S . -B "$native_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native_dir" -j2 --target quillmark-cli
took "building the Windows programs and tests"

# A prefix of its own, so that nothing of the user's Wine is read or changed; made once.
export WINEPREFIX=$win_dir/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
# Wine reads the command line's bytes in the locale's character set: UTF-8, for the names
# beyond ASCII.
export LC_ALL=C.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
fi
# Debian's 64-bit Wine does not find its own fonts (Tahoma, which Windows' dialog font stands
# for), and the window would be laid out in whatever the system has: they are installed into
# the prefix as on Windows.
cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

failures=0
rm -rf "$logs"
mkdir -p "$logs"
# Wine's debugger can end a crashed program with status 0: only GoogleTest's own closing lines
# say that every test ran and none failed.
gtest_passed() { # LOG
    grep -q '^\[==========\] .* ran\.' "$1" && ! grep -q '^\[  FAILED  \]' "$1"
}
echo "== model tests under Wine"
model_rc=0
QUILLMARK_REAL_SAVES=$(winepath -w "$real_saves" 2>/dev/null || echo "$real_saves") \
    wine "$win_dir/bin/model_tests.exe" --gtest_brief=1 2>&1 | tee "$win_dir/model_tests.log" ||
    model_rc=$?
if [ "$model_rc" -eq 0 ] && ! gtest_passed "$win_dir/model_tests.log"; then
    model_rc=1
fi
took "the model's tests"

echo "== the window's tests under Wine"
# Each Qt Test program once, offscreen, with a settings folder of its own. Qt Test under Wine
# writes its lines only to a file, and only its own closing lines say that every test ran and
# none failed: Wine can end a crashed program with any status.
run_qt_test() { # PROGRAM PLATFORM
    local exe=$1 platform=$2 name rc=0
    name=$(basename "$exe" .exe)
    local log=$logs/$name-$platform.txt config=$win_dir/test-config/$name-$platform
    rm -rf "$config" "$log"
    mkdir -p "$config"
    # Qt reads the platform from the command line: Wine does not hand QT_QPA_PLATFORM on. A
    # test without a GUI application takes no -platform.
    local args=(-platform "$platform")
    if grep -qs QTEST_GUILESS_MAIN "$root"/tests/*/"$name.cpp"; then
        args=()
    fi
    XDG_CONFIG_HOME=$(winepath -w "$config") QUILLMARK_REAL_SAVES=$(winepath -w "$real_saves") \
        timeout 900 wine "$exe" "${args[@]}" -o "$(winepath -w "$log"),txt" \
        >"$logs/$name-$platform.out" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ] && [ -f "$log" ] && grep -qE '^Totals: [0-9]+ passed, 0 failed' "$log" &&
        grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of ' "$log"; then
        echo "ok   $name ($platform): $(sed -n 's/^Totals: \([0-9]* passed, 0 failed, [0-9]* skipped\).*/\1/p' "$log")"
    else
        echo "FAIL $name ($platform): exit $rc"
        { grep -E '^(FAIL!|   Loc:|QFATAL)' "$log" 2>/dev/null || true; } | head -20
        grep -a -m3 -E '^(wine: Unhandled|Unhandled exception)' "$logs/$name-$platform.out" || true
        failures=$((failures + 1))
    fi
}
for exe in "$win_dir"/bin/tst_*.exe; do
    run_qt_test "$exe" offscreen
done
# The window's GoogleTest programs, by their own closing lines as the model's.
for exe in "$win_dir"/bin/hexcore_tests.exe "$win_dir"/bin/browser_tests.exe; do
    name=$(basename "$exe" .exe)
    rc=0
    wine "$exe" --gtest_brief=1 >"$logs/$name.txt" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ] && gtest_passed "$logs/$name.txt"; then
        echo "ok   $name: $(grep -m1 '^\[  PASSED  \]' "$logs/$name.txt")"
    else
        echo "FAIL $name: exit $rc"
        grep -E '^\[  FAILED  \]' "$logs/$name.txt" | head -20 || true
        failures=$((failures + 1))
    fi
done
took "the window's tests"


echo "== the CLI, Windows against native"
work=$win_dir/cli-compare
rm -rf "$work"
mkdir -p "$work/native" "$work/windows"
# Runs one command with both programs; FILE arguments are relative to each side's folder.
# Prints and exit codes must match (line ends aside), and so must every file written.
compare() {
    local name=$1
    shift
    local native_rc=0 windows_rc=0
    (cd "$work/native" && "$native_dir/bin/quillmark-cli" "$@" >"../$name.native.out" \
        2>"../$name.native.err") || native_rc=$?
    (cd "$work/windows" && wine "$win_dir/bin/quillmark-cli.exe" "$@" \
        >"../$name.windows.out" 2>"../$name.windows.err") || windows_rc=$?
    tr -d '\r' <"$work/$name.windows.out" >"$work/$name.windows.lf"
    if [ "$native_rc" != "$windows_rc" ]; then
        echo "FAIL $name: exit $native_rc natively, $windows_rc on Windows"
        failures=$((failures + 1))
    elif ! cmp -s "$work/$name.native.out" "$work/$name.windows.lf"; then
        echo "FAIL $name: the output differs"
        diff "$work/$name.native.out" "$work/$name.windows.lf" | head -20 || true
        failures=$((failures + 1))
    else
        echo "ok   $name ($(wc -l <"$work/$name.native.out") lines, exit $native_rc)"
    fi
}

# Every file either side wrote must be on both, byte for byte.
compare_files() {
    local f
    for f in "$work/native"/*; do
        local base=${f##*/}
        if ! cmp -s "$f" "$work/windows/$base"; then
            echo "FAIL file $base differs or is missing on Windows"
            failures=$((failures + 1))
        fi
    done
    for f in "$work/windows"/*; do
        if [ ! -e "$work/native/${f##*/}" ]; then
            echo "FAIL file ${f##*/} written only on Windows"
            failures=$((failures + 1))
        fi
    done
}

# The last regular plugin of a save, the one strip removes.
last_plugin() {
    "$native_dir/bin/quillmark-cli" info "$1" | sed -n 's/^Plugin [0-9A-F][0-9A-F] //p' | tail -1
}

run_checks() {
    local label=$1 save=$2
    compare "$label-info" info "$save"
    compare "$label-check" check "$save"
    local mode
    for mode in normal uncompressed max; do
        compare "$label-resave-$mode" resave --mode "$mode" --threads 2 "$save" "$label-$mode.fos"
    done
    local plugin
    plugin=$(last_plugin "$work/native/$save")
    compare "$label-strip" strip "$save" "$label-stripped.fos" --plugin "$plugin"
    compare "$label-diff-same" diff "$save" "$label-normal.fos"
    compare "$label-diff-stripped" diff "$save" "$label-stripped.fos"
    compare "$label-diff-uncompressed" diff "$label-max.fos" "$label-uncompressed.fos"
}

compare sample sample sample.fos
compare_files
run_checks sample sample.fos
real=$real_saves/launch-era-sample.fos
if [ -f "$real" ]; then
    cp "$real" "$work/native/real.fos"
    cp "$real" "$work/windows/real.fos"
    run_checks real real.fos
else
    echo "skip the real save: $real is not there"
fi
compare_files

# Names beyond ASCII pass from the command line to the files and back into what is printed.
compare names-sample sample "Сохранение 1.fos" --forms 50
compare names-info info "Сохранение 1.fos"
compare names-resave resave --mode max "Сохранение 1.fos" "Café.fos"
compare names-diff diff "Сохранение 1.fos" "Café.fos"
compare_files

echo "== Ctrl+C under Wine"
# Wine hands a SIGINT to the console handler as Ctrl+C. A save broken off must say so, exit 1
# and leave the existing target as it was, with no temporary beside it.
break_dir=$win_dir/ctrl-c
rm -rf "$break_dir"
mkdir -p "$break_dir"
"$native_dir/bin/quillmark-cli" sample "$break_dir/big.fos" --forms 400000 --scripts 300000
"$native_dir/bin/quillmark-cli" sample "$break_dir/target.fos" --forms 10
cp "$break_dir/target.fos" "$break_dir/target.before"
break_rc=0
(cd "$break_dir" && exec wine "$win_dir/bin/quillmark-cli.exe" resave --mode max big.fos \
    target.fos >break.out 2>break.err) &
break_pid=$!
# The signal goes once the save's temporary is there, so that it lands in the middle of the
# save however fast the machine is.
temp_seen=no
for ((i = 0; i < 3000; ++i)); do
    compgen -G "$break_dir/.quillmark-*" >/dev/null && temp_seen=yes && break
    kill -0 "$break_pid" 2>/dev/null || break
    sleep 0.01
done
pkill -INT -f 'quillmark-cli.exe resave --mode max big.fos' || true
wait "$break_pid" || break_rc=$?
if [ "$temp_seen" = yes ] && [ "$break_rc" -eq 1 ] &&
    [ "$(tr -d '\r' <"$break_dir/break.err")" = "User break" ] &&
    cmp -s "$break_dir/target.fos" "$break_dir/target.before" &&
    [ -z "$(find "$break_dir" -name '.quillmark-*')" ]; then
    echo "ok   a save broken off with Ctrl+C says so and leaves the target as it was"
else
    echo "FAIL Ctrl+C: exit $break_rc, stderr: $(cat "$break_dir/break.err")," \
        "temporary seen before the signal: $temp_seen"
    ls -a "$break_dir"
    failures=$((failures + 1))
fi

took "the CLI and Ctrl+C"

echo "== the packages"
# The ZIP and the installer, each with the window beside quillmark-cli. The window from the ZIP,
# unpacked into a folder of its own, opens the real save; the installer installs silently, and
# its uninstaller must take back what it added and leave a file type that another program owns
# alone.
check() { # WHAT COMMAND...: one check, a failure when COMMAND fails
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}
classes='HKLM\Software\Classes'
default_value() { # KEY: its default value, empty when there is none
    wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
}
default_is() { [ "$(default_value "$1")" = "$2" ]; }
has_key() { wine reg query "$@" >/dev/null 2>&1; }
lacks_key() { ! has_key "$@"; }
# The listing is read whole first: grep -q stops at its first match, and under pipefail the
# SIGPIPE that unzip then gets would fail the check at random.
zip_holds() {
    local listing
    listing=$(unzip -l "$1") && grep -q "/$2\$" <<<"$listing"
}
installed_cli_runs() {
    local version
    version=$(wine 'C:\Quillmark\quillmark-cli.exe' --version) && grep -q '^quillmark-cli ' <<<"$version"
}
install_dir=$WINEPREFIX/drive_c/Quillmark
install() { wine "$1" /S '/D=C:\Quillmark'; }
# Run in place (_?=), the uninstaller leaves itself and the folder, which go here.
uninstall() {
    wine 'C:\Quillmark\Uninstall.exe' /S '_?=C:\Quillmark'
    rm -f "$install_dir/Uninstall.exe"
    rmdir "$install_dir" 2>/dev/null || true
}

rm -f "$win_dir"/quillmark-*-win64.zip "$win_dir"/quillmark-*-win64.exe
(cd "$win_dir" && cpack -G ZIP >/dev/null && cpack -G NSIS64 >/dev/null)
zip=$(ls "$win_dir"/quillmark-*-win64.zip)
installer=$(ls "$win_dir"/quillmark-*-win64.exe)
check "the ZIP holds quillmark-cli.exe" zip_holds "$zip" quillmark-cli.exe
check "and quillmark.exe" zip_holds "$zip" quillmark.exe
took "making the packages"

echo "== the ZIP's window under Wine, with the Windows platform, on the real save"
real=$real_saves/launch-era-sample.fos
# PROGRAM|--shell NAME [TASKBAR_TEST]: the window on the real save in Xvfb (window_check.sh),
# its picture and log kept as NAME.png and NAME.log
look_at_window() {
    local rc=0
    xvfb-run -a -s "-screen 0 1280x900x24" bash "$root/tests/windows/window_check.sh" "$1" "$real" \
        "$logs" "$2" "${3:-}" || rc=$?
    sed 's/^/     /' "$logs/$2.log" 2>/dev/null
    return "$rc"
}
unpacked=$win_dir/zip-unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
if [ -f "$real" ]; then
    check "the window opens the real save and shows its Main page ($logs/window.png)" \
        look_at_window "$(ls "$unpacked"/*/quillmark.exe)" window "$win_dir/bin/tst_desktopservices.exe"
else
    echo "skip the window on the real save: $real is not there"
fi
took "the window on the real save"

echo "== the installer"
wine reg delete "$classes\.fos" /f >/dev/null 2>&1 || true
install "$installer"
check "the installer puts quillmark-cli.exe in place, and it runs" installed_cli_runs
check "and quillmark.exe beside it" test -f "$install_dir/quillmark.exe"
check ".fos files open in the window" default_is "$classes\.fos" Quillmark.Save
check "the file type's command names the window" \
    default_is "$classes\Quillmark.Save\shell\open\command" '"C:\Quillmark\quillmark.exe" "%1"'
check "the Start menu entry is made" \
    test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillmark/Quillmark.lnk"
if [ -f "$real" ]; then
    check "a save opened as a double-click opens it, in the installed window" \
        look_at_window --shell installed-open
fi
uninstall
check "its uninstaller takes the programs away" \
    test ! -e "$install_dir/quillmark-cli.exe" -a ! -e "$install_dir/quillmark.exe"
check "and .fos" lacks_key "$classes\.fos"
check "and the file type" lacks_key "$classes\Quillmark.Save"
check "and the Start menu entry" \
    test ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillmark/Quillmark.lnk"

wine reg add "$classes\.fos" /ve /d Other.Tool /f >/dev/null
install "$installer"
check "another program's .fos stays its own" default_is "$classes\.fos" Other.Tool
check "with the window under Open with" has_key "$classes\.fos\OpenWithProgids" /v Quillmark.Save
uninstall
check "and after the uninstall too" default_is "$classes\.fos" Other.Tool
wine reg delete "$classes\.fos" /f >/dev/null 2>&1 || true
took "the installer"

printf '%s\n' "${timings[@]}"
echo "test-windows.sh took $(($(date +%s) - started)) s"
if [ "$model_rc" -ne 0 ]; then
    echo "the model tests failed under Wine (exit $model_rc)"
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
