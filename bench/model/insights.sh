#!/usr/bin/env bash
# Whole-process figures of the save insights on a realistic sample A and B = A resaved in Max
# compress mode (every compressed form's bytes differ, so a diff inflates them all):
#   sizes A (each grouping)          vs  check A
#   diff A B, diff A A               vs  1.5 x (check A + check B); the inflating a diff adds
#                                        is measured in process by model_bench
#   strip A --plugin P               vs  a Normal save of A
#   peak memory of diff A B          vs  both saves loaded (check A + check B)
# Usage: bench/model/insights.sh [build/bin] [forms] [runs]
set -euo pipefail
bin=${1:-build/bin}
forms=${2:-100000}
runs=${3:-7}
cli="$bin/quillmark-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" sample "$work/a.fos" --forms "$forms" >/dev/null
"$cli" resave --mode max "$work/a.fos" "$work/b.fos" >/dev/null
cat "$work/a.fos" "$work/b.fos" >/dev/null # warm page cache

. "$(dirname "$0")/timing.sh"
row() { awk -v w="$1" -v a="$2" -v b="$3" 'BEGIN {printf "%-40s %8.1f ms  %6.2f x %s\n", w, a, a/b, "'"$4"'"}'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

plugin=DLCRobot.esm
echo "A: $forms change forms, $(stat -c %s "$work/a.fos") bytes; B = A resaved Max, $(stat -c %s "$work/b.fos") bytes; threads: ${QUILLMARK_THREADS:-all}"
check_a=$(median "$cli" check "$work/a.fos")
check_b=$(median "$cli" check "$work/b.fos")
printf '%-40s %8.1f ms\n' "check A" "$check_a"
printf '%-40s %8.1f ms\n' "check B" "$check_b"
for by in section type plugin; do
    row "sizes A --by $by" "$(median "$cli" sizes "$work/a.fos" --by "$by")" "$check_a" "check A"
done
# The inflating a diff needs is measured in process (model_bench BM_InflateBoth beside
# BM_DiffFiles): a whole process has no way to inflate alone.
budget=$(awk -v a="$check_a" -v b="$check_b" 'BEGIN {printf "%.1f", 1.5 * (a + b)}')
printf '%-40s %8.1f ms\n' "1.5 x (check A + check B)" "$budget"
row "diff A B" "$(median "$cli" diff "$work/a.fos" "$work/b.fos")" "$budget" "1.5 x checks"
row "diff A B --threads 1" "$(median "$cli" diff --threads 1 "$work/a.fos" "$work/b.fos")" "$budget" "1.5 x checks"
row "diff A A" "$(median "$cli" diff "$work/a.fos" "$work/a.fos")" \
    "$(awk -v a="$check_a" 'BEGIN {print 2 * a}')" "2 x check A"
normal=$(median "$cli" resave --mode normal "$work/a.fos" "$work/n.fos")
printf '%-40s %8.1f ms\n' "resave --mode normal A" "$normal"
row "strip A --plugin $plugin" "$(median "$cli" strip "$work/a.fos" "$work/s.fos" --plugin "$plugin")" "$normal" "Normal save"
if [ -x /usr/bin/time ]; then
    echo "peak memory: diff A B $(peak "$cli" diff "$work/a.fos" "$work/b.fos") KB;" \
        "check A $(peak "$cli" check "$work/a.fos") KB, check B $(peak "$cli" check "$work/b.fos") KB;" \
        "strip $(peak "$cli" strip "$work/a.fos" "$work/s.fos" --plugin "$plugin") KB"
fi
