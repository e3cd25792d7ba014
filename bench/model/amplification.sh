#!/usr/bin/env bash
# Peak memory of `quillmark-cli check` on saves whose records are small in the file but not
# in memory, against the bound 6 x file size + 30 MB (/usr/bin/time -v, Debian package time).
# Usage: bench/model/amplification.sh [build/bin] [bytes]
set -euo pipefail
bin=${1:-build/bin}
bytes=${2:-20000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for shape in unknown3 forms; do
    save="$work/$shape.fos"
    "$bin/hostile_save" "$shape" "$save" "$bytes"
    size=$(stat -c %s "$save")
    peak_kb=$(/usr/bin/time -v "$bin/quillmark-cli" check "$save" 2>&1 >/dev/null |
        awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
    awk -v n="$shape" -v p="$peak_kb" -v s="$size" 'BEGIN {
        limit = (6*s + 30e6)/1024
        printf "%-9s %6.1f MB file: peak %7.1f MB, bound %7.1f MB (%s)\n", n, s/1e6, p/1024,
               limit/1024, (p <= limit ? "within" : "OVER") }'
done
