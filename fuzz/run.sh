#!/usr/bin/env bash
# Runs one libFuzzer target on a corpus seeded with whole saves: the real save beside the
# project or in QUILLMARK_REAL_SAVES (when it is there), samples of both form versions and their first 64 KiB.
# Usage: fuzz/run.sh BUILD_DIR TARGET SECONDS [CORPUS_DIR]
#   e.g. fuzz/run.sh build-fuzz load_fuzz 600
set -euo pipefail
build=$1
target=$2
seconds=$3
corpus=${4:-$(mktemp -d)}
here=$(cd "$(dirname "$0")/.." && pwd)
real="${QUILLMARK_REAL_SAVES:-$here/../shared/real-saves}/launch-era-sample.fos"
mkdir -p "$corpus"
if [ -f "$real" ]; then
    cp "$real" "$corpus/real.fos"
fi
cli="$build/bin/quillmark-cli"
[ -x "$cli" ] || cli="$here/build/bin/quillmark-cli"
"$cli" sample "$corpus/s68.fos" --forms 30
"$cli" sample "$corpus/s61.fos" --forms 30 --form-version 61
for f in "$corpus"/*.fos; do
    head -c 65536 "$f" >"${f%.fos}-head.bin"
done
# Whole saves are megabytes (the screenshot alone is close to one): let inputs grow that far.
exec "$build/bin/$target" -max_len=4194304 -rss_limit_mb=4096 -max_total_time="$seconds" "$corpus"
