#!/usr/bin/env bash
# Whole-process figures of the work spread over threads, on a realistic sample:
#   Max compress from the Uncompressed file, --threads 1, 2, 4
#       vs  zlib_level9: the same change forms deflated at level 9 on one thread (both with one
#           compress2 per form and with one reset stream), nothing written
#   Uncompressed save from the Normal file and export-data, --threads 1 and 2
#   Normal save with the default thread count and with --threads 1 (it copies; no workers)
#   peak memory of a Max compress with 2 threads vs 1.5 x file + 20 MB + the workers' window
# Usage: bench/model/threads.sh [build/bin] [forms] [runs]
set -euo pipefail
bin=${1:-build/bin}
forms=${2:-100000}
runs=${3:-5}
cli="$bin/quillmark-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" sample "$work/normal.fos" --forms "$forms"
"$cli" resave --mode uncompressed "$work/normal.fos" "$work/plain.fos"
cat "$work/normal.fos" "$work/plain.fos" >/dev/null # warm page cache

. "$(dirname "$0")/timing.sh"
# the same for export-data into a fresh, empty folder each run (emptied outside the timing),
# printed as "median minimum": creating 100,000 files swings between two speeds with the file
# system's state, so the fastest run shows the difference the threads make best
export_times() {
    local times=()
    for _ in $(seq "$runs"); do
        rm -rf "$work/data" && mkdir "$work/data" && sync
        local t0 t1
        t0=$(date +%s%N)
        "$cli" export-data --threads "$1" "$work/normal.fos" "$work/data" >/dev/null 2>&1
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f %.1f\n", a[int((NR+1)/2)]/1000, a[1]/1000}'
}
row() { awk -v w="$1" -v a="$2" -v b="$3" 'BEGIN {printf "%-44s %9.1f ms  ratio %.2f\n", w, a, a/b}'; }

# compress2 sets a stream up for every form and takes half a minute here: three runs do
base_call=$(runs=$((runs < 3 ? runs : 3)) median "$bin/zlib_level9" "$work/plain.fos")
base_stream=$(median "$bin/zlib_level9" "$work/plain.fos" --stream)
echo "file: $forms change forms; Normal $(stat -c %s "$work/normal.fos") bytes, Uncompressed $(stat -c %s "$work/plain.fos") bytes"
printf '%-44s %9.1f ms\n' "baseline: compress2 per form, 1 thread" "$base_call"
printf '%-44s %9.1f ms\n' "baseline: one reset stream, 1 thread" "$base_stream"
base=$(awk -v a="$base_call" -v b="$base_stream" 'BEGIN {print (a < b ? a : b)}')
echo "ratios below are to the faster baseline ($base ms)"
for t in 1 2 4; do
    row "max compress, --threads $t" "$(median "$cli" resave --mode max --threads "$t" "$work/plain.fos" "$work/max.fos")" "$base"
done
unc1=$(median "$cli" resave --mode uncompressed --threads 1 "$work/normal.fos" "$work/u.fos")
unc2=$(median "$cli" resave --mode uncompressed --threads 2 "$work/normal.fos" "$work/u.fos")
read -r exp1 exp1_min < <(export_times 1)
read -r exp2 exp2_min < <(export_times 2)
nor_d=$(median "$cli" resave --mode normal "$work/normal.fos" "$work/n.fos")
nor_1=$(median "$cli" resave --mode normal --threads 1 "$work/normal.fos" "$work/n.fos")
row "uncompressed save, --threads 1" "$unc1" "$unc1"
row "uncompressed save, --threads 2" "$unc2" "$unc1"
row "export-data, --threads 1 (median)" "$exp1" "$exp1"
row "export-data, --threads 2 (median)" "$exp2" "$exp1"
row "export-data, --threads 1 (fastest)" "$exp1_min" "$exp1_min"
row "export-data, --threads 2 (fastest)" "$exp2_min" "$exp1_min"
row "normal save, --threads 1" "$nor_1" "$nor_1"
row "normal save, default threads" "$nor_d" "$nor_1"
size=$(stat -c %s "$work/plain.fos")
peak_kb=$(/usr/bin/time -v "$cli" resave --mode max --threads 2 "$work/plain.fos" "$work/max.fos" 2>&1 >/dev/null |
    awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
# The window: 4 runs of at most 256 KiB per thread, each counted with what inflating gives.
awk -v p="$peak_kb" -v s="$size" 'BEGIN {limit = (1.5*s + 20e6 + 2*4*2*262144)/1024;
    printf "peak memory, max compress, 2 threads: %.1f MB  limit %.1f MB  (%s)\n", p/1024, limit/1024, (p <= limit ? "within" : "OVER")}'
