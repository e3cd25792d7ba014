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

packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        SUDO="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
bash scripts/setup.sh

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

echo "test-windows.sh took $(($(date +%s) - started)) s"
if [ "$model_rc" -ne 0 ]; then
    echo "the model tests failed under Wine (exit $model_rc)"
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures comparisons failed"
    exit 1
fi
echo "all comparisons passed"
