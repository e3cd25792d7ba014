#!/usr/bin/env bash
# Drives quillmark-cli as a user would: exit codes, output lines, files written.
set -u
CLI=$1
REAL=${QUILLMARK_REAL_SAVES:-${2:-}}/launch-era-sample.fos
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
. "$(dirname "$0")/../checks.sh"
status() { # status EXPECTED COMMAND...: runs it, output to $T/out and $T/err
    local want=$1
    shift
    "$@" >"$T/out" 2>"$T/err"
    [ $? -eq "$want" ]
}

check "help" status 0 "$CLI" --help
check "help names every command" grep -q "export-data FILE DIR" "$T/out"
check "help fits 80 columns" test "$(awk 'length > 80' "$T/out" | wc -l)" -eq 0
for c in $(awk '/^  [a-z]/ {print $1}' "$T/out"); do
    check "$c --help" status 0 "$CLI" "$c" --help
    check "$c --help fits 80 columns" test "$(awk 'length > 80' "$T/out" | wc -l)" -eq 0
done
check "version" bash -c "'$CLI' --version | grep -qxE 'quillmark-cli [0-9]+\.[0-9]+\.[0-9]+'"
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
# The header version follows the magic (12 bytes) and the header size (4).
check "header version 15 with form version 68" test "$(od -An -t u4 -j 16 -N 4 "$T/s.fos" | tr -d ' ')" -eq 15
check "header version 11 before" test "$(od -An -t u4 -j 16 -N 4 "$T/old.fos" | tr -d ' ')" -eq 11

check "check ok" status 0 "$CLI" check "$T/s.fos"
check "check prints OK" test "$(cat "$T/out")" = "OK"

check "info" status 0 "$CLI" info "$T/s.fos"
check "info lines" test "$(sed -n '1p;7p;10p;14p;18p' "$T/out" | tr '\n' '|')" = \
    "Save No: 5|Form version: 68|Light plugins: 4|Change forms: 300 (119 compressed)|Screenshot: 640x384|"
check "info: plugins at their load index" test "$(grep '^Plugin ' "$T/out" | sed -n '1p;12p;13p;16p' | tr '\n' '|')" = \
    "Plugin 00 Fallout4.esm|Plugin 0B Quillmark Test.esp|Plugin FE:000 ccSample001-Backpack.esl|Plugin FE:003 TinyFixes.esl|"
check "info: one line per plugin" test "$(grep -c '^Plugin ' "$T/out")" -eq 16
check "info: the sections add up to the file" test \
    "$(sed -nE 's/^Section [A-Za-z0-9 ]+: ([0-9]+) bytes$/\1/p' "$T/out" | awk '{s += $1} END {print s}')" \
    -eq "$(stat -c %s "$T/s.fos")"
check "info: thirteen sections" test "$(grep -c '^Section ' "$T/out")" -eq 13
check "info of an old save" status 0 "$CLI" info "$T/old.fos"
check "no light plugin line before form version 68" bash -c "! grep -q 'Light plugins' '$T/out'"
check "no light plugins listed before form version 68" bash -c "! grep -q '^Plugin FE:' '$T/out'"
check "seventeen lines, twelve plugins, thirteen sections" test "$(wc -l <"$T/out")" -eq 42

# The player name follows the magic (12 bytes), the header size, version and save number
# (4 each) and its own length (2); "Nora" becomes four bytes that each code page reads as
# other letters.
cp "$T/s.fos" "$T/cyr.fos"
check "the player name is where it is patched" test "$(dd if="$T/cyr.fos" bs=1 skip=26 count=4 status=none)" = "Nora"
printf '\315\356\360\340' | dd of="$T/cyr.fos" bs=1 seek=26 conv=notrunc status=none
for page in "1250 Íîđŕ" "1251 Нора" "1252 Íîðà"; do
    read -r number name <<<"$page"
    check "info --codepage $number" status 0 "$CLI" info --codepage "$number" "$T/cyr.fos"
    check "info --codepage $number: the player name" test "$(sed -n 2p "$T/out")" = "Player: $name"
    check "info --codepage $number: the other lines as they were" \
        test "$(sed 2d "$T/out")" = "$("$CLI" info "$T/s.fos" | sed 2d)"
done
check "1252 by default" bash -c "'$CLI' info '$T/cyr.fos' | grep -qx 'Player: Íîðà'"
check "--codepage=N before the command" status 0 "$CLI" --codepage=1251 info "$T/cyr.fos"
check "--codepage=N before the command: the player name" test "$(sed -n 2p "$T/out")" = "Player: Нора"
check "every command takes --codepage" status 0 "$CLI" check "$T/cyr.fos" --codepage 1250
check "every command takes --codepage: OK" test "$(cat "$T/out")" = "OK"
for bad in 1253 cp1251 ""; do
    check "--codepage '$bad'" status 2 "$CLI" info --codepage "$bad" "$T/cyr.fos"
    check "--codepage '$bad': the error" test "$(head -1 "$T/err")" = \
        "quillmark-cli: --codepage is 1250, 1251 or 1252"
    check "--codepage '$bad': nothing on stdout" test ! -s "$T/out"
done
check "--codepage without a value" status 2 "$CLI" info "$T/cyr.fos" --codepage
check "--codepage without a value: the error" grep -qx "quillmark-cli: --codepage is 1250, 1251 or 1252" "$T/err"
check "help names --codepage" bash -c "'$CLI' --help | grep -q \"^Every command takes --codepage 1250|1251|1252 (the save's 8-bit texts;\""

head -c 27 "$T/s.fos" >"$T/cut.fos"
check "check of a cut file" status 1 "$CLI" check "$T/cut.fos"
check "read error: the file and the reason" test "$(head -1 "$T/err")" = \
    "$T/cut.fos ends before all of its data could be read: the save is cut short."
