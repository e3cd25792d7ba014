#!/usr/bin/env bash
# The tests that need a save written by the game look where QUILLMARK_REAL_SAVES says, and a
# test that finds none there names the path it looked at.
# Usage: realsaves_test.sh MODEL_TESTS DEFAULT_DIR
set -u
source "$(dirname "$0")/../checks.sh"
model_tests=$1
default_dir=$2
one_test=RealSave.LoadsAndIsReproducedByteForByte
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir "$tmp/empty"
out=$(QUILLMARK_REAL_SAVES="$tmp/empty" "$model_tests" --gtest_filter=$one_test 2>&1)
check "an empty folder skips the test" grep -q "SKIPPED .*$one_test" <<<"$out"
check "the skip names the path it looked at" \
    grep -qF "no real save at $tmp/empty/launch-era-sample.fos" <<<"$out"

if [ -f "$default_dir/launch-era-sample.fos" ]; then
    mkdir "$tmp/elsewhere"
    ln -s "$default_dir/launch-era-sample.fos" "$tmp/elsewhere/launch-era-sample.fos"
    out=$(QUILLMARK_REAL_SAVES="$tmp/elsewhere" "$model_tests" --gtest_filter=$one_test 2>&1)
    check "a save in the named folder is used" grep -q "PASSED.* 1 test" <<<"$out"
    check "and the test does not skip" bash -c '! grep -q SKIPPED <<<"$1"' _ "$out"
else
    echo "no real save in $default_dir: only the skip is checked"
fi
finish
