#!/usr/bin/env bash
# Peak memory and wall time of `survey` over a folder of large saves, with the default threads
# and with --threads 1: the default must be no slower, and its peak at most
# max(1 GB, 2 x the largest file).
# The saves are samples of 280,000 to 1,200,000 change forms with three script instances each
# (about 115 to 440 MB), made in a temporary folder under /tmp unless DIR names a folder that
# holds them already. Median wall time of `runs`, and the largest peak seen.
# Usage: bench/model/survey_memory.sh [build/bin] [runs] [DIR]
set -euo pipefail
bin=${1:-build/bin}
runs=${2:-5}
cli="$bin/quillmark-cli"
dir=${3:-}
if [ -z "$dir" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    i=0
    for forms in 280000 400000 500000 650000 800000 950000 1100000 1200000; do
        i=$((i + 1))
        "$cli" sample "$dir/s$i.fos" --forms "$forms" --scripts $((forms * 3)) >/dev/null
    done
fi
cat "$dir"/*.fos >/dev/null
largest=$(stat -c %s "$dir"/*.fos | sort -n | tail -1)
echo "DIR: $(ls "$dir"/*.fos | wc -l) saves, $(du -cb "$dir"/*.fos | tail -1 | cut -f1) bytes, largest $largest"
bound=$((largest * 2 > 1000000000 ? largest * 2 : 1000000000))

measure() {
    local label=$1
    shift
    local times=() peak=0
    for _ in $(seq "$runs"); do
        local out
        out=$(/usr/bin/time -f '%e %M' "$cli" survey "$dir" "$@" -o /dev/null 2>&1 >/dev/null | tail -1)
        times+=("${out% *}")
        local kb=${out#* }
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    printf '%-22s %6.2f s  peak %7.1f MB  (bound %.1f MB)\n' "$label" "$median" \
        "$(awk -v k="$peak" 'BEGIN {print k * 1024 / 1e6}')" "$(awk -v b="$bound" 'BEGIN {print b / 1e6}')"
}
measure "survey, default"
measure "survey --threads 1" --threads 1
