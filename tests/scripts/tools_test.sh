#!/usr/bin/env bash
# The scripts install what they run. For every script: each tool it runs from the list below is
# named in its need_tools line; each package named there is installed by it (setup.sh's list or
# the names it passes to setup.sh); and where the tool is on this machine, dpkg says it comes
# from that package. A fresh machine has only what the scripts install, so a tool that came
# from elsewhere by hand (wine without the wine package) fails here, not in CI.
# Usage: tools_test.sh REPOSITORY
set -uo pipefail
repo=$1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Tools beyond a base Debian system that the scripts may run.
watched=(cmake ctest cpack ninja g++ wine wineboot winepath wineserver makensis unzip xvfb-run import
    identify xwininfo dpkg-source
    x86_64-w64-mingw32-g++-posix pkill)

# The words of a text, one a line: names are compared whole, never as patterns.
words() { tr -s ' \t\\()"' '\n\n\n\n\n\n' <<<"$1" | sed '/^$/d'; }

setup_list=$(sed -n '/^packages=(/,/^)/p' "$repo/scripts/setup.sh" | sed 's/#.*//')

owner_of() { # the Debian package that holds the command's file, or nothing
    local path
    path=$(command -v "$1" 2>/dev/null) || return 0
    { dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null; } |
        head -1 | cut -d: -f1
}

for script in "$repo"/scripts/*.sh; do
    name=$(basename "$script")
    case "$name" in setup.sh | tools.sh | check-deb.sh) continue ;; esac
    # Comments and echo lines run nothing.
    body=$(grep -vE '^\s*(#|echo )' "$script" | sed 's/#.*//')
    # The need_tools line and the lines it continues with a backslash, and likewise setup.sh's.
    declared=$(awk '/^need_tools /{on=1} on{print; if ($0 !~ /\\$/) on=0}' "$script")
    declared=$(words "$declared" | grep ':')
    passed=$(awk '/scripts\/setup\.sh /{on=1} on{print; if ($0 !~ /\\$/) on=0}' "$script" |
        sed 's/.*setup\.sh//')
    installs=$(words "$setup_list $passed")
    for tool in "${watched[@]}"; do
        # Run as a command: at a line's start or after a separator, followed by a space or end.
        grep -qE "(^|[;&|(]|\\$\\()[[:space:]]*$(sed 's/[+.]/\\&/g' <<<"$tool")([[:space:]]|$)" \
            <<<"$body" || continue
        grep -qFx "$tool" < <(sed 's/:.*//' <<<"$declared") ||
            fail "$name runs $tool but does not name it in need_tools"
    done
    for pair in $declared; do
        tool=${pair%%:*} package=${pair#*:}
        grep -qFx "$package" <<<"$installs" ||
            fail "$name needs $tool from $package, which it does not install"
        owner=$(owner_of "$tool")
        if [ -n "$owner" ] && [ "$owner" != "$package" ] && [ "${owner%%-[0-9]*}" != "$package" ]; then
            fail "$name names $package for $tool, which comes from $owner"
        fi
    done
done

# need_tools itself stops a script at once, naming what is missing.
out=$(bash -c "source '$repo/scripts/tools.sh'; need_tools sh:dash no-such-tool-here:no-such-package; echo went on" 2>&1)
rc=$?
[ "$rc" -eq 127 ] || fail "need_tools exited $rc for a missing tool"
grep -q "no-such-tool-here is not installed (Debian package no-such-package" <<<"$out" ||
    fail "need_tools did not name the missing tool: $out"
grep -q "went on" <<<"$out" && fail "need_tools let the script go on"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "every script installs the tools it runs"
