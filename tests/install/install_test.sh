#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what landed there: the file list, the
# desktop entry, the file type, the icons, the manual page and the installed programs.
# Usage: install_test.sh BUILD_DIR VERSION gui|cli
set -u
BUILD=$1
VERSION=$2
FLAVOUR=$3
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
P=$T/prefix
. "$(dirname "$0")/../checks.sh"
skip() {
    echo "skipped: $1"
}

if ! cmake --install "$BUILD" --prefix "$P" >"$T/install.log" 2>&1; then
    cat "$T/install.log" >&2
    echo "FAILED: cmake --install" >&2
    exit 1
fi

icon_sizes="16 22 24 32 48 64 128 256"
{
    echo bin/quillmark-cli
    echo share/man/man1/quillmark-cli.1.gz
    if [ "$FLAVOUR" = gui ]; then
        echo bin/quillmark
        echo share/applications/quillmark.desktop
        echo share/mime/packages/quillmark.xml
        echo share/icons/hicolor/scalable/apps/quillmark.svg
        for n in $icon_sizes; do
            echo "share/icons/hicolor/${n}x${n}/apps/quillmark.png"
        done
    fi
} | LC_ALL=C sort >"$T/expected"
(cd "$P" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$T/installed"
if ! check "installed files" cmp -s "$T/expected" "$T/installed"; then
    diff -u "$T/expected" "$T/installed" >&2
fi

check "programs are executable" test -x "$P/bin/quillmark-cli"
check "cli version" test "$("$P/bin/quillmark-cli" --version)" = "quillmark-cli $VERSION"

check "manual page is gzip" gzip -t "$P/share/man/man1/quillmark-cli.1.gz"
if command -v man >/dev/null; then
    # Any complaint of groff about the page shows on stderr.
    MANWIDTH=80 man --warnings -l "$P/share/man/man1/quillmark-cli.1.gz" >"$T/man.out" 2>"$T/man.err"
    check "manual page renders" test $? -eq 0
    check "manual page renders without warnings" test ! -s "$T/man.err"
    cat "$T/man.err" >&2
    # Every command the program's own help lists, so that a new one cannot miss its entry.
    commands=$("$P/bin/quillmark-cli" --help | awk '/^  [a-z]/ {print $1}')
    check "help lists commands" test -n "$commands"
    for c in $commands; do
        check "manual page names $c" grep -q "^ *$c " "$T/man.out"
    done
else
    skip "manual page rendering (no man)"
fi

if [ "$FLAVOUR" != gui ]; then
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
fi

check "window is executable" test -x "$P/bin/quillmark"
# Answered before Qt starts, so it needs no display.
check "window version" test "$("$P/bin/quillmark" --version)" = "quillmark $VERSION"

desktop=$P/share/applications/quillmark.desktop
mime=$P/share/mime/packages/quillmark.xml
if command -v desktop-file-validate >/dev/null; then
    check "desktop entry validates" desktop-file-validate "$desktop"
else
    skip "desktop-file-validate (package desktop-file-utils) is not installed"
fi
key() { sed -n "s/^$1=//p" "$desktop"; }
check "desktop entry starts an installed program" \
    test -x "$P/bin/$(key Exec | cut -d' ' -f1)"
check "desktop entry passes the file" test "$(key Exec | cut -d' ' -f2-)" = "%f"
check "desktop entry names the installed icon" \
    test -f "$P/share/icons/hicolor/scalable/apps/$(key Icon).svg"
check "desktop entry opens the type the package defines" \
    grep -q "<mime-type type=\"$(key MimeType | tr -d ';')\">" "$mime"

if command -v xmllint >/dev/null; then
    check "file type is well-formed XML" xmllint --noout "$mime"
    check "SVG icon is well-formed XML" xmllint --noout \
        "$P/share/icons/hicolor/scalable/apps/quillmark.svg"
else
    skip "xmllint (package libxml2-utils) is not installed"
fi
if command -v update-mime-database >/dev/null; then
    # The database the desktop builds from the file: it must know the type by name and magic.
    mkdir -p "$T/mime/packages"
    cp "$mime" "$T/mime/packages/"
    # Pointed at the scratch folder, it need not warn that no desktop looks there.
    XDG_DATA_HOME=$T update-mime-database "$T/mime" 2>"$T/mime.err"
    check "file type builds a database" test $? -eq 0
    check "file type builds without complaints" test ! -s "$T/mime.err"
    cat "$T/mime.err" >&2
    check "database has the type" test -f "$T/mime/application/x-fallout4-save.xml"
    check "database has the glob" grep -qx "50:application/x-fallout4-save:\*\.fos" \
        "$T/mime/globs2"
    check "database has the magic" grep -q "application/x-fallout4-save" "$T/mime/magic"
else
    skip "update-mime-database (package shared-mime-info) is not installed"
fi

# Reads a PNG's signature and IHDR chunk: prints "WIDTH HEIGHT COLOURTYPE".
png_header() {
    local b
    read -ra b <<<"$(od -An -v -tu1 -N26 "$1" | tr "\n" " ")"
    [ ${#b[@]} -eq 26 ] || return 1
    [ "${b[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || return 1
    [ "${b[*]:12:4}" = "73 72 68 82" ] || return 1
    echo "$(((b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19]))" \
        "$(((b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23]))" "${b[25]}"
}
for n in $icon_sizes; do
    # Colour type 6 is RGBA: the rounded corners must stay see-through.
    png=$P/share/icons/hicolor/${n}x${n}/apps/quillmark.png
    check "icon ${n}x${n} is an RGBA PNG of its size" test "$(png_header "$png")" = "$n $n 6"
done

finish
