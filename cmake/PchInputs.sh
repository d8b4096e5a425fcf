#!/bin/sh
# PchInputs.sh <stamp> <precompiled header>... -- <compiler> [<flag>...]
# Removes each precompiled header that one of its inputs changed after, so that the build makes it again.
set -u
stamp=$1
shift
pchs=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    pchs="$pchs $1"
    shift
done
shift
# The stamp is an input of the build files that is never rewritten, so it never has them generated again.
[ -e "$stamp" ] || touch -d @0 "$stamp"
for pch in $pchs; do
    [ -f "$pch" ] || continue
    inputs=$pch.inputs
    # The header names the files it was made from; they are read from it again only after it was made again.
    if [ ! -f "$inputs" ] || [ "$pch" -nt "$inputs" ]; then
        "$@" -Xclang -module-file-info "$pch" -fsyntax-only -x c++ /dev/null 2>/dev/null |
            sed -n 's/^ *Input file: \(.*\)$/\1/p' | sed 's/ \[[A-Za-z ]*\]$//' > "$inputs.new"
        if [ ! -s "$inputs.new" ]; then
            rm -f "$inputs.new"
            echo "warning: the inputs of $pch could not be read, so its headers are not checked" >&2
            continue
        fi
        mv "$inputs.new" "$inputs"
    fi
    # A file's status change time moves with any change of its size, content or times, and cannot be set back; a
    # link is checked by the file it names.
    changed=$(tr '\n' '\0' < "$inputs" | xargs -0 sh -c 'find -H "$@" -prune -cnewer "$0" 2>&1' "$pch" | head -n 1)
    if [ -n "$changed" ]; then
        echo "$changed changed after $pch was built: building it again"
        rm -f "$pch" "$inputs"
    fi
done
