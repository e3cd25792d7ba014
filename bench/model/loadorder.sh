#!/usr/bin/env bash
# Whole-process figures of the load-order commands, warm page cache:
#   plugins A --load-order L          vs  check A (A: a sample of `forms` change forms)
#   plugins A --load-order H          vs  check A (H: a plugins.txt of 4 MiB, ~280,000 names)
#   survey DIR (`saves` saves)        vs  quillmark-cli info run once per file of DIR
#   peak memory of survey DIR         vs  one save loaded (check)
# The saves of DIR are one sample of about `mb` megabytes copied; a survey reads each anyway.
# Usage: bench/model/loadorder.sh [build/bin] [forms] [saves] [mb] [runs]
set -euo pipefail
bin=${1:-build/bin}
forms=${2:-100000}
saves=${3:-200}
mb=${4:-15}
runs=${5:-5}
cli="$bin/quillmark-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/timing.sh"
row() { awk -v w="$1" -v a="$2" -v b="$3" 'BEGIN {printf "%-44s %9.1f ms  %6.2f x %s\n", w, a, a/b, "'"$4"'"}'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

"$cli" sample "$work/a.fos" --forms "$forms" >/dev/null
# The save's plugins, all active but two swapped and one left out, and a new one.
"$cli" info "$work/a.fos" | sed -nE 's/^Plugin (0[0-9A-F]|FE:...) (.*)$/*\2/p' | tail -n +2 |
    sed '3{h;d};4G;$d' >"$work/plugins.txt"
echo "*NewMod.esp" >>"$work/plugins.txt"
cat "$work/a.fos" >/dev/null
echo "A: $forms change forms, $(stat -c %s "$work/a.fos") bytes; threads: ${QUILLMARK_THREADS:-all}"
check_a=$(median "$cli" check "$work/a.fos")
printf '%-44s %9.1f ms\n' "check A" "$check_a"
row "plugins A --load-order L" "$(median "$cli" plugins "$work/a.fos" --load-order "$work/plugins.txt")" \
    "$check_a" "check A"
# The largest plugins.txt read (4 MiB): some 280,000 names, each looked up in the order.
awk 'BEGIN {
    for (i = 0; ; i++) {
        line = sprintf("*Mod%06d.esp\r\n", i)
        if ((n += length(line)) > 4194304) break
        printf "%s", line
    }
}' >"$work/huge.txt"
echo "H: $(wc -l <"$work/huge.txt") plugin lines, $(stat -c %s "$work/huge.txt") bytes"
row "plugins A --load-order H" "$(median "$cli" plugins "$work/a.fos" --load-order "$work/huge.txt")" \
    "$check_a" "check A"

# About `mb` megabytes a save: the sample's size grows with its change forms and their scripts.
per=$(("$(stat -c %s "$work/a.fos")" / forms + 1))
"$cli" sample "$work/one.fos" --forms $((mb * 1000000 / per)) >/dev/null
mkdir "$work/saves"
for i in $(seq -w 1 "$saves"); do cp "$work/one.fos" "$work/saves/Save$i.fos"; done
cat "$work/saves"/*.fos >/dev/null
echo "DIR: $saves saves of $(stat -c %s "$work/one.fos") bytes"
each() { for f in "$work/saves"/*.fos; do "$cli" info "$f" >/dev/null; done; }
info=$(median each)
printf '%-44s %9.1f ms\n' "info, once per file" "$info"
row "survey DIR --load-order L" "$(median "$cli" survey "$work/saves" --load-order "$work/plugins.txt")" \
    "$info" "info per file"
row "survey DIR --threads 1" "$(median "$cli" survey "$work/saves" --threads 1 --load-order "$work/plugins.txt")" \
    "$info" "info per file"
if [ -x /usr/bin/time ]; then
    echo "peak memory: survey $(peak "$cli" survey "$work/saves" --load-order "$work/plugins.txt") KB;" \
        "check of one save $(peak "$cli" check "$work/one.fos") KB"
fi