check "read error step" test "$(sed -n 2p "$T/err")" = "Read error in step: 7"
check "read error: two lines" test "$(wc -l <"$T/err")" -eq 2
check "nothing on stdout" test ! -s "$T/out"
check "missing file" status 1 "$CLI" check "$T/none.fos"
check "missing file: named" test "$(head -1 "$T/err")" = "Can't open $T/none.fos: No such file or directory."
check "missing file step" test "$(sed -n 2p "$T/err")" = "Read error in step: 2"
: >"$T/empty.fos"
check "empty file" status 1 "$CLI" check "$T/empty.fos"
check "empty file: named" test "$(head -1 "$T/err")" = "$T/empty.fos is empty: it is not a Fallout 4 save."
# The start of a program: what a whole one holds past it may happen to read as a save's sections.
head -c 64 "$CLI" >"$T/program"
check "a program is no save" status 1 "$CLI" check "$T/program"
check "a program is no save: named" test "$(head -1 "$T/err")" = \
    "$T/program is not a Fallout 4 save: it does not start with FO4_SAVEGAME."
check "a program is no save: the step" grep -qxE "Read error in step: [0-9]+" "$T/err"
check "a folder" status 1 "$CLI" info "$T"
check "a folder: named" test "$(head -1 "$T/err")" = "$T is a folder, not a save file."

check "normal resave" status 0 "$CLI" resave "$T/s.fos" "$T/n.fos"
check "normal resave is identical" cmp -s "$T/s.fos" "$T/n.fos"
check "uncompressed" status 0 "$CLI" resave --mode uncompressed "$T/s.fos" "$T/u.fos"
check "max" status 0 "$CLI" resave --mode max "$T/u.fos" "$T/m.fos"
check "uncompressed again" status 0 "$CLI" resave --mode uncompressed "$T/m.fos" "$T/u2.fos"
check "uncompressed, max, uncompressed" cmp -s "$T/u.fos" "$T/u2.fos"
check "max with one thread" status 0 "$CLI" resave --mode max --threads 1 "$T/u.fos" "$T/m1.fos"
check "max with three threads" status 0 "$CLI" resave --mode max --threads 3 "$T/u.fos" "$T/m3.fos"
check "thread counts write the same bytes" cmp -s "$T/m1.fos" "$T/m3.fos"
check "no thread count of 0" status 2 "$CLI" resave --threads 0 "$T/u.fos" "$T/m0.fos"
check "no thread count past the limit" status 2 "$CLI" export-data --threads 65 "$T/u.fos" "$T"
check "uncompressed has none compressed" bash -c "'$CLI' info '$T/u.fos' | grep -q '(0 compressed)'"
check "unwritable target" status 1 "$CLI" resave "$T/s.fos" "$T/no/such/dir.fos"
check "write error step" grep -q "Write error in step: 1" "$T/err"
cp "$T/s.fos" "$T/foreign.fos" && printf 'NOT_A_SAVE!!' | dd of="$T/foreign.fos" conv=notrunc status=none
check "foreign magic" status 1 "$CLI" resave "$T/foreign.fos" "$T/f2.fos"
check "wrong data" test "$(cat "$T/err")" = "Wrong data"
check "check of a foreign magic that loads" status 0 "$CLI" check "$T/foreign.fos"
check "foreign magic: OK" test "$(cat "$T/out")" = "OK"
check "foreign magic: warned" test "$(cat "$T/err")" = \
    "Warning: $T/foreign.fos is not a Fallout 4 save: it does not start with FO4_SAVEGAME."
check "no file for wrong data" test ! -e "$T/f2.fos"

check "forms" status 0 "$CLI" forms "$T/s.fos" -o "$T/forms.csv"
check "a header and one line per form" test "$(wc -l <"$T/forms.csv")" -eq 301
check "CR LF line ends" test "$(grep -c $'\r$' "$T/forms.csv")" -eq 301
check "forms header" test "$(head -1 "$T/forms.csv")" = \
    $'Index,Form ID,Change flags (hex),Change flags,Type,Type name,Version,Length,Uncompressed length\r'
check "nine fields in every row" test "$(tr -d '\r' <"$T/forms.csv" | awk -F, 'NF != 9' | wc -l)" -eq 0
check "forms stored uncompressed end in an empty field" grep -qE $',[0-9]+,\r$' "$T/forms.csv"
check "forms to stdout with a separator" status 0 "$CLI" forms "$T/s.fos" --sep ';' --no-header
check "first row" bash -c "head -1 '$T/out' | grep -qE '^1;[0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2};[0-9A-F]{8};[0-9]+;[0-9]+;[A-Z_]{4};68;[0-9]+;[0-9]*'$'\r''$'"
check "no header: one line per form" test "$(wc -l <"$T/out")" -eq 300
for sep in ';;' '' 'ab'; do
    check "--sep '$sep'" status 2 "$CLI" forms "$T/s.fos" --sep "$sep"
    check "--sep '$sep': the error" test "$(head -1 "$T/err")" = "quillmark-cli: --sep takes one character"
done
check "--sep of one character beyond ASCII" status 0 "$CLI" sizes "$T/s.fos" --sep '§'
check "--sep § is the code page's byte" test "$(head -1 "$T/out")" = $'Section\247Bytes\r'

check "stats" status 0 "$CLI" stats "$T/s.fos"
check "a header and 37 statistics" test "$(wc -l <"$T/out")" -eq 38
check "stats header" test "$(head -1 "$T/out")" = $'Name,Category,Value\r'
check "a statistic row: name, category, value" grep -q $'^Locations Discovered,General,[0-9]*\r$' "$T/out"
check "stats without a header" status 0 "$CLI" stats "$T/s.fos" --no-header
check "37 statistics" test "$(wc -l <"$T/out")" -eq 37
check "globals" status 0 "$CLI" globals "$T/s.fos" --sep ';' -o "$T/g.csv"
check "a header and 600 variables" test "$(wc -l <"$T/g.csv")" -eq 601
check "globals header" test "$(head -1 "$T/g.csv")" = $'Value;Form ID\r'
check "globals without a header" status 0 "$CLI" globals "$T/s.fos" --no-header
check "600 variables" test "$(wc -l <"$T/out")" -eq 600

