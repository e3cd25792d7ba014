# Sourced by the scripts after scripts/setup.sh: `need_tools CMD:PACKAGE ...` stops the calling
# script before it starts its work when a command it runs is missing, naming the command and
# the Debian package that brings it, instead of failing half way with "command not found".
# tests/scripts/tools_test.sh checks that each PACKAGE named is the one the command comes from
# and that the script installs it.
need_tools() {
    local pair missing=0
    for pair in "$@"; do
        if ! command -v "${pair%%:*}" >/dev/null 2>&1; then
            echo "$(basename "$0"): ${pair%%:*} is not installed (Debian package ${pair#*:};" \
                "scripts/setup.sh ${pair#*:} installs it)" >&2
            missing=1
        fi
    done
    [ "$missing" -eq 0 ] || exit 127
}
