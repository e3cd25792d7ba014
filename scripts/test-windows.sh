#!/usr/bin/env bash
# Cross-builds quillmark-cli and the model's tests for 64-bit Windows, runs the tests under
# Wine, then runs the same CLI commands with the Windows and the native program and compares
# what they print and write. Safe to run again: it installs only what is missing and builds
# on what was built. Extra arguments go to the Windows configure step.
#   QUILLMARK_BUILD_DIR     the native build to compare with (default build; built if needed)
#   QUILLMARK_REAL_SAVES    the folder of launch-era-sample.fos (default ../shared/real-saves)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)

# wine64 holds the 64-bit loader; the wine package has the wine, wineboot and winepath commands.
bash scripts/setup.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 googletest nsis unzip \
    procps
source scripts/tools.sh
need_tools cmake:cmake cpack:cmake ninja:ninja-build x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    wine:wine wineboot:wine winepath:wine makensis:nsis unzip:unzip pkill:procps

win_dir=$root/build-windows
native_dir=$root/${QUILLMARK_BUILD_DIR:-build}

cmake -S . -B "$win_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_BUILD_GUI=OFF -DQUILLMARK_WERROR=ON \
    -DQUILLMARK_GTEST_SOURCE=/usr/src/googletest "$@"
cmake --build "$win_dir" -j2 --target quillmark-cli model_tests
cmake -S . -B "$native_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native_dir" -j2 --target quillmark-cli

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

failures=0
echo "== model tests under Wine"
real_saves=${QUILLMARK_REAL_SAVES:-$root/../shared/real-saves}
model_rc=0
QUILLMARK_REAL_SAVES=$(winepath -w "$real_saves" 2>/dev/null || echo "$real_saves") \
    wine "$win_dir/bin/model_tests.exe" --gtest_brief=1 2>&1 | tee "$win_dir/model_tests.log" ||
    model_rc=$?
# Wine's debugger can end a crashed program with status 0: only GoogleTest's own closing lines
# say that every test ran.
if [ "$model_rc" -eq 0 ] && { ! grep -q '^\[==========\] .* ran\.' "$win_dir/model_tests.log" ||
    grep -q '^\[  FAILED  \]' "$win_dir/model_tests.log"; }; then
    model_rc=1
fi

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

echo "== the packages"
# The programs' ZIP and installer, and an installer of a stand-in window that carries the
# Start menu entry and the .fos file type. Each installs silently; its uninstaller must take
# back what it added and leave a file type that another program owns alone.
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

(cd "$win_dir" && cpack -G ZIP >/dev/null && cpack -G NSIS64 >/dev/null)
check "the ZIP holds quillmark-cli.exe" zip_holds "$(ls "$win_dir"/quillmark-*-win64.zip)" \
    quillmark-cli.exe
standin=$win_dir/installer-standin
cmake -S tests/windows -B "$standin" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$standin" >/dev/null
(cd "$standin" && cpack -G NSIS64 >/dev/null)
wine reg delete "$classes\.fos" /f >/dev/null 2>&1 || true

install "$(ls "$win_dir"/quillmark-*-win64.exe)"
check "the installer puts quillmark-cli.exe in place, and it runs" installed_cli_runs
uninstall
check "its uninstaller takes it away" test ! -e "$install_dir/quillmark-cli.exe"

install "$(ls "$standin"/quillmark-*-win64.exe)"
check ".fos files open in the window" default_is "$classes\.fos" Quillmark.Save
check "the file type's command names the window" \
    default_is "$classes\Quillmark.Save\shell\open\command" '"C:\Quillmark\quillmark.exe" "%1"'
check "the Start menu entry is made" \
    test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillmark/Quillmark.lnk"
uninstall
check "the uninstaller takes .fos back" lacks_key "$classes\.fos"
check "and the file type" lacks_key "$classes\Quillmark.Save"

wine reg add "$classes\.fos" /ve /d Other.Tool /f >/dev/null
install "$(ls "$standin"/quillmark-*-win64.exe)"
check "another program's .fos stays its own" default_is "$classes\.fos" Other.Tool
check "with the window under Open with" has_key "$classes\.fos\OpenWithProgids" /v Quillmark.Save
uninstall
check "and after the uninstall too" default_is "$classes\.fos" Other.Tool
wine reg delete "$classes\.fos" /f >/dev/null 2>&1 || true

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