check "sizes by section" status 0 "$CLI" sizes "$T/s.fos"
check "a header row" test "$(head -1 "$T/out")" = $'Section,Bytes\r'
check "sections add up to the file" test "$(tail -n +2 "$T/out" | awk -F, '{s += $2} END {print s}')" -eq "$(stat -c %s "$T/s.fos")"
check "sizes by plugin" status 0 "$CLI" sizes "$T/s.fos" --by plugin --sep ';'
check "plugin header" test "$(head -1 "$T/out")" = $'Plugin;Change forms;Stored bytes;Inflated bytes;Share of file (%)\r'
check "every form has an owner" test "$(tail -n +2 "$T/out" | awk -F';' '{s += $2} END {print s}')" -eq 300
check "sizes by type, largest first" bash -c "'$CLI' sizes '$T/s.fos' --by type | tail -n +2 | cut -d, -f3 | sort -c -n -r"
check "sizes without a header" status 0 "$CLI" sizes "$T/s.fos" --no-header
check "sizes without a header: the sections alone" test "$(wc -l <"$T/out")" -eq 13
check "no such grouping" status 2 "$CLI" sizes "$T/s.fos" --by mod
check "strip, dry run" status 0 "$CLI" strip "$T/s.fos" "$T/stripped.fos" --plugin DLCCoast.esm --dry-run
check "dry run writes nothing" test ! -e "$T/stripped.fos"
check "dry run counts" grep -qxE 'Would remove [1-9][0-9]* change forms of DLCCoast.esm' "$T/out"
would=$(grep -oE '[0-9]+' "$T/out" | head -1)
check "strip" status 0 "$CLI" strip "$T/s.fos" "$T/stripped.fos" --plugin DLCCoast.esm
check "strip says what it removed" test "$(head -1 "$T/out")" = "Removed $would change forms of DLCCoast.esm"
check "strip: the plugin's script instances go too" grep -qxE "Removed [1-9][0-9]* script instances of DLCCoast.esm" "$T/out"
gone=$(sed -n 2p "$T/out" | grep -oE '[0-9]+' | head -1)
check "strip: the script data holds the rest" bash -c "'$CLI' papyrus '$T/stripped.fos' | grep -qx 'Script instances: $((1200 - gone))'"
check "stripped save holds the rest" bash -c "'$CLI' info '$T/stripped.fos' | grep -q 'Change forms: $((300 - would)) '"
check "nothing of the plugin is left" bash -c "! '$CLI' sizes '$T/stripped.fos' --by plugin | grep -q DLCCoast"
check "strip of a plugin the save lacks" status 1 "$CLI" strip "$T/s.fos" "$T/x.fos" --plugin Nope.esp
check "it says so" test "$(cat "$T/err")" = "Nope.esp is not in the save's plugin lists"
check "strip needs a plugin" status 2 "$CLI" strip "$T/s.fos" "$T/x.fos"
check "strip of a name in the wrong case" status 1 "$CLI" strip "$T/s.fos" "$T/x.fos" --plugin dlccoast.ESM
check "it names the right spelling" test "$(cat "$T/err")" = \
    "dlccoast.ESM is not in the save's plugin lists; did you mean DLCCoast.esm?"
check "nothing written for the wrong case" test ! -e "$T/x.fos"
check "diff of a save and its max resave" status 0 "$CLI" diff "$T/s.fos" "$T/m.fos"
check "diff: no differences, no lines" test ! -s "$T/out"
check "diff after a strip" status 1 "$CLI" diff "$T/s.fos" "$T/stripped.fos" --threads 2
check "diff: one line per stripped form" test "$(grep -c '^form only in A: ' "$T/out")" -eq "$would"
check "diff: and the script data's table" grep -qxE \
    'section Global data table 3: [0-9]+ -> [0-9]+ bytes' "$T/out"
check "diff: nothing else" test "$(wc -l <"$T/out")" -eq "$((would + 1))"
check "diff: the forms the lists lack" test \
    "$(grep '^form only in A: ' "$T/out" | sed -E 's/^form only in A: ([0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}) (.*)$/\1,\2/' | sort)" = \
    "$(comm -23 <("$CLI" forms "$T/s.fos" --no-header | tr -d '\r' | cut -d, -f2,6 | sort) \
        <("$CLI" forms "$T/stripped.fos" --no-header | tr -d '\r' | cut -d, -f2,6 | sort))"
check "diff: nothing on stderr" test ! -s "$T/err"
check "diff the other way" status 1 "$CLI" diff "$T/stripped.fos" "$T/s.fos"
check "diff the other way: only in B" test "$(grep -c '^form only in B: ' "$T/out")" -eq "$would"
check "diff of one save" status 2 "$CLI" diff "$T/s.fos"
check "diff of a missing save" status 1 "$CLI" diff "$T/s.fos" "$T/none.fos"
check "diff: the read error names the missing one" test "$(head -1 "$T/err")" = \
    "Can't open $T/none.fos: No such file or directory."
check "diff: the step" test "$(sed -n 2p "$T/err")" = "Read error in step: 2"
mkdir "$T/data"
check "export data" status 0 "$CLI" export-data "$T/s.fos" "$T/data"
check "one file per form ID" test "$(ls "$T/data" | wc -l)" -eq 300
mkdir "$T/data1"
check "export data with one thread" status 0 "$CLI" export-data --threads 1 "$T/s.fos" "$T/data1"
check "the same files with one thread" diff -r "$T/data" "$T/data1"
check "six-digit names" bash -c "ls '$T/data' | grep -qE '^[0-9A-F]{6}\.BIN$'"
check "export into a missing folder creates it" status 0 "$CLI" export-data "$T/s.fos" "$T/new/sub"
check "the created folder holds every file" diff -r "$T/data" "$T/new/sub"
check "export: nothing said when all were written" test ! -s "$T/err"
printf 'x' >"$T/afile"
check "export into a file fails" status 1 "$CLI" export-data "$T/s.fos" "$T/afile"
check "export into a file: why" test "$(head -2 "$T/err")" = "Can't create selected file:
$T/afile"
first=$(ls "$T/data" | head -1)
mkdir -p "$T/clash/$first"
check "export with one name taken by a folder" status 1 "$CLI" export-data "$T/s.fos" "$T/clash"
check "export: the others are written" test "$(ls "$T/clash" | wc -l)" -eq 300
check "export: counts and the first failure" test "$(head -4 "$T/err")" = \
    "299 of 300 files written to $T/clash/, 1 failed.
