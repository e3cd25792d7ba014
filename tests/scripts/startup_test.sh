#!/usr/bin/env bash
# scripts/run.sh on a build folder whose programs are up to date: it configures again, builds
# nothing (a time stamp that changed with every configure used to relink the programs on every
# start) and starts the editor, which answers --version without a display.
# Usage: startup_test.sh SOURCE_DIR BUILD_DIR VERSION
set -u
source "$(dirname "$0")/../checks.sh"
src=$1
build=$2
version=$3

out=$(QUILLMARK_BUILD_DIR="$build" bash "$src/scripts/run.sh" --version 2>&1)
status=$?
echo "$out"
check "run.sh exits 0" test "$status" -eq 0
check "run.sh starts the editor" grep -qx "quillmark $version" <<<"$out"
check "a second start builds nothing" grep -q "ninja: no work to do" <<<"$out"
finish
