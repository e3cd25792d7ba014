# Sourced by the shell test scripts: counts named checks and ends the script with the tally.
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

# The last line of a script: prints the tally, and the status fails when any check did.
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
