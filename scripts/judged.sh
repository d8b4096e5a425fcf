# Sourced by scripts/soak and scripts/sweeps.sh: how an error of this shell's own reads, and the judge that itself
# failed told as a broken invariant, never taken for a sound case.

# shell_error: an extended expression of a line that bash writes for an error of this shell's own, naming the file of
# the code that failed, or the script that ran it, and its line ("scripts/sweeps.sh: line 240: $4: unbound variable");
# code that came from no file (a function given by bash -c) is named "environment".
shell_error_name=${0##*/}
shell_error="^([^ :]*/)?(soak|sweeps\.sh|common\.sh|judged\.sh|environment|${shell_error_name//./\\.}): line [0-9]+: "

# shell_errors <file>: the lines of the file that are errors of this shell's own; a warning is none.
shell_errors() {
    grep -E "$shell_error" "$1" 2>/dev/null | grep -v ': warning: ' || true
}

# judged <judge> [argument...]: runs a judge, a function whose output is the broken invariant and whose empty output
# means sound, and prints what it said. A judge that itself failed gave no verdict, though its empty output reads as
# sound: its shell stopped (an unbound variable, a missing argument: status 1), or went on past an error of its own (a
# missing command, a bad expression, or a stop in one of its own substitutions). Then it prints a broken invariant
# instead, naming the judge, its status and the shell's first error. A judge's own error stream is passed on. A case's
# row of several fields, the broken invariant last, has those before it in judged_fields, each ending in a tab.
judged() {
    local said status=0 errors told
    errors=$(mktemp)
    said=$("$@" 2>"$errors") || status=$?
    told=$(shell_errors "$errors" | head -n 1) || true
    cat "$errors" >&2
    rm -f "$errors"
    if ((status != 0)) || [[ -n $told ]]; then
        printf '%s%s\n' "${judged_fields-}" "the judge $1 itself failed (status $status)${told:+: $told}"
    elif [[ -n $said ]]; then
        printf '%s\n' "$said"
    fi
}