The first failure:
Can't create selected file:
$T/clash/$first"

# Ctrl+C or SIGTERM in the middle of a save: it stops at its next progress report, the hidden
# temporary beside the target goes and the target keeps its bytes. Max compression of a large
# uncompressed save takes long enough to be caught in the middle.
# A Max resave of this takes a few seconds: time enough to be interrupted in its middle.
check "large sample" status 0 "$CLI" sample "$T/large.fos" --forms 100000
check "large uncompressed" status 0 "$CLI" resave --mode uncompressed "$T/large.fos" "$T/big.fos"
# The CLI keeps a signal ignored that it starts with ignored. A script's background jobs start
# with SIGINT ignored, and so does everything when the runner itself went to the background;
# env hands the CLI the default back.
defaults=(env --default-signal=INT,TERM)
"${defaults[@]}" true 2>/dev/null || defaults=()
stopped() { # stopped "SIGNAL..." PATTERN COMMAND...: sets $seen and $rc, output to $T/out and $T/err
    # Starts COMMAND in the background, sends the signals once PATTERN names a file and waits
    # for it; $seen tells whether the file was there first. Every wait is bounded.
    local signals=$1 pattern=$2 pid i s
    shift 2
    # Without env's option, job control at least keeps SIGINT for a background job.
    set -m
    # At the lowest priority, so that on a busy machine this loop still sees the file and
    # signals while the command is in the middle of its work.
    "${defaults[@]}" nice -n 19 "$@" >"$T/out" 2>"$T/err" &
    pid=$!
    set +m
    seen=false
    for ((i = 0; i < 2000; ++i)); do
        if compgen -G "$pattern" >/dev/null; then
            seen=true
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    for s in $signals; do
        # Two signals of one kind sent at once arrive as one; the pause lets the process take
        # each on its own. Whatever the timing, a correct program passes.
        kill -"$s" "$pid" 2>/dev/null && sleep 0.002
    done
    for ((i = 0; i < 2000; ++i)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    [ "$i" -lt 2000 ] || kill -KILL "$pid"
    wait "$pid"
    rc=$?
}
# A second signal while the save stops must not kill it with the temporary still there.
for signals in INT TERM "INT INT" "TERM INT"; do
    # A fresh folder each time: any hidden file in it is this run's temporary.
    rm -rf "$T/int" && mkdir "$T/int"
    printf 'the save before\n' >"$T/int/old.fos"
    cp "$T/int/old.fos" "$T/old.copy"
    stopped "$signals" "$T/int/.[!.]*" "$CLI" resave --mode max "$T/big.fos" "$T/int/old.fos"
    check "$signals: the temporary was there before the signal" $seen
    check "$signals: exit status 1" test "$rc" -eq 1
    check "$signals: user break" test "$(cat "$T/err")" = "User break"
    check "$signals: target unchanged" cmp -s "$T/int/old.fos" "$T/old.copy"
    check "$signals: no temporary left" test "$(ls -A "$T/int")" = "old.fos"
done
# Outside a save's clean-up a break ends the program at once, even where it waits in a system
# call that would otherwise go on: an open of a FIFO nobody reads (one to read from is refused
# before it is opened). Ignoring the signal would leave it to -k's SIGKILL, and an exit status
# of 137.
mkfifo "$T/fifo"
for blocked in "forms $T/s.fos -o $T/fifo"; do
    for s in INT TERM; do
        # shellcheck disable=SC2086 # the command's words
        "${defaults[@]}" timeout --preserve-status -k 20 -s "$s" 0.5 "$CLI" $blocked >"$T/out" 2>"$T/err"
        rc=$?
        check "$s on a blocked ${blocked%% *}: exit status 1" test "$rc" -eq 1
        check "$s on a blocked ${blocked%% *}: user break" test "$(cat "$T/err")" = "User break"
    done
done
mkdir "$T/part"
stopped INT "$T/part/*.BIN" "$CLI" export-data "$T/big.fos" "$T/part"
check "export: files were there before the signal" $seen
check "export: exit status 1" test "$rc" -eq 1
check "export: user break" test "$(head -1 "$T/err")" = "User break"
check "export: broken off after the files written" test "$(sed -n 2p "$T/err")" = \
    "Export broken off after $(ls "$T/part" | wc -l) of 100000 files."
check "export: stopped before the last file" test "$(ls "$T/part" | wc -l)" -lt 100000
check "export: the files written stay" test "$(ls "$T/part" | wc -l)" -gt 0

# A file location table offset that is not where its section starts: the game reads by it,
# the loader does not, so check still says OK and warns on stderr. In a form version 61 save
# the table follows the last plugin name; its fifth word is the change forms' offset.
cp "$T/old.fos" "$T/moved.fos"
at=$(($(grep -obUaF "Quillmark Test.esp" "$T/moved.fos" | head -1 | cut -d: -f1) + 18 + 16))
was=$(od -An -t u4 -j "$at" -N 4 "$T/moved.fos" | tr -d ' ')
check "the table held the change forms' offset" test "$was" -gt "$at"
printf '\001\002\003\004' | dd of="$T/moved.fos" bs=1 seek="$at" conv=notrunc status=none
check "a wrong offset: check ok" status 0 "$CLI" check "$T/moved.fos"
check "a wrong offset: OK on stdout" test "$(cat "$T/out")" = "OK"
check "a wrong offset: one warning naming it" test "$(cat "$T/err")" = \
    "Warning: file location table: Change forms offset is 67305985, the section starts at $was"
check "a sound old save: check ok" status 0 "$CLI" check "$T/old.fos"
check "a sound old save: no warning" test ! -s "$T/err"
check "a sound save: check ok" status 0 "$CLI" check "$T/s.fos"
check "a sound save: no warning" test ! -s "$T/err"

# The script engine's data. A sample's block reads exactly, with four instances for each
# change form unless --scripts says how many.
check "papyrus: one FILE" status 2 "$CLI" papyrus
check "papyrus: the sample reads" status 0 "$CLI" papyrus "$T/s.fos"
check "papyrus: the sample's lines" test "$(sed '$d' "$T/out" | tr '\n' '|')" = \
    "Papyrus version: 3|Strings: 57|Scripts: 22|Structs: 2|Script instances: 1200|References: 3|Struct instances: 121|Arrays: 9|Active scripts: 2|Function messages: 1|Suspended stacks: 1 / 0|Queued unbinds: 0|Unattached instances: 1|Undefined scripts: 2|Instances with mismatched members: 0|Scripts with a missing parent: 0|"
check "papyrus: the sample's size" grep -qxE "Size: [0-9]+ bytes" "$T/out"
check "papyrus: an old sample reads" status 0 "$CLI" papyrus "$T/old.fos"
check "papyrus: the old sample's version and instances" test "$(sed -n '1p;5p' "$T/out" | tr '\n' '|')" = \
    "Papyrus version: 2|Script instances: 40|"
for bad in 3 0 10000001 many; do
    check "sample --scripts $bad" status 2 "$CLI" sample "$T/x.fos" --scripts "$bad"
    check "sample --scripts $bad: the error" grep -q "^quillmark-cli: --scripts takes a number from 4 to 10000000" "$T/err"
done
check "sample --scripts" status 0 "$CLI" sample "$T/sc.fos" --forms 300 --seed 4 --scripts 300000
check "sample --scripts: same arguments, same bytes" bash -c \
    "'$CLI' sample '$T/sc2.fos' --forms 300 --seed 4 --scripts 300000 && cmp -s '$T/sc.fos' '$T/sc2.fos'"
check "sample --scripts: papyrus" status 0 "$CLI" papyrus "$T/sc.fos"
check "sample --scripts: the instances asked" test "$(sed -n '5p;7p;13p' "$T/out" | tr '\n' '|')" = \
    "Script instances: 300000|Struct instances: 30001|Unattached instances: 1|"
check "sample --scripts: the same change forms" test \
    "$("$CLI" info "$T/sc.fos" | grep '^Change forms')" = "$("$CLI" info "$T/s.fos" | grep '^Change forms')"
check "sample --scripts at form version 61" status 0 "$CLI" sample "$T/sc61.fos" --forms 10 --scripts 70000 --form-version 61
check "sample --scripts at form version 61: papyrus" status 0 "$CLI" papyrus "$T/sc61.fos"
check "sample --scripts at form version 61: the instances" test "$(sed -n 5p "$T/out")" = "Script instances: 70000"
# At form version 61 the string table grows with the change forms as the real save's does.
check "sample at form version 61 of the real save's forms" status 0 "$CLI" sample "$T/s61.fos" --forms 3902 --form-version 61
check "sample at form version 61: papyrus" status 0 "$CLI" papyrus "$T/s61.fos"
check "sample at form version 61: the real save's strings, nothing broken" test \
    "$(grep -E '^(Strings|Instances with|Scripts with)' "$T/out" | tr '\n' '|')" = \
    "Strings: 7512|Instances with mismatched members: 0|Scripts with a missing parent: 0|"
# A block that does not read: the sample's string count (four bytes, eight before the first
# string's text after the empty one) made larger than the block. The reader says where it
# stopped and fails.
cp "$T/s.fos" "$T/badscripts.fos"
at=$(($(grep -obUaF "ScriptObject" "$T/badscripts.fos" | head -1 | cut -d: -f1) - 8))
printf '\377\377\377\377' | dd of="$T/badscripts.fos" bs=1 seek="$at" conv=notrunc status=none
check "papyrus: a block that does not read fails" status 1 "$CLI" papyrus "$T/badscripts.fos"
check "papyrus: says why and where" grep -q "the script data is not understood: .*(offset [0-9]* of the block)" "$T/err"
check "papyrus: nothing on stdout" test ! -s "$T/out"
if [ -f "$REAL" ]; then
    check "papyrus: the real save reads" status 0 "$CLI" papyrus "$REAL"
    check "papyrus: the real save's lines" test "$(tr '\n' '|' <"$T/out")" = \
        "Papyrus version: 2|Strings: 7512|Scripts: 1145|Structs: 50|Script instances: 15955|References: 0|Struct instances: 1528|Arrays: 1093|Active scripts: 0|Function messages: 0|Suspended stacks: 0 / 0|Queued unbinds: 0|Unattached instances: 1|Undefined scripts: 0|Instances with mismatched members: 0|Scripts with a missing parent: 0|Size: 1556309 bytes|"
    check "papyrus by script" status 0 "$CLI" papyrus "$REAL" --by script --sep ';'
    check "papyrus by script: a header row" test "$(head -1 "$T/out")" = $'Script;Instances;Bytes;Share of script data (%)\r'
    check "papyrus by script: every instance once" test "$(tail -n +2 "$T/out" | awk -F';' '{s += $2} END {print s}')" -eq 15955
    check "papyrus by script: largest first" bash -c "tail -n +2 '$T/out' | cut -d';' -f3 | sort -c -n -r"
    check "papyrus by plugin" status 0 "$CLI" papyrus "$REAL" --by plugin -o "$T/byplugin.csv"
    check "papyrus by plugin: the unattached one" grep -qx $'Attached to no form,1,[0-9]*,[0-9.]*\r' "$T/byplugin.csv"
    check "papyrus: no such grouping" status 2 "$CLI" papyrus "$REAL" --by mod
    check "clean: nothing asked" status 1 "$CLI" clean "$REAL" "$T/c.fos"
    check "clean: nothing asked, nothing written" test ! -e "$T/c.fos"
    check "clean, dry run" status 0 "$CLI" clean "$REAL" "$T/c.fos" --unattached --undefined --dry-run
    check "clean, dry run: its lines" test "$(tr '\n' '|' <"$T/out")" = \
        "Would remove 0 undefined scripts|Would remove 1 script instance|Would remove 0 references|Would leave 1 name of removed elements in other data|"
    check "clean, dry run writes nothing" test ! -e "$T/c.fos"
    check "clean --unattached" status 0 "$CLI" clean "$REAL" "$T/c.fos" --unattached
    check "clean: its lines" test "$(tr '\n' '|' <"$T/out")" = \
        "Removed 0 undefined scripts|Removed 1 script instance|Removed 0 references|Left 1 name of removed elements in other data|"
    check "the cleaned save reads" status 0 "$CLI" papyrus "$T/c.fos"
    check "the cleaned save: one instance less, none unattached" test "$(grep -E '^(Script|Unattached) instances' "$T/out" | tr '\n' '|')" = \
        "Script instances: 15954|Unattached instances: 0|"
    check "clean of a plugin the save lacks" status 1 "$CLI" clean "$REAL" "$T/c2.fos" --plugin Nope.esp
    check "clean of a plugin: it says so" test "$(cat "$T/err")" = "Nope.esp is not in the save's plugin lists"
    check "clean of a plugin: nothing written" test ! -e "$T/c2.fos"
else
    echo "skipped: no real save at $REAL (set QUILLMARK_REAL_SAVES=DIR to look elsewhere)"
fi
check "clean: a block that does not read fails" status 1 "$CLI" clean "$T/badscripts.fos" "$T/c3.fos" --undefined
check "clean: says why" grep -q "the script data is not understood" "$T/err"
check "clean: nothing written" test ! -e "$T/c3.fos"
check "clean needs IN and OUT" status 2 "$CLI" clean "$T/s.fos" --undefined
# The sample's running scripts name its one unattached instance, and its two undefined scripts
# have an instance each.
check "clean --undefined, sample" status 0 "$CLI" clean "$T/s.fos" "$T/c4.fos" --undefined
check "clean --undefined: its lines" test "$(tr '\n' '|' <"$T/out")" = \
    "Removed 2 undefined scripts|Removed 2 script instances|Removed 0 references|"
check "clean --undefined: none left" bash -c "'$CLI' papyrus '$T/c4.fos' | grep -qx 'Undefined scripts: 0'"
check "clean --unattached, sample" status 0 "$CLI" clean "$T/s.fos" "$T/c5.fos" --unattached
check "clean --unattached: the running scripts' one stays" test "$(tr '\n' '|' <"$T/out")" = \
    "Removed 0 undefined scripts|Removed 0 script instances|Removed 0 references|Kept 1 element named by running scripts|"
# With four instances the stubs' two are the ones the stacks run on: each kept element is
# counted once, under the reason it stays for.
check "tiny sample" status 0 "$CLI" sample "$T/tiny.fos" --forms 4 --scripts 4
check "clean --undefined --dry-run, tiny sample" status 0 "$CLI" clean "$T/tiny.fos" "$T/c7.fos" --undefined --dry-run
check "clean --dry-run: one reason a line" test "$(tr '\n' '|' <"$T/out")" = \
    "Would remove 0 undefined scripts|Would remove 0 script instances|Would remove 0 references|Would keep 2 elements named by running scripts|Would keep 2 undefined scripts whose kept instances need them|"
check "clean --dry-run: nothing written" test ! -e "$T/c7.fos"
check "clean --plugin and --undefined together" status 0 "$CLI" clean "$T/s.fos" "$T/c6.fos" --plugin DLCCoast.esm --undefined
check "clean together: both counted" test "$(sed -n 2p "$T/out")" = "Removed $((gone + 2)) script instances"
check "clean together: the result reads" status 0 "$CLI" papyrus "$T/c6.fos"

# The load order: a fake home where Steam's Proton prefix holds plugins.txt and the game's Data
# folder is installed beside it.
H="$T/home"
STEAM="$H/.local/share/Steam"
GAME="$STEAM/steamapps/common/Fallout 4"
LOCAL="$STEAM/steamapps/compatdata/377160/pfx/drive_c/users/steamuser/AppData/Local/Fallout4"
mkdir -p "$GAME/Data" "$LOCAL"
for p in Fallout4.esm DLCRobot.esm DLCworkshop01.esm DLCCoast.esm DLCworkshop02.esm DLCworkshop03.esm \
    DLCNukaWorld.esm ArmorKeywords.esm SettlementTools.esm BetterNights.esp QuietWasteland.esp \
    "Quillmark Test.esp" NewMod.esp ccSample001-Backpack.esl TinyFixes.esl; do
    printf 'TES4' >"$GAME/Data/$p"
done
printf 'ccSample001-Backpack.esl\r\n' >"$GAME/Fallout4.ccc"
# QuietWasteland and BetterNights swap places, Quillmark Test is switched off, NewMod is new;
# ccSample002 and ccSample003 are gone and TinyFixes is installed but not active.
printf '# This file is used by the game.\r\n*ArmorKeywords.esm\r\n*SettlementTools.esm\r\n*QuietWasteland.esp\r\n*BetterNights.esp\r\nQuillmark Test.esp\r\n*NewMod.esp\r\n' >"$LOCAL/plugins.txt"
check "plugins: a plugin not loaded fails" status 1 env HOME="$H" "$CLI" plugins "$T/s.fos"
check "plugins: a row per plugin, then the new one" test "$(wc -l <"$T/out")" -eq 18
check "plugins: header" test "$(sed -n 1p "$T/out" | tr -d '\r')" = "Index,Plugin,Change forms,Script instances,State,Load index"
check "plugins: states and indexes" test "$(cut -d, -f1,2,5,6 "$T/out" | sed -n '2p;10p;11p;12p;13p;14p;15p;17p;18p' | tr -d '\r' | tr '\n' '|')" = \
    "00,Fallout4.esm,active,00|08,SettlementTools.esm,active,08|09,BetterNights.esp,moved,0A|0A,QuietWasteland.esp,moved,09|0B,Quillmark Test.esp,inactive,|FE:000,ccSample001-Backpack.esl,active,FE:000|FE:001,ccSample002-PaintJob.esl,missing,|FE:003,TinyFixes.esl,inactive,|,NewMod.esp,new,0B|"
check "plugins: change forms add up to those the plugins own" test \
    "$(sed -n '2,17p' "$T/out" | cut -d, -f3 | awk '{s += $1} END {print s}')" -eq \
    "$("$CLI" sizes "$T/s.fos" --by plugin --no-header | grep -v '^Created\|^Unknown\|^Missing' | cut -d, -f2 | awk '{s += $1} END {print s}')"
check "plugins: script instances counted" test "$(sed -n 2p "$T/out" | cut -d, -f4)" -gt 0
check "plugins: the load order used and the slots, on stderr" test "$(grep -E '^(Load order|Regular|Light)' "$T/err" | tr '\n' '|')" = \
    "Load order: $LOCAL/plugins.txt|Regular slots: 12 of 254|Light slots: 1 of 4096|"
check "plugins: the Data folder used" grep -qx "Data folder: $GAME/Data" "$T/err"
check "plugins -o: the CSV in the file, the report on stdout" status 1 env HOME="$H" "$CLI" plugins "$T/s.fos" -o "$T/plugins.csv" --sep ';'
check "plugins -o: rows in the file" test "$(sed -n 2p "$T/plugins.csv" | tr -d '\r' | cut -d';' -f1,2,5)" = "00;Fallout4.esm;active"
check "plugins -o: slots on stdout" grep -qx "Regular slots: 12 of 254" "$T/out"
# Every plugin of the save active, in its place: success.
"$CLI" info "$T/s.fos" | sed -nE 's/^Plugin (0[0-9A-F]|FE:...) (.*)$/*\2/p' | tail -n +2 >"$T/all.txt"
check "plugins --load-order: all loaded" status 0 env HOME="$H" "$CLI" plugins "$T/s.fos" --load-order "$T/all.txt"
check "plugins --load-order: every plugin active" test "$(grep -c ',active,' "$T/out")" -eq 16
check "plugins --load-order: a file that is not there" status 1 env HOME="$H" "$CLI" plugins "$T/s.fos" --load-order "$T/nowhere.txt"
check "plugins --load-order: it names the file" grep -q "$T/nowhere.txt" "$T/err"
check "plugins: no load order anywhere" status 1 env HOME="$T/nohome" "$CLI" plugins "$T/s.fos"
check "plugins: says how to give one" grep -q -- "--load-order FILE" "$T/err"
check "plugins: bad usage" status 2 "$CLI" plugins
check "plugins: bad separator" status 2 "$CLI" plugins "$T/s.fos" --sep ';;'
# What is not a load order is refused by name, whatever it holds: the plugins would all be
# "missing" with no hint why.
head -c 4096 "$CLI" >"$T/binary.txt"
printf '[Display]\r\niSize W=1920\r\n' >"$T/settings.txt"
for c in "binary.txt|it holds NUL bytes, which no text file does." \
    "settings.txt|none of its lines names a plugin (.esp, .esm or .esl)."; do
    f=${c%%|*}
    check "plugins --load-order $f: refused" status 1 env HOME="$H" "$CLI" plugins "$T/s.fos" --load-order "$T/$f"
    check "plugins --load-order $f: says why" test "$(cat "$T/err")" = "$T/$f is not a load order: ${c#*|}"
    check "plugins --load-order $f: no rows" test ! -s "$T/out"
    check "survey --load-order $f: refused" status 1 "$CLI" survey "$T" --load-order "$T/$f"
    check "survey --load-order $f: says why" grep -qxF "$T/$f is not a load order: ${c#*|}" "$T/err"
done
# A plugins.txt whose lines end in a CR alone: three plugins, not one name holding CRs.
printf '*BetterNights.esp\r*QuietWasteland.esp\rArmorKeywords.esm\r' >"$T/cr.txt"
check "plugins --load-order CR only" status 1 env HOME="$H" "$CLI" plugins "$T/s.fos" --load-order "$T/cr.txt"
check "plugins --load-order CR only: the lines are plugins" test \
    "$(grep -E ',(BetterNights.esp|QuietWasteland.esp|ArmorKeywords.esm),' "$T/out" | cut -d, -f2,5 | tr -d '\r' | tr '\n' '|')" = \
    "ArmorKeywords.esm,inactive|BetterNights.esp,moved|QuietWasteland.esp,moved|"
check "plugins --load-order CR only: no name holds a CR" test "$(grep -c ',new,' "$T/out")" -eq 0
# A FIFO that no one writes would hold a reader in open() for good: refused before reading.
# `timeout` turns a reader that waits into a failed check instead of a hung run.
mkfifo "$T/pipe.fos" "$T/pipe.txt"
check "check of a FIFO" status 1 timeout 20 "$CLI" check "$T/pipe.fos"
check "check of a FIFO: named" test "$(head -1 "$T/err")" = "$T/pipe.fos is not a regular file."
check "plugins --load-order a FIFO" status 1 timeout 20 env HOME="$H" "$CLI" plugins "$T/s.fos" --load-order "$T/pipe.txt"
check "plugins --load-order a FIFO: named" test "$(cat "$T/err")" = "$T/pipe.txt is not a regular file."
mv "$GAME/Fallout4.ccc" "$T/ccc.keep"
mkfifo "$GAME/Fallout4.ccc"
check "plugins with a FIFO for Fallout4.ccc: still compares" status 0 timeout 20 env HOME="$H" "$CLI" plugins "$T/s.fos" --load-order "$T/all.txt"
rm "$GAME/Fallout4.ccc"
mv "$T/ccc.keep" "$GAME/Fallout4.ccc"
rm "$T/pipe.fos" "$T/pipe.txt"

# A folder of saves: two saves, a damaged one, a file named as a save that is none, and what
# is not looked at.
mkdir -p "$T/saves/sub.fos"
cp "$T/s.fos" "$T/saves/Save1.fos"
cp "$T/old.fos" "$T/saves/Save2.FOS"
head -c 20000 "$T/s.fos" >"$T/saves/Save3.fos"
echo "notes" >"$T/saves/Notes.fos"
echo "not a save" >"$T/saves/readme.txt"
check "survey" status 0 env HOME="$H" "$CLI" survey "$T/saves" --threads 2
check "survey: a row per .fos file" test "$(wc -l <"$T/out")" -eq 5
check "survey: header" test "$(sed -n 1p "$T/out" | tr -d '\r')" = \
    "File,Character,Level,Location,Game date,File size,Change forms,Created forms,Script instances,Plugins,Missing plugins,Largest plugin,Largest plugin bytes,Error"
check "survey: the save's row" test "$(grep '^Save1.fos' "$T/out" | cut -d, -f1,2,7,9,10,11,12 | tr -d '\r')" = \
    "Save1.fos,Nora,300,1200,16,4,Fallout4.esm"
check "survey: the damaged file says why" grep -q '^Save3.fos,,,,,20000,,,,,,,,.*cut short' "$T/out"
check "survey: the non-save says why" grep -q '^Notes.fos,.*not a Fallout 4 save' "$T/out"
check "survey: one thread, the same rows" bash -c "HOME='$H' '$CLI' survey '$T/saves' --threads 1 | cmp -s - '$T/out'"
check "survey without a load order" status 0 env HOME="$T/nohome" "$CLI" survey "$T/saves" -o "$T/survey.csv"
check "survey without a load order: missing plugins empty" test "$(grep '^Save1.fos' "$T/survey.csv" | cut -d, -f11)" = ""
check "survey without a load order: says so" grep -q "^No load order" "$T/err"
check "survey of no folder" status 1 "$CLI" survey "$T/nowhere"
check "survey: a load order that is not there" status 1 "$CLI" survey "$T/saves" --load-order "$T/nowhere.txt"
mkfifo "$T/saves/Pipe.fos"
check "survey with a FIFO" status 0 timeout 20 env HOME="$H" "$CLI" survey "$T/saves"
check "survey with a FIFO: its row says why it was skipped" \
    grep -qx "Pipe.fos,,,,,0,,,,,,,,$T/saves/Pipe.fos is not a regular file." <(tr -d '\r' <"$T/out")
check "survey with a FIFO: the others as before" test "$(grep -vc '^Pipe.fos,' "$T/out")" -eq 5
rm "$T/saves/Pipe.fos"

# A mod renamed its file: the save is given the new name, and only the name moves.
check "rename-plugin" status 0 "$CLI" rename-plugin "$T/s.fos" "$T/r.fos" BetterNights.esp "Better Nights 2.esp"
check "rename-plugin: says so" test "$(cat "$T/out")" = "Renamed BetterNights.esp to Better Nights 2.esp (09)"
check "rename-plugin: the save lists the new name at the old index" bash -c "'$CLI' info '$T/r.fos' | grep -qx 'Plugin 09 Better Nights 2.esp'"
check "rename-plugin: the forms keep their owner" test "$("$CLI" sizes "$T/r.fos" --by plugin | grep -c '^Better Nights 2.esp,')" -eq 1
check "rename-plugin back" status 0 "$CLI" rename-plugin "$T/r.fos" "$T/r2.fos" "Better Nights 2.esp" BetterNights.esp
check "rename-plugin back: the very bytes of the save" cmp -s "$T/s.fos" "$T/r2.fos"
check "rename-plugin of a light plugin" status 0 "$CLI" rename-plugin "$T/s.fos" "$T/r3.fos" TinyFixes.esl TinierFixes.esl
check "rename-plugin of a light plugin: its index" test "$(cat "$T/out")" = "Renamed TinyFixes.esl to TinierFixes.esl (FE:003)"
for case in "a plugin the save lacks|Nope.esp|X.esp|Nope.esp is not in the save's plugin lists" \
    "a name listed already, in another case|BetterNights.esp|quietwasteland.ESP|QuietWasteland.esp already exists on plugins list" \
    "an empty name|BetterNights.esp|  |A plugin's name cannot be empty" \
    "a name the code page lacks|BetterNights.esp|Ж.esp|Ж.esp cannot be written in Windows-1252"; do
    IFS='|' read -r what old new message <<<"$case"
    check "rename-plugin refuses $what" status 1 "$CLI" rename-plugin "$T/s.fos" "$T/r4.fos" "$old" "$new"
    check "rename-plugin refuses $what: says why" test "$(cat "$T/err")" = "$message"
    check "rename-plugin refuses $what: nothing written" test ! -e "$T/r4.fos"
done
check "rename-plugin needs four arguments" status 2 "$CLI" rename-plugin "$T/s.fos" "$T/r4.fos" BetterNights.esp

check "forms --plugin-column" status 0 "$CLI" forms "$T/s.fos" --plugin-column
check "forms --plugin-column: a tenth field" test "$(head -1 "$T/out" | tr -d '\r' | awk -F, '{print NF ":" $10}')" = "10:Plugin"
check "forms --plugin-column: as many forms of a plugin as sizes counts" test \
    "$(grep -c ',DLCRobot.esm.$' "$T/out")" -eq "$("$CLI" sizes "$T/s.fos" --by plugin | grep '^DLCRobot.esm,' | cut -d, -f2)"
check "forms without it: nine fields" test "$("$CLI" forms "$T/s.fos" | head -1 | tr -d '\r' | awk -F, '{print NF}')" -eq 9

finish
