#!/usr/bin/env bash
# Whole-process figures for quillmark-cli against the standard tools on the same bytes:
#   load:         quillmark-cli check          vs  dd if=FILE of=/dev/null bs=256M
#   normal save:  quillmark-cli resave normal  vs  dd if=FILE of=OUT bs=256M conv=fsync
#   peak memory of a load (/usr/bin/time -v)   vs  1.5 x file size + 20 MB
# Usage: bench/model/compare.sh [build/bin] [forms] [runs]
set -euo pipefail
bin=${1:-build/bin}
forms=${2:-100000}
runs=${3:-15}
cli="$bin/quillmark-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
save="$work/sample.fos"
"$cli" sample "$save" --forms "$forms"
size=$(stat -c %s "$save")
cat "$save" >/dev/null # warm page cache

. "$(dirname "$0")/timing.sh"

load=$(median "$cli" check "$save")
dd_read=$(median dd if="$save" of=/dev/null bs=256M)
save_t=$(median "$cli" resave --mode normal "$save" "$work/out.fos")
dd_write=$(median dd if="$save" of="$work/copy.fos" bs=256M conv=fsync)
peak_kb=$(/usr/bin/time -v "$cli" check "$save" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')

echo "file: $forms change forms, $size bytes"
awk -v a="$load" -v b="$dd_read" 'BEGIN {printf "load (check):        %7.1f ms  dd read:       %7.1f ms  ratio %.2f (target <= 1.5)\n", a, b, a/b}'
awk -v a="$save_t" -v b="$dd_write" 'BEGIN {printf "normal save:         %7.1f ms  dd write+sync: %7.1f ms  ratio %.2f (target <= 1.5)\n", a, b, a/b}'
awk -v p="$peak_kb" -v s="$size" 'BEGIN {limit = (1.5*s + 20e6)/1024; printf "peak memory of load: %7.1f MB  limit:         %7.1f MB  (%s)\n", p/1024, limit/1024, (p <= limit ? "within" : "OVER")}'
