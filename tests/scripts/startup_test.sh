#!/usr/bin/env bash
# scripts/run.sh started twice on a build folder: the second start configures again, builds
# nothing (a time stamp that changed with every configure used to relink the programs on every
# start) and starts the editor, which answers --version without a display.
# Usage: startup_test.sh SOURCE_DIR BUILD_DIR VERSION
set -u
source "$(dirname "$0")/../checks.sh"
src=$1
build=$2
version=$3

# The first start brings the programs up to date (a commit since the last configure changes
# the build date); the second, a second later, must find nothing to do.
QUILLMARK_BUILD_DIR="$build" bash "$src/scripts/run.sh" --version >/dev/null 2>&1
sleep 1
out=$(QUILLMARK_BUILD_DIR="$build" bash "$src/scripts/run.sh" --version 2>&1)
status=$?
echo "$out"
check "run.sh exits 0" test "$status" -eq 0
check "run.sh starts the editor" grep -qx "quillmark $version" <<<"$out"
check "a second start builds nothing" grep -q "ninja: no work to do" <<<"$out"
finish
