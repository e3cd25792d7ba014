#!/usr/bin/env bash
# Drives quillmark-cli as a user would: exit codes, output lines, files written.
set -u
CLI=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
passed=0
failed=0

check() { # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name" >&2
    fi
}
status() { # status EXPECTED COMMAND...: runs it, output to $T/out and $T/err
    local want=$1
    shift
    "$@" >"$T/out" 2>"$T/err"
    [ $? -eq "$want" ]
}

check "help" status 0 "$CLI" --help
check "help names every command" grep -q "export-data FILE DIR" "$T/out"
check "subcommand help" status 0 "$CLI" resave --help
check "no command" status 2 "$CLI"
check "unknown command" status 2 "$CLI" frobnicate
check "bad mode" status 2 "$CLI" resave --mode fast a b
check "bad forms count" status 2 "$CLI" sample "$T/x.fos" --forms many
check "bad form version" status 2 "$CLI" sample "$T/x.fos" --form-version 62
check "unknown option" status 2 "$CLI" forms a --colour red

check "sample" status 0 "$CLI" sample "$T/s.fos" --forms 300 --seed 4
check "same sample" status 0 "$CLI" sample "$T/s2.fos" --forms 300 --seed 4
check "same arguments, same bytes" cmp -s "$T/s.fos" "$T/s2.fos"
check "other seed" status 0 "$CLI" sample "$T/s3.fos" --forms 300 --seed 5
check "other seed, other bytes" bash -c "! cmp -s '$T/s.fos' '$T/s3.fos'"
check "old sample" status 0 "$CLI" sample "$T/old.fos" --forms 10 --form-version 61

check "check ok" status 0 "$CLI" check "$T/s.fos"
check "check prints OK" test "$(cat "$T/out")" = "OK"

check "info" status 0 "$CLI" info "$T/s.fos"
check "info lines" test "$(sed -n '1p;7p;10p;14p;18p' "$T/out" | tr '\n' '|')" = \
    "Save No: 5|Form version: 68|Light plugins: 4|Change forms: 300 (124 compressed)|Screenshot: 640x384|"
check "info of an old save" status 0 "$CLI" info "$T/old.fos"
check "no light plugin line before form version 68" bash -c "! grep -q 'Light plugins' '$T/out'"
check "seventeen lines" test "$(wc -l <"$T/out")" -eq 17

head -c 27 "$T/s.fos" >"$T/cut.fos"
check "check of a cut file" status 1 "$CLI" check "$T/cut.fos"
check "read error step" test "$(head -1 "$T/err")" = "Read error in step: 7"
check "read error reason" test "$(wc -l <"$T/err")" -eq 2
check "nothing on stdout" test ! -s "$T/out"
check "missing file" status 1 "$CLI" check "$T/none.fos"
check "missing file step" grep -q "Read error in step: 2" "$T/err"

check "normal resave" status 0 "$CLI" resave "$T/s.fos" "$T/n.fos"
check "normal resave is identical" cmp -s "$T/s.fos" "$T/n.fos"
check "uncompressed" status 0 "$CLI" resave --mode uncompressed "$T/s.fos" "$T/u.fos"
check "max" status 0 "$CLI" resave --mode max "$T/u.fos" "$T/m.fos"
check "uncompressed again" status 0 "$CLI" resave --mode uncompressed "$T/m.fos" "$T/u2.fos"
check "uncompressed, max, uncompressed" cmp -s "$T/u.fos" "$T/u2.fos"
check "uncompressed has none compressed" bash -c "'$CLI' info '$T/u.fos' | grep -q '(0 compressed)'"
check "unwritable target" status 1 "$CLI" resave "$T/s.fos" "$T/no/such/dir.fos"
check "write error step" grep -q "Write error in step: 1" "$T/err"
cp "$T/s.fos" "$T/foreign.fos" && printf 'NOT_A_SAVE!!' | dd of="$T/foreign.fos" conv=notrunc status=none
check "foreign magic" status 1 "$CLI" resave "$T/foreign.fos" "$T/f2.fos"
check "wrong data" test "$(cat "$T/err")" = "Wrong data"
check "no file for wrong data" test ! -e "$T/f2.fos"

check "forms" status 0 "$CLI" forms "$T/s.fos" -o "$T/forms.csv"
check "one line per form" test "$(wc -l <"$T/forms.csv")" -eq 300
check "CR LF line ends" test "$(grep -c $'\r$' "$T/forms.csv")" -eq 300
check "forms to stdout with a separator" status 0 "$CLI" forms "$T/s.fos" --sep ';'
check "first row" bash -c "head -1 '$T/out' | grep -qE '^1;[0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2};[0-9A-F]{8};[0-9]+;[0-9]+;[A-Z_]{4};68;[0-9]+(;[0-9]+)?'$'\r''$'"

check "stats" status 0 "$CLI" stats "$T/s.fos"
check "37 statistics" test "$(wc -l <"$T/out")" -eq 37
check "a statistic row" grep -q $'^[0-9]*,General,Locations Discovered\r$' "$T/out"
check "globals" status 0 "$CLI" globals "$T/s.fos" --sep ';' -o "$T/g.csv"
check "600 variables" test "$(wc -l <"$T/g.csv")" -eq 600

mkdir "$T/data"
check "export data" status 0 "$CLI" export-data "$T/s.fos" "$T/data"
check "one file per form ID" test "$(ls "$T/data" | wc -l)" -eq 300
check "six-digit names" bash -c "ls '$T/data' | grep -qE '^[0-9A-F]{6}\.BIN$'"
check "export into a missing folder fails" status 1 "$CLI" export-data "$T/s.fos" "$T/nope"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
