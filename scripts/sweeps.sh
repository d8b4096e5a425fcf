# Sourced by scripts/soak: the sweeps, which try every instance of a kind of damage instead of a chosen few. Each prints a
# table, a case a row, and for a case that broke an invariant the command that repeats it alone.

# Each judge of a case is taken through judged, so that one that itself fails fails its case.
source "$(dirname "${BASH_SOURCE[0]}")/judged.sh"

# The rules that the sweeps of the client's boot and those of the SDK's day both judge by (see the file).
sweep_rules=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sweep-rules.tsv

# The SDK's data folder, from the client's, which the rules name their paths from.
persistent=files

# rule <name>: the fields of each line of that rule, tab-separated, a line each.
rule() {
    awk -F'\t' -v name="$1" '$1 == name { sub(/^[^\t]*\t/, ""); print }' "$sweep_rules"
}

# damages_of <data|folder|file>: the damages of that kind of entry, one a line, in the order the sweep lists them.
damages_of() {
    rule damage | awk -F'\t' -v entry="$1" '$1 == entry { for (i = 2; i <= NF; i++) print $i }'
}

# refuse_case <sweep> <like> <example>: ends the soak with status 2 unless the case that --case names is a line of the
# input, the sweep's own cases (given by a redirection, not a pipe, whose subshell the exit would end alone); a mistyped or stale case would otherwise try nothing and pass.
refuse_case() {
    grep -qxF -- "$sweep_case" && return 0
    echo "No case '$sweep_case' in the $1 sweep: its cases are $2, such as '$3'" >&2
    exit 2
}

# again_line <sweep> <case> [option...]: the line below a case that broke an invariant: the command that repeats that
# case alone, in this run's preset and with the options given (its seed, say), and with this run's --boot-limit where it
# is not the default (default_limit, which scripts/soak sets): a case may break under one limit alone.
again_line() {
    local limited=
    [[ -z ${default_limit-} || ${limit-} == "$default_limit" ]] || limited=" --boot-limit $limit"
    echo "    again: scripts/soak --sweep $1 --case '${2//\'/\'\\\'\'}' --preset $preset${3:+ ${*:3}}$limited"
}

# shard_cases: keeps, of the array `cases`, only the shard's own under --shard K/N. A case's shard comes from a hash of
# its name, never from its place in the list: a shard that learns its cases from runs of its own (the late and spoiled
# sweeps' days) may list them in another order.
shard_cases() {
    [[ -n $shard && ${#cases[@]} -gt 0 ]] || return 0
    mapfile -t cases < <(printf '%s\n' "${cases[@]}" | LC_ALL=C awk -v k="${shard%/*}" -v n="${shard#*/}" '
        BEGIN { for (i = 1; i < 256; i++) code[sprintf("%c", i)] = i }
        { hash = 0; for (i = 1; i <= length($0); i++) hash = (hash * 31 + code[substr($0, i, 1)]) % 2147483647 }
        hash % n == k - 1')
}

# damages_of_bytes: the damages of a file that change its bytes alone (the rules' bytes line), one a line.
damages_of_bytes() {
    rule bytes | tr '\t' '\n'
}

# damages_of_zeros: the damages of a file that write zeros over its bytes (the rules' zeros line), one a line.
damages_of_zeros() {
    rule zeros | tr '\t' '\n'
}

# sweep_cases_files <sound folder>: every case of the kept-files sweep, "<path>:<damage>" a line. The paths are found by
# walking a sound data folder, so that a file a later change adds joins the sweep by itself; "." is the data folder.
# Each path is an entry's name as entries_alike gives it, the same in every run and shard.
sweep_cases_files() {
    local name path file folder_damages file_damages empty_damages zeros_damages
    damages_of data | sed 's/^/.:/'
    mapfile -t folder_damages < <(damages_of folder)
    mapfile -t file_damages < <(damages_of file)
    mapfile -t empty_damages < <(damages_of file | grep -vxF -f <(damages_of_bytes))
    mapfile -t zeros_damages < <(damages_of file | grep -vxF -f <(damages_of_zeros))
    while IFS=$'\t' read -r name path; do
        if [[ -d $1/$path ]]; then
            printf '%s\n' "${folder_damages[@]/#/$name:}"
        else
            file=$1/$path
            if [[ ! -s $file ]]; then
                # A file of no bytes has none to change.
                printf '%s\n' "${empty_damages[@]/#/$name:}"
            elif [[ -r $file && -z $(tr -d '\0' <"$file" | head -c 1) ]]; then
                # Nor has a file of zeros any to zero.
                printf '%s\n' "${zeros_damages[@]/#/$name:}"
            else
                printf '%s\n' "${file_damages[@]/#/$name:}"
            fi
            # A copy of a manifest that the CDN serves is also damaged while the network is down, which only the
            # CDN mends: the boot stops at a box, and the network is back as the player is told.
            ! held_route "$1" "$path" >/dev/null || echo "$name:offline"
        fi
    done < <(entries_alike "$1")
}

# log_names_alike: the paths on its input ("./" before each or not) with the numbers of the log files' names, the time
# at which the boot that wrote each began, as "<n>".
log_names_alike() {
    sed -E '/^(\.\/)?files\/log\//s/[0-9]+/<n>/g'
}

# record_kinds: names each waiting analytics record by its kind alone: its number, which counts the records the client
# made before it, as "<n>", and the partition that the client draws for it (four digits) as "????".
record_kinds() {
    sed -E 's#(/KinesisCachedData/KinesisRecord_)[0-9]+;[0-9]{4}-#\1<n>;????-#'
}

# entries_alike <folder>: each entry below the folder, "<name>\t<path>" a line sorted by name, its path from the
# folder. The name is the path with what the client draws from the clock or a count made alike (log_names_alike,
# record_kinds), so that a case names the same entry in every run and every shard, however many seconds or records
# came before. Entries that share a name are told apart by their order in time (their numbers, compared as numbers):
# the first keeps the name, the k-th is "<name>#k", so that a further one never renames those before it.
entries_alike() {
    local paths
    paths=$(cd "$1" && find . -mindepth 1 | sed 's#^\./##' | LC_ALL=C sort -V)
    [[ -n $paths ]] || return 0
    paste <(log_names_alike <<<"$paths" | record_kinds) <(echo "$paths") |
        awk -F'\t' '{ count = ++seen[$1]; print (count == 1 ? $1 : $1 "#" count) "\t" $2 }' |
        LC_ALL=C sort -t$'\t' -k1,1
}

# entry_in <folder> <name>: the path of the entry of the folder that a case's name (see entries_alike) names, as it
# stands there ("." the folder itself); the name itself, with status 1, where none of the folder's entries has it.
entry_in() {
    local path
    [[ $2 != . ]] || { echo . && return; }
    path=$(entries_alike "$1" | awk -F'\t' -v name="$2" '$1 == name { print $2; exit }')
    [[ -n $path ]] || { echo "$2" && return 1; }
    echo "$path"
}

# one_case_a_kind: of the cases on its input, one of each kind of entry, with one damage, both chosen by the seed.
# Entries of one kind differ only in hashes and numbers, and in the order of those that share a name.
one_case_a_kind() {
    local case kind
    local -A chosen=() seen=()
    RANDOM=$seed
    while read -r case; do
        kind=$(sed -E 's/#[0-9]+$//; s#/[0-9a-f]{2}/[0-9a-f]{32}#/<hash>#; s/[0-9a-f]{32}/<hash>/g; s/[0-9]+/<n>/g' \
            <<<"${case%:*}")
        seen[$kind]=$((${seen[$kind]-0} + 1))
        # Reservoir sampling: each case of a kind is as likely to be kept.
        ((RANDOM % seen[$kind] != 0)) || chosen[$kind]=$case
    done
    printf '%s\n' "${chosen[@]}" | sort
}

# outside_caches <folder>: the files under it that are no cache's, one path to a line. A cache is what the client may
# fetch, make or let go again (the rules' cache folders): the downloaded bundles and manifests, their extracted copies,
# the temporary folder, the mail box's, and the analytics records, which leave once sent.
outside_caches() {
    files_below "$1" | grep -viE "^\./($(cache_folders))/" || true
}

# files_below <folder>: each file below the folder, "./PATH" a line, sorted; none where no folder stands there. A folder
# there (the folder itself too, as ".") that could not be listed, for another reason than its going, is named on a line
# "could not list ./PATH: REASON" of the error stream, which the caller judges by: else its files would read as
# deleted, with no word of why. Links are not followed.
files_below() {
    [[ -d $1 ]] || return 0
    local errors
    errors=$(mktemp)
    (
        if ! cd "$1" 2>/dev/null; then
            [[ ! -d $1 ]] || echo "find: '.': Permission denied" >"$errors"
            exit 0
        fi
        LC_ALL=C find . -type f 2>"$errors" || true
    ) | sort
    sed -nE "s/^find: '(.*)': (.*)$/could not list \1: \2/p" "$errors" |
        { grep -v ': No such file or directory$' || true; } >&2
    rm -f "$errors"
}

# outside_caches_given <folder> <entry> <mode> [kept]: outside_caches of the folder, with its entry (a path from it, "."
# for the folder itself), where that is a folder, given the mode while it is listed: a sweep run without root's
# rights cannot enter a folder at mode 000 or 300, and would list none of the files below one whose rights alone were
# taken. With "kept", the entry keeps the mode after; else it is given back the mode it had.
outside_caches_given() {
    local target=$1/$2 had=
    [[ $2 != . ]] || target=$1
    if [[ -d $target && ! -L $target ]]; then
        had=$(stat -c %a "$target")
        chmod "$3" "$target"
    fi
    outside_caches "$1"
    [[ -z $had || -n ${4-} ]] || chmod "$had" "$target"
}

# cache_folders: the rules' cache folders as one extended expression of their paths from the data folder.
cache_folders() {
    rule cache | awk -v persistent="$persistent" '{
        path = persistent "/" $1
        sub("^" persistent "/\\.\\./", "", path)
        gsub(/\./, "\\.", path)
        gsub(/\*/, "[^/]*", path)
        printf "%s%s", (NR > 1 ? "|" : ""), path
    }'
}

# ask_services <method> <path>: the body of the local services' answer, over plain HTTP on loopback.
ask_services() {
    local address=${url#http://} fd
    address=${address%%/*}
    exec {fd}<>"/dev/tcp/${address%:*}/${address##*:}"
    printf '%s %s HTTP/1.1\r\nHost: %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' "$1" "$2" "$address" >&"$fd"
    sed '1,/^\r$/d' <&"$fd"
    exec {fd}>&-
}

# arrived_records [tables]: each analytics record that the services took, by its identity (the hash of its bytes, which
# its cache file holds while it waits on the device), and how many times it came: "<identity> <count>" a line, sorted;
# with "tables", "<identity> <count> <table>".
arrived_records() {
    { ask_services GET /analytics/records | grep -oE '\{[^{}]*\}' || true; } | awk -v tables="${1-}" '
        function field(name) {
            if (!match($0, "\"" name "\":(\"[^\"]*\"|[0-9]+)")) return ""
            value = substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 3)
            gsub(/"/, "", value)
            return value
        }
        field("record") != "" && field("count") != "" {
            print field("record"), field("count") (tables ? " " field("table") : "")
        }' | sort
}

# record_cache: the folder of the analytics records that wait on the device, from the data folder.
record_cache=files/KinesisCachedData

# waiting_records <data folder>: the records that wait there, "<identity> <path from the data folder>" a line, sorted;
# where a link stands in the records' folder's place, those behind it.
waiting_records() {
    (cd "$1" 2>/dev/null && find -H "$record_cache" -type f -name 'KinesisRecord_*.bin' -exec sha256sum {} + 2>/dev/null |
        awk '{ print $1, $2 }' | sort) || true
}

# hold_the_records <log>: boots while the stream holds every request the uploader may have in flight, so that each
# record of the boot waits on the device as the client quits; then lets the held requests go, which take effect only
# now, and waits until the services have counted them.
hold_the_records() {
    local before held tries
    before=$(arrived_records | awk '{ total += $2 } END { print total + 0 }')
    ask_services POST "/-/hold?route=/stream/put&count=$stream_in_flight" >/dev/null
    boot_and_check "$1" || return 1
    # Only the stream's own: an earlier round of the soak may have left another route's answer held.
    held=$(ask_services GET /-/held | grep -oE '"/stream/put[^"]*":[0-9]+' | grep -oE '[0-9]+$' |
        awk '{ total += $1 } END { print total + 0 }')
    ask_services POST /-/release >/dev/null
    [[ $held == "$stream_in_flight" ]] || { echo "The boot sent $held records, too few to hold them all" && return 1; }
    for ((tries = 0; tries < limit * 10; tries++)); do
        (($(arrived_records | awk '{ total += $2 } END { print total + 0 }') >= before + held)) && return 0
        sleep 0.1
    done
    echo "The services never counted the records they held" && return 1
}

# The client's sources, whose constants some of the sweeps' judges read, so that they follow an edit of the client.
sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)

# product_constant <file> <name>: the whole number that the constant <name> is given in <file> under src/ ("NAME =
# N"), or an error naming both where there is none, so that a judge never reads an empty number.
product_constant() {
    local value
    value=$(sed -nE "s/.*[^A-Za-z0-9_]$2 = ([0-9]+)(\.[0-9]*)?f?;.*/\1/p" "$sources/$1" | head -n 1)
    [[ -n $value ]] || { echo "No constant $2 in $sources/$1" >&2 && return 1; }
    echo "$value"
}

# How many records the uploader sends at once: while the stream holds that many, the rest wait.
stream_in_flight=$(product_constant integrations/analytics/RecordUploader.h MaxRunningRequests)

# sent_twice <before> [cut]: given what had arrived before, prints the broken invariant if an analytics record has come
# more than once since. Those of [cut] (identities, one a line, as cut_answers writes them) may
# come twice, and no more (the rules' sent line, which the SDK's day judges its records by too).
sent_twice() {
    local identity times once most arrived
    local -A before=() cut=()
    # Read whole before the verdict: a reader that ends early would cut the writer's pipe, whose error reads as the
    # judge's own.
    arrived=$(arrived_records)
    read -r once most < <(rule sent)
    while read -r identity times; do [[ -z $identity ]] || before[$identity]=$times; done <<<"$1"
    while read -r identity; do [[ -z $identity ]] || cut[$identity]=1; done <<<"${2-}"
    while read -r identity times; do
        [[ -n $identity ]] || continue
        times=$((times - ${before[$identity]-0}))
        if ((times > most || (times > once && !${cut[$identity]-0}))); then
            echo "an analytics record was sent $times times${cut[$identity]:+, though a cut answer excuses only a second}"
            return 0
        fi
    done <<<"$arrived"
    return 0
}

# cut_answers <before> <after> <waiting>: the records whose answers the end of a process may have cut, by identity, one
# a line: each that the stream took between <before> and <after> (what had arrived then), while the process ran, and
# that waits on the device after it (<waiting>, as waiting_records writes them), so that the next start sends it again.
cut_answers() {
    awk 'FILENAME == ARGV[1] { before[$1] = $2; next }
         FILENAME == ARGV[2] { if ($2 > before[$1]) took[$1] = 1; next }
         $1 in took { print $1 }' <(printf '%s\n' "$1") <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sort -u
}

# sent_records <before>: the paths of the records that waited in the sound folder and have reached the stream since.
sent_records() {
    local identity file times
    local -A before=() after=()
    while read -r identity times; do [[ -z $identity ]] || before[$identity]=$times; done <<<"$1"
    while read -r identity times; do [[ -z $identity ]] || after[$identity]=$times; done < <(arrived_records)
    while read -r identity file; do
        [[ -z $identity ]] || ((${after[$identity]-0} <= ${before[$identity]-0})) || echo "$file"
    done <<<"$sound_records"
}

# record_reached <path> <damage> <file>: whether damaging <path> ("" for nothing, "." for the folder of everything)
# that way may have lost the analytics record kept in <file>: any damage of its own file, and of a folder above it
# those of the rules' records line, which take away what the folder held.
record_reached() {
    [[ -z $1 || $3 != "$1" ]] || return 0
    [[ $1 == . || (-n $1 && $3 == "$1"/*) ]] && rule records | tr '\t' '\n' | grep -qxF -- "$2"
}

# rights_only <damage>: whether that damage of a folder takes its rights away and nothing else (the rules' rights
# line), so that every file below it is kept.
rights_only() {
    rule rights | tr '\t' '\n' | grep -qxF -- "$1"
}

# records_broken <path> <damage> <before> <waited>: what the boots since <before> (what had arrived then) did wrong with
# the records that waited on the device (<waited>, as waiting_records writes them) after <path> was damaged that way
# ("" where nothing was): each must have arrived once or wait still, unless the damage may have lost it (see
# record_reached), but none that arrived may wait still, for the next start sends each file it finds; and none may
# have come twice. Prints the broken invariant, if any.
records_broken() {
    local path=$1 damage=$2 identity file times twice
    local -A before=() after=() waiting=()
    while read -r identity times; do [[ -z $identity ]] || before[$identity]=$times; done <<<"$3"
    while read -r identity times; do [[ -z $identity ]] || after[$identity]=$times; done < <(arrived_records)
    while read -r identity file; do [[ -z $identity ]] || waiting[$identity]=1; done < <(waiting_records "$player")
    twice=$(sent_twice "$3")
    [[ -z $twice ]] || { echo "$twice" && return 0; }
    while read -r identity file; do
        [[ -n $identity ]] || continue
        times=$((${after[$identity]-0} - ${before[$identity]-0}))
        ((times != 0 || ${waiting[$identity]-0})) || ! record_reached "$path" "$damage" "$file" || continue
        if ((times == 0 && !${waiting[$identity]-0})); then
            echo "an analytics record was lost: $file" && return
        elif ((times == 1 && ${waiting[$identity]-0})); then
            echo "an analytics record was sent and waits to be sent again: $file" && return
        fi
    done <<<"$4"
}

# records_by_table <before> <waiting>: how many analytics records of each table have reached the stream since <before>
# (what had arrived then) or wait on the device (<waiting>, as waiting_records writes them; a file's name holds its
# partition key, "<partition>-<table>"): "<table> <count>" a line, sorted.
records_by_table() {
    {
        awk 'NR == FNR { before[$1] = $2; next } $2 > before[$1] { print $3, $2 - before[$1] }' \
            <(printf '%s\n' "$1") <(arrived_records tables)
        sed -nE 's#^[^ ]+ .*/KinesisRecord_[0-9]+;[^;-]*-([^;]*);.*#\1 1#p' <<<"$2"
    } | awk '{ count[$1] += $2 } END { for (table in count) print table, count[table] }' | sort
}

# records_lost <made> <kept> [sound]: which analytics records a boot lost: given how many it made and, table by table,
# how many of them reached the stream or wait on the device (as records_by_table writes them), fewer than it made, or,
# for a boot that played the whole day, fewer of a table than the sound day's (as records_by_table wrote them). Prints
# the broken invariant, if any.
records_lost() {
    local table count have total
    total=$(awk '{ total += $2 } END { print total + 0 }' <<<"$2")
    if ((total < $1)); then
        echo "of the $1 analytics records that the boot made, $total reached the stream or wait on the device"
        return
    fi
    while read -r table count; do
        [[ -n $table ]] || continue
        have=$(awk -v table="$table" '$1 == table { print $2 }' <<<"$2")
        if ((${have:-0} < count)); then
            echo "of the sound day's $count analytics records of $table, ${have:-0} reached the stream or wait on the" \
                "device"
            return
        fi
    done <<<"${3-}"
}

# case_number <case>: a number that the seed and the case's name choose, the same on every run and whichever cases came
# before it, so that a case repeated alone with its seed does the same damage. RANDOM would not do: each subshell that
# a command substitution makes draws its own.
case_number() {
    local sum
    sum=$(printf '%s:%s' "$seed" "$1" | cksum)
    echo "${sum%% *}"
}

# flip <file> <case>: turns over every bit of 8 bytes at a place that the seed and the case choose.
flip() {
    local size at
    size=$(stat -c %s "$1")
    ((size > 0)) || return 0
    at=$(($(case_number "$2") % size))
    head -c $((size - at < 8 ? size - at : 8)) < <(tail -c +$((at + 1)) "$1") | od -An -v -tu1 |
        tr -s ' ' '\n' | grep . | while read -r byte; do printf '\\%03o' $((255 - byte)); done >"$work/flipped"
    # shellcheck disable=SC2059 # the bytes are escapes
    printf "$(cat "$work/flipped")" | dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}

# What the file holds that the damage "file" puts in an entry's place.
in_a_folders_place="not a folder"

# entry_state <entry>: what an entry is, its kind, mode and size, and a readable file's bytes by their checksum, so
# that a damage that left it as it stood is told.
entry_state() {
    [[ -e $1 || -L $1 ]] || { echo gone && return; }
    stat -c '%F %a %s' -- "$1"
    [[ ! -f $1 || -L $1 || ! -r $1 ]] || cksum <"$1"
}

# damage_entry <path> <damage> [case]: damages a fresh copy of the sound folder; the bytes that a flip turns over are
# chosen by the case's name (the path by default), so that a case repeated in a later run, whose entry's own name tells
# another time, turns over the same. A link points at a copy of what stood there, kept outside the data folder in
# $elsewhere, as a player who moved it to another disk leaves it. A damage that could not be made, or that left the
# entry as it stood, ends with status 1 and says so: its case would try nothing.
damage_entry() {
    local target=$player/$1 before status=0
    [[ $1 != . ]] || target=$player
    before=$(entry_state "$target")
    case $2 in
    missing) rm -rf "$target" ;;
    empty) truncate -s 0 "$target" ;;
    zeroed) head -c "$(stat -c %s "$target")" /dev/zero | dd of="$target" conv=notrunc status=none ;;
    halved) truncate -s $(($(stat -c %s "$target") / 2)) "$target" ;;
    flipped | offline) flip "$target" "${3:-$1}:$2" ;;
    folder) rm -f "$target" && mkdir -p "$target/inside" && echo kept >"$target/inside/note" ;;
    file) rm -rf "$target" && echo "$in_a_folders_place" >"$target" ;;
    link)
        if [[ -d $target ]]; then
            mv "$target" "$elsewhere/moved"
        else
            # A file's place held by a link to a folder, whose files the client must leave alone.
            rm -f "$target" && mkdir -p "$elsewhere/moved" && echo kept >"$elsewhere/moved/note"
        fi && ln -s "$elsewhere/moved" "$target"
        ;;
    unreadable) chmod 000 "$target" ;;
    writeonly) chmod 300 "$target" ;;
    readonly) chmod 555 "$target" ;;
    *) echo "No damage named '$2'" >&2 && return 2 ;;
    esac || status=$?
    if ((status)); then
        echo "The damage '$2' of '$1' could not be made (status $status)" >&2
        return 1
    elif [[ $(entry_state "$target") == "$before" ]]; then
        echo "The damage '$2' left '$1' as it stood" >&2
        return 1
    fi
}

# identity_file <path> <damage>: whether the damage reaches the file whose loss makes a new device (the rules' identity:
# the preferences and the copy of their last save), or a folder above it in one of the ways that lose it.
identity_file() {
    local file damages
    IFS=$'\t' read -r file damages < <(rule identity)
    file=$persistent/$file
    [[ $1 != "$file"* ]] || return 0
    [[ $1 == . || $file == "$1"/* ]] && grep -qxF -- "$2" < <(tr '\t' '\n' <<<"$damages")
}

# played_as <log>: the characters that a boot logged in with, as the sample logs each ("[Sample] Playing as NAME"),
# space-separated; nothing if it never logged in.
played_as() {
    cat "$1.out" "$1.err" 2>/dev/null | sed -n 's/.*\[Sample\] Playing as //p' | sort -u | paste -sd ' '
}

# account_kept <character> <log...>: says which of the boots logged in as another character, or reached the first state
# without logging in; nothing when each that ran played <character>. The character is the account's own: a new
# account, as a new device makes, gets a new one.
account_kept() {
    local character=$1 log played
    for log in "${@:2}"; do
        [[ -e $log.out ]] || continue
        played=$(played_as "$log")
        if [[ -n $played && $played != "$character" ]]; then
            echo "${log##*/} played as '$played', not as the device's '$character'"
            return
        elif [[ -z $played ]] && grep -qx ready "$log.out"; then
            echo "${log##*/} reached the first state without logging in as the device's '$character'"
            return
        fi
    done
}

# presented <log>: whose the tokens were that the boot's requests bore, as the services wrote them down while it ran
# (see owners_since): "ACCOUNT" for an account or refresh token (live, or spent), "ACCOUNT/CHARACTER" for a character
# token, the partner, the GM tool or the provider for theirs and "none" for one that the services never issued, and
# the request, "<whose> <kind> <method> <path>" a line in the order they came.
presented() {
    awk '{ for (i = 3; i <= NF; i++) { split($i, token, "="); print token[2], token[1], $1, $2 } }' "$1.owners" \
        2>/dev/null || true
}

# tokens_kept <account> <character> <log...>: says which of the boots presented a token of another account than
# <account>, or a character token of another character than <character>, or a token that the services never issued,
# and in which request; nothing when every token that each presented was theirs. An empty <account> (<character>) is
# the first account that the boots presented, so that the boots of a new device keep to the account that they came
# to. The tokens of the partner, the GM tool and the login providers are no account's. The client hides its tokens in
# its logs: the services tell whose each is.
tokens_kept() {
    local account=$1 character=$2 log whose kind method path of="the sound boot's"
    [[ -n $account ]] || of="the first token's"
    for log in "${@:3}"; do
        [[ -e $log.owners ]] || continue
        while read -r whose kind method path; do
            case $kind in
            unissued-token)
                echo "${log##*/} presented a token that the services never issued in $method $path"
                return
                ;;
            partner-token | gm-token | provider-token) continue ;;
            esac
            [[ -n $account ]] || account=${whose%%/*}
            [[ $whose != */* || -n $character ]] || character=${whose#*/}
            if [[ ${whose%%/*} != "$account" ]]; then
                echo "${log##*/} presented the $kind of account ${whose%%/*} in $method $path, not of $of account" \
                    "$account"
                return
            elif [[ $whose == */* && ${whose#*/} != "$character" ]]; then
                echo "${log##*/} presented the $kind of character ${whose#*/} in $method $path, not of $of" \
                    "character $character"
                return
            fi
        done < <(presented "$log")
    done
}

# repair_taps: what the player presses to repair the game: the loading screen's repair button and, once its
# confirmation has come out, the confirmation's second button, which restarts the game to repair it. The client's
# input is a FIFO, so that the run that the confirmation starts reads none of it again.
repair_taps() {
    printf 'frames 10\ntap %s\nframes 10\ntap %s' "$repair_button" "$retry_button"
}

# files_player <reason> <log>: the player of the kept-files sweep, as boot_at_the_screen calls it at each stop; answer
# says what the player did last. At a box, the player taps its retry, which runs the boot again; where that comes back
# to a box, the player presses the loading screen's repair button and its confirmation. A boot that stopped before it
# started the SDK shows no box, only that button, which the player presses at once. A stop after the repair ends the
# boot. Only the storage box tells the player to restart ("Try again; if it goes on, restart the device"): where its
# retry comes back to it, the boot ends there, answered "restart", and the player starts the game again, whose next
# stop has the repair. Every other box of the sample says to try again, and its button does what the player needs, a
# restart of the game among them. Where the CDN held a fetch for the case, the network is back as the player is told.
files_player() {
    [[ -z $cdn_held ]] || ask_services POST /-/release >/dev/null
    case $answer in
    "")
        if grep -q '\[Boot\] .* Starting the SDK' "$2.err"; then
            answer=retry taps=$(printf 'frames 10\ntap %s' "$retry_button")
        else
            answer="no box" taps=$(repair_taps)
        fi
        ;;
    retry)
        if [[ $1 == "The device's storage failed"* ]]; then
            answer=restart
            return 1
        fi
        answer=repair taps=$(repair_taps)
        ;;
    restart) answer=repair taps=$(repair_taps) ;;
    *) return 1 ;;
    esac
}

# held_route <folder> <entry>: for an entry that is a copy of a manifest that the CDN serves (compared by its bytes),
# the CDN's path of it.
held_route() {
    local published
    [[ -f $1/$2 && ! -L $1/$2 ]] || return 1
    while read -r published; do
        cmp -s "$1/$2" "$published" && echo "/${published#"$cdn"/}" && return
    done < <(find "$cdn/android/manifest" -type f)
    return 1
}

# hold_once <route>: has the CDN hold the next fetch of the route until a release, as a network gone down does.
hold_once() {
    ask_services POST "/-/hold?route=$1&count=1" >/dev/null
}

# spend_hold <route> <fetched before>: where the client never fetched the held route since the access log held
# <fetched before> lines of it, fetches it once; and lets go what the CDN holds, so that the hold leaves no later case
# a stalled fetch.
spend_hold() {
    local asker tries
    if (($(grep -c " $1 " "$access" || true) > $2)); then
        ask_services POST /-/release >/dev/null
        return
    fi
    ask_services GET "$1" >/dev/null &
    asker=$!
    for ((tries = 0; tries < limit * 10; tries++)); do
        ask_services GET /-/held | grep -qF "\"$1\"" && break
        sleep 0.1
    done
    ask_services POST /-/release >/dev/null
    wait "$asker" || true
}

# sweep_files_case <name> <damage> <n>: one case, its entry named as entries_alike names it; prints its outcome and,
# after a tab, the invariant it broke if any. The client boots with the player at the screen (see files_player); a case
# that went through a box, or the repair, starts once more, which must reach the first state too.
sweep_files_case() {
    local name=$1 path=$1 harm=$2 log=$logs/sweep-files-$3 outcome= broken= before after kept deleted arrived
    local leave_folder=1
    local status=0 answer= restarted=0 cdn_held= fetched_before=0 last taps
    rm -rf "$player" "$elsewhere"
    mkdir -p "$elsewhere"
    cp -a "$sound" "$player"
    path=$(entry_in "$player" "$name")
    local folder_damaged=0 sound_mode
    [[ ! -d $player/$path || -L $player/$path ]] || folder_damaged=1
    sound_mode=$(stat -c %a "$player/$path")
    if [[ $harm == offline ]]; then
        cdn_held=$(held_route "$sound" "$path")
        fetched_before=$(grep -c " $cdn_held " "$access" || true)
    fi
    if ! damage_entry "$path" "$harm" "$name" 2>"$work/damage"; then
        printf 'failed\tthe damage could not be made: %s\n' "$(paste -sd ' ' "$work/damage")"
        return
    fi
    # Each listing names on its error stream a folder that it could not list (see files_below), which fails the case.
    local unlisted=$work/sweep-files-unlisted
    rm -f "$unlisted".*
    before=$(files_below "$elsewhere" 2>>"$unlisted.elsewhere")
    # What the player keeps outside the caches, but for the damaged entry itself, which the client may set aside; a
    # folder whose rights alone were taken keeps every file below it.
    local set_aside=./$path
    ((!folder_damaged)) || ! rights_only "$harm" || set_aside=./.
    kept=$(outside_caches_given "$player" "$path" "$sound_mode" 2>>"$unlisted.data" | awk -v entry="$set_aside" '
        entry == "./." || !(index($0, entry) == 1 && (length($0) == length(entry) ||
                                                      substr($0, length(entry) + 1, 1) == "/"))')
    [[ $EUID != 0 ]] || chown -R 65534:65534 "$elsewhere"
    # A data folder that is missing is made again where its owner may make it, as in the owner's own home.
    [[ $EUID != 0 || $path != . || $harm != missing ]] || chown 65534:65534 "$work"
    arrived=$(arrived_records)
    run_as_owner on
    [[ -z $cdn_held ]] || hold_once "$cdn_held"
    trust_chat_proxy
    boot_at_the_screen "$log" files_player || status=$?
    last=$log
    if [[ $answer == restart && $status == 0 ]]; then
        restarted=1 last=$log-restarted
        trust_chat_proxy
        boot_at_the_screen "$last" files_player || status=$?
    fi
    local mended=
    case $answer in
    retry) mended="box, then its retry" ;;
    restart) mended="box, then a restart" ;;
    repair) mended="box, then the repair" ;;
    "no box") mended="the repair button, then the repair" ;;
    esac
    ((!restarted)) || [[ $answer != repair ]] || mended="box, then a restart, then the repair"
    if grep -q Sanitizer "$log.err" "$last.err"; then
        outcome=failed broken="a sanitizer report: $(grep -h -m1 Sanitizer "$log.err" "$last.err" | head -n 1)"
    elif [[ $path == . && $harm == file ]] && grep -q "^kvn-client: .*$player" "$log.err"; then
        # The data folder is the device's to give an application, and the desktop host makes it itself: where a file
        # stands in its place, there is no game to show a box, and the host says why as it ends, the file as it stood.
        outcome="no start: the host says why"
        [[ -f $player && ! -L $player ]] && cmp -s "$player" <(echo "$in_a_folders_place") ||
            outcome=failed broken="no start, and the file in the data folder's place did not stay as it stood"
    elif ((status == 124)); then
        case $answer in
        "") broken="neither the first state nor a box: the boot $(hung_words)" ;;
        retry) broken="the box's retry led to neither the first state nor a box: the boot $(hung_words)" ;;
        restart) broken="the restart led to neither the first state nor a box: the boot $(hung_words)" ;;
        *) broken="the repair led to neither the first state nor a box: the boot $(hung_words)" ;;
        esac
        outcome=failed
    elif grep -qx ready "$last.out" && [[ $answer == repair || $answer == "no box" ]] &&
        ! grep -q '\[Boot\] .* Repairing: ' "$last.err"; then
        # Else the confirmation's place on the screen, a box's retry too, would pass for a repair.
        outcome=failed broken="the first state after the repair button's taps, but no repair ran"
    elif grep -qx ready "$last.out"; then
        outcome=${mended:-first state}
        # What a boot that quits when ready is held to (see check).
        local problems
        problems=$(judged check)
        [[ -z $problems ]] ||
            outcome=failed broken="the first state, but $(paste -sd ';' <<<"$problems" | sed 's/;/; /g')"
    elif grep -q "the boot stopped" "$last.err"; then
        outcome=failed broken="never the first state: $(grep -h "the boot stopped" "$last.err" | tail -n 1)"
        [[ -z $answer ]] || broken="after the player's ${mended##*, then }: ${broken#never the first state: }"
    else
        outcome=failed broken="no first state and no box (status $status): $(last_words "$last.err")"
    fi
    # The box, the restart or the repair let the player in: the next start must be sound too.
    if [[ -z $broken && -n $mended ]] && ! boot_and_check "$log-again" >"$log-again.result"; then
        outcome=failed broken="the start after the player's ${mended##*, then }: $(cat "$log-again.result")"
    fi
    run_as_owner off
    [[ $EUID != 0 ]] || chown 0:0 "$work"
    [[ -z $cdn_held ]] || spend_hold "$cdn_held" "$fetched_before"
    # What a link led to is the player's, whatever the client made of the link; and no kept file outside a cache goes.
    # A folder moved elsewhere and linked in its place is still the client's: the records it sent from it go.
    after=$(files_below "$elsewhere" 2>>"$unlisted.elsewhere")
    # The boots are over: the entry has its rights back for good, whatever the client left of them.
    local listed unread
    listed=$(outside_caches_given "$player" "$path" "$sound_mode" kept 2>>"$unlisted.data")
    # A folder that could not be listed, before the boots or after them, hides whether what it held was kept.
    unread=$({
        sed 's#^could not list \.#could not list <data>#' "$unlisted.data"
        sed 's#^could not list \.#could not list <elsewhere>#' "$unlisted.elsewhere"
    } 2>/dev/null | awk '!seen[$0]++' | paste -sd ';' | sed 's/;/; /g')
    rm -f "$unlisted".*
    if [[ -z $broken && -n $unread ]]; then
        outcome=failed broken="$unread"
    fi
    local gone
    gone=$(comm -23 <(echo "$before") <(echo "$after") | grep -vxF -f <(sent_records "$arrived" |
        awk -v path="$path" '{ print "./moved/" (path == "." ? $0 : substr($0, length(path) + 2)) }') || true)
    if [[ -z $broken && $harm == link && -n $gone ]]; then
        outcome=failed broken="deleted behind the link: $(paste -sd ' ' <<<"$gone")"
    fi
    deleted=$(comm -23 <(echo "$kept") <(echo "$listed") | grep . | paste -sd ' ')
    if [[ -z $broken && -n $deleted && $outcome != "no start"* ]]; then
        outcome=failed broken="deleted outside a cache: $deleted"
    fi
    # Every analytics record that waited is sent once by the next starts or waits still, but where the damage may have
    # lost it.
    if [[ -z $broken ]]; then
        broken=$(judged records_broken "$path" "$harm" "$arrived" "$sound_records")
        [[ -z $broken ]] || outcome=failed
    fi
    if [[ -z $broken && $outcome != "no start"* ]] && ! identity_file "$path" "$harm" &&
        [[ $(device_identity) != "$identity" ]]; then
        outcome=failed broken="the device identifier changed from '$identity' to '$(device_identity)'"
    fi
    # Each boot presents the sound boot's account's tokens and its character's, and plays that account; but where the
    # damage of the device's own file made a new device, whose boots keep to the account that they came to.
    if [[ -z $broken && $outcome != "no start"* ]]; then
        if identity_file "$path" "$harm" && [[ $(device_identity) != "$identity" ]]; then
            broken=$(judged tokens_kept "" "" "$log" "$log-restarted" "$log-again")
        else
            broken=$(judged tokens_kept "$sound_account" "$sound_character" "$log" "$log-restarted" "$log-again")
            [[ -n $broken ]] || broken=$(judged account_kept "$character" "$log" "$log-restarted" "$log-again")
        fi
        [[ -z $broken ]] || outcome=failed
    fi
    [[ -n $broken ]] || rm -f "$log".* "$log"-restarted.* "$log"-again.*
    printf '%s\t%s\n' "$outcome" "$broken"
}

# What the kept-files sweep counted, for the soak's summary: its cases, those that failed, each outcome, and the cases
# that only a box's retry, a restart or the repair mended. With files_one_a_kind it tries one case of each kind.
files_one_a_kind=0 files_cases=0 files_failed=0 files_mended_late=()
declare -A files_outcomes=()

# sweep_files: the kept files of the client's boot, then those of the SDK's day; a case of the day starts "sdk/".
sweep_files() {
    local held=0
    [[ $sweep_case == sdk/* ]] || sweep_files_client || held=1
    [[ -n $sweep_case && $sweep_case != sdk/* ]] || sweep_files_day || held=1
    return "$held"
}

# sweep_files_client: boots a sound data folder, then damages each of its entries in each way in turn, boots again and checks
# that the player reaches the first state or a box whose retry or repair leads there, that the device keeps its
# identifier unless its own file was damaged, and that nothing outside a cache or behind a link is deleted.
sweep_files_client() {
    # The sound folder is as a player's, with the certificate that the installed sample's settings name.
    local cases case n=0 result outcome broken failed=0 leave_folder=0 character
    rm -rf "$player"
    # The boot ends with its analytics records waiting on the device, for the next starts to send.
    hold_the_records "$logs/sweep-sound" || return 1
    identity=$(device_identity) character=$(played_as "$logs/sweep-sound")
    # Without the sound boot's character every later comparison of the account would pass.
    [[ $character =~ ^[^\ ]+$ ]] ||
        { fail "the sound boot logged in as '$character', not as one character" "$logs/sweep-sound" && return 1; }
    # Nor without whose tokens it presented: one account, and a character token of one character.
    sound_account=$(presented "$logs/sweep-sound" | awk '{ sub("/.*", "", $1); print $1 }' | sort -u | paste -sd ' ')
    sound_character=$(presented "$logs/sweep-sound" | awk '$1 ~ "/" { sub(".*/", "", $1); print $1 }' | sort -u |
        paste -sd ' ')
    [[ $sound_account =~ ^[^\ ]+$ && $sound_character =~ ^[^\ ]+$ ]] || {
        local presented_by="account '$sound_account' and character '$sound_character'"
        fail "the sound boot presented the tokens of $presented_by, not of one each; see $owners" "$logs/sweep-sound" &&
            return 1
    }
    sound=$work/sweep-sound elsewhere=$work/elsewhere
    rm -rf "$sound"
    cp -a "$player" "$sound"
    sound_records=$(waiting_records "$sound")
    [[ -n $sound_records ]] || { echo "The sound boot left no analytics record waiting" && return 1; }
    mapfile -t cases < <(sweep_cases_files "$sound")
    if [[ -n $sweep_case ]]; then
        refuse_case "kept files" ENTRY:DAMAGE "${cases[-1]}" < <(printf '%s\n' "${cases[@]}")
        cases=("$sweep_case")
    else
        if ((files_one_a_kind)); then
            mapfile -t cases < <(printf '%s\n' "${cases[@]}" | one_case_a_kind)
        elif ((sweep_sample && sweep_sample < ${#cases[@]})); then
            mapfile -t cases < <(printf '%s\n' "${cases[@]}" | shuf -n "$sweep_sample" --random-source=<(yes "$seed"))
        fi
    fi
    shard_cases
    echo "Kept files: ${#cases[@]} cases"
    printf '%-72s %-10s %s\n' "entry" "damage" "outcome"
    for case in "${cases[@]}"; do
        n=$((n + 1))
        result=$(judged_fields=$'failed\t' judged sweep_files_case "${case%:*}" "${case##*:}" "$n")
        outcome=${result%%$'\t'*} broken=${result#*$'\t'}
        printf '%-72s %-10s %s\n' "${case%:*}" "${case##*:}" "$outcome"
        files_outcomes[$outcome]=$((${files_outcomes[$outcome]-0} + 1))
        [[ $outcome == "first state" || -n $broken ]] || files_mended_late+=("$case: $outcome")
        if [[ -n $broken ]]; then
            failed=$((failed + 1))
            echo "    broke: $broken"
            again_line files "$case" --seed "$seed"
        fi
    done
    rm -rf "$player" "$elsewhere"
    files_cases=${#cases[@]} files_failed=$failed
    echo "Kept files: $((${#cases[@]} - failed)) of ${#cases[@]} cases held every invariant."
    ((failed == 0))
}

# sweep_files_day: the SDK's day (a login with a character and its push token, private chat with its history synced, a
# purchase at the store and one with each wallet, a mail's attachment claimed, a file and an avatar downloaded, a
# bind), played in a process of its own against the services of the SDK's test process, then again after each damage
# of each entry of the data folder that it left. The grants, the claim, the binding and the session (with whose account
# each of its tokens is at the services) must be those of a day after no damage, no token of another account or
# character held, each kept payment must reach the pay service again and be granted once, the device identifier
# stays unless its preferences were damaged, the push token goes up once a day at most, the private history after the
# sync holds each of the chat server's private messages exactly once, and a day that goes its limit without progress,
# or outlasts ten times it, fails its case (see sdk_day_sweep).
# With a file in the data folder's place the engine's start fails and says so, and the file stays as it stood.
# The test prints the table; a case that broke an invariant is named on a "broke:" line, from which the command that repeats it is made (its case is the entry and the damage after "sdk/").
sweep_files_day() {
    local sample=$sweep_sample only=
    if [[ -n $sweep_case ]]; then
        only=${sweep_case#sdk/}
    elif ((files_one_a_kind)); then
        sample=3
    fi
    sdk_day_sweep files KeptFilesDaySweep "$sample" "$only" "Kept files of the SDK's day" entries \
        'entry  |[^ ]+ +[a-z]+ +(the day again.*|no start: .*|FAILED|crashed|hung)$'
}

# sdk_day_sweep <sweep> <suite> <sample> <case> <title> <first word> <rows>: runs the sweep of the SDK's day that the
# SDK's test suite holds, with that sample or case, and prints its table: the count that the title and the first word
# begin, the rows that match <rows>, and each case that broke an invariant with the command that repeats it. It fails
# unless the test printed the title's last line. A crash goes on past its case in a fresh process (see past_crashes),
# whose table shows the cases that the runs before settled as they ended, the one that a crash ended "crashed" (or
# "hung"), so that the last run's table is the whole one.
sdk_day_sweep() {
    local log=$logs/sweep-$1-day${day_log:+-$day_log}.txt status each whole=
    # A day that shows no progress for five of the boot's limits, or outlasts ten times that, is a failed case; a
    # case's own watchdog, its limit five of a day's (see KeptFilesDaySweep), tells a case that goes on beyond its
    # days' bounds, or stops between them, as hung. The run is bounded on its progress, not as a whole: it is stopped
    # once no case has started or settled for six of a case's limits, thirty of a day's.
    local count="^$5: [0-9]* of" progress=$((limit * 150))
    past_crashes "$log" "$count" 1 "$2.*" env KVN_SWEEP_SAMPLE="$3" KVN_SWEEP_CASE="$4" KVN_SWEEP_SHARD="$shard" \
        KVN_SWEEP_WAY="${sweep_way-}" KVN_SOAK_SEED="$seed" KVN_SWEEP_LIMIT=$((limit * 5)) "$bin/sdk-tests"
    status=$swept_status
    # A case that is none of the day's ends the soak as a mistyped option does.
    ! cat "${swept_logs[@]}" | grep -m1 "^No case '" >&2 || exit 2
    # The table is the last run's that began one.
    for each in "${swept_logs[@]}"; do
        ! grep -qE "^$5: [0-9]+ ($6)" "$each" || whole=$each
    done
    [[ -z $whole ]] || grep -E "^($5: [0-9]+ ($6)|$7)" "$whole" || true
    for each in "${swept_logs[@]}"; do
        case_prefix=sdk/ tell_broken "$each" "$1" --seed "$seed"
        ! crashed_log "$each" || case_prefix=sdk/ tell_unfinished "$each" "$1" --seed "$seed"
    done
    if [[ -n $swept_stopped ]]; then
        echo "The $1 sweep of the SDK's day was stopped, as $swept_stopped"
        return 1
    fi
    # A filter that matches no test passes too: the sweep counts only when it printed its count.
    if ! cat "${swept_logs[@]}" | grep "$count"; then
        case_prefix=sdk/ tell_unfinished "${swept_logs[-1]}" "$1" --seed "$seed"
        echo "The $1 sweep of the SDK's day ended without its table (status $status): see ${swept_logs[-1]}"
        return 1
    fi
    ((${#swept_crashed[@]})) && echo "The $1 sweep of the SDK's day went on past each of ${#swept_crashed[@]} cases" \
        "that ended its process: see ${swept_crashed[*]}"
    ((status == 0 && ${#swept_crashed[@]} == 0))
}

# What the client says as it quits while the disk still refuses a write that it held.
refused_at_the_quit='The disk still refuses writes of kept files as the game quits'

# What the client says as it stops at the out-of-space box.
out_of_space='The disk is full'

# What the client says as it stops at the storage box, for a write or a lock that the device refused for another reason
# than space (an I/O error), and as it stops at the network box, which such a refusal never shows.
storage_failed="The device's storage failed"
network_error='Network error'

# box_mistold <error> <stop lines>: says how the boot's stops (the "Stopped: " lines, or the sweep's "the boot stopped"
# ones) told a refusal with that error as another failure, if they did: a full disk is told by the out-of-space box,
# and an I/O error by the storage box, never by the network box.
box_mistold() {
    local stop
    case $1 in
    ENOSPC) grep -qi "$out_of_space" <<<"$2" || echo "a full disk was told as another failure: ${2%%$'\n'*}" ;;
    EIO)
        stop=$(grep -m1 -iF "$network_error" <<<"$2") &&
            echo "an I/O error of the device was told as the network's: $stop" && return
        grep -qiF "$storage_failed" <<<"$2" || echo "an I/O error of the device was told as another failure: ${2%%$'\n'*}"
        ;;
    esac
}

# The places, on the client's screen at its default size, of the second button of the sample's boxes (a retry box's
# retry, and the repair's confirmation) and of the loading screen's repair button, at the top left.
retry_button="860 492"
repair_button="60 44"

# longest_backoff [folder]: the longest wait of every backoff of the client's (a Backoff member, "Backoff m_NAME{FIRST,
# LONGEST}", in a header under [folder], src/ by default, whose LONGEST is a number or a constant of that header), so
# that one that a later change adds joins by itself. Fails, saying why, where one's longest cannot be read, or none is
# found.
longest_backoff() {
    local folder=${1:-$sources} file name value longest=
    local -a files names
    mapfile -t files < <(grep -rlE --include='*.h' '[^A-Za-z0-9_]Backoff m_' "$folder")
    for file in "${files[@]}"; do
        mapfile -t names < <(sed -nE \
            's/.*[^A-Za-z0-9_]Backoff m_[A-Za-z0-9_]+\{[^,}]+, *([A-Za-z0-9_]+)f?\};.*/\1/p' "$file")
        for name in "${names[@]}"; do
            value=$name
            [[ $value =~ ^[0-9]+$ ]] ||
                value=$(sources=$folder product_constant "${file#"$folder"/}" "$name") || return 1
            ((value <= ${longest:-0})) || longest=$value
        done
    done
    [[ -n $longest ]] || { echo "No backoff of the client's under $folder" >&2 && return 1; }
    echo "$longest"
}

# The longest that the client puts off a try of what the disk or a lock refused: the database's open and the private
# chat history's sync wait twice as long after each refusal, up to the longest that their headers name (a few seconds,
# as a try against a disk that refuses every write touches the device alone: the sync's try makes a small write of the
# store first, and asks the server for a page only once that lands; a disk that takes the small write but not a page is
# asked the page again). The client's own lines of those waits are the SDK's log, which is off but in a debug run.
longest_retry=$(longest_backoff)

# await_landed <log>: gives the disk space again and waits, while the client plays on, until nothing that a boot
# without a fault keeps is unlanded; landed says whether it all landed. The wait is bounded on the client's progress,
# as a boot is (see paced_look), from its own start: it ends once none of the client's files <log>.* has grown for the
# boot's limit, or, where the write faults logged a refusal in <log>.faults, for the longest wait of a retry and the
# limit (a client that waits to try again writes nothing meanwhile), or once it has gone on for ten limits; a client
# that ended has what it has.
await_landed() {
    local quiet lacking lost
    landed=0
    : >"$work/space-again"
    paced_start "$1"
    while kill -0 "$client" 2>/dev/null; do
        LD_PRELOAD='' unlanded
        if [[ -z $lost ]]; then
            landed=1
            return
        fi
        quiet=$limit
        ! grep -qs ' failed$' "$1.faults" || quiet=$((limit + longest_retry))
        paced_look "$quiet" || break
        sleep "${progress_look:-0.2}"
    done
    # The client goes on to its end, not killed as hung: what it left unlanded is the case's to judge.
    client_hung=
}

# The sweeps bound each boot of the client on its progress, not as a whole, so that a loaded machine slows a boot but
# never fails it: a boot is hung once none of its output, its error stream and the write faults' own log and trace
# (<log>.out, .err, .faults and .trace, those that it has) has grown for the boot's limit, and it may go on for ten
# limits in all. The loop that waits for a boot begins it with paced_start, asks paced_look at each turn, and begins a
# new stretch with paced_stretch where the player answered a box or a client held at a pause was let go: the time from
# the last look to that is counted nowhere, as the player's answer or another client's run is not the boot's pace. The
# seconds are those of progress_read, which a test steps.

# paced_start <log> [spent]: a boot whose files are <log>.* begins now, with [spent] seconds of its ten limits gone.
paced_start() {
    paced_log=$1 paced_spent=${2:-0} client_hung=
    paced_stretch
}

# paced_stretch: a new stretch of the boot begins now, from which its silence counts.
paced_stretch() {
    paced_sizes=$(paced_sizes)
    progress_read
    paced_looked=$progress_now paced_grew=$progress_now
}

# paced_sizes: the sizes of the boot's files that stand, with their names, and the lines of the write faults' log.
paced_sizes() {
    local each present=()
    for each in "$paced_log".{out,err,trace}; do
        [[ ! -e $each ]] || present+=("$each")
    done
    ((${#present[@]} == 0)) || stat -c '%s %n' "${present[@]}" 2>/dev/null || true
    # Each process that the write faults are preloaded in (this shell's own helpers too, as faulted_boot exports them)
    # adds its count to their log as it ends, which tells nothing of the boot's progress.
    [[ ! -e $paced_log.faults ]] || grep -vc '^total ' "$paced_log.faults" || true
}

# paced_look [quiet]: whether the boot may go on; where it may not, client_hung says how it hung ("hung for Ns without
# progress", N the limit unless [quiet] seconds are given, or that it went on for ten limits), as the lines that tell a
# hung boot say it (see hung_words).
paced_look() {
    local sizes quiet=${1:-$limit}
    # The files are read before the clock, so that nothing written since the clock was read counts as written before.
    sizes=$(paced_sizes)
    progress_read
    paced_spent=$((paced_spent + progress_now - paced_looked)) paced_looked=$progress_now
    [[ $sizes == "$paced_sizes" ]] || paced_sizes=$sizes paced_grew=$progress_now
    if ((progress_now - paced_grew >= quiet)); then
        client_hung="hung for ${quiet}s without progress"
    elif ((paced_spent >= limit * 10)); then
        client_hung="went on for $((limit * 10))s, ten times its limit, without coming to an end"
    else
        return 0
    fi
    return 1
}

# paced_wait <pid> <log>: waits for the boot of the client <pid>, whose files are <log>.*, to end, and returns its
# status; a boot that paced_look finds hung is killed and returns 124, but one that ended by itself as it was judged.
paced_wait() {
    local status=0
    paced_start "$2"
    while kill -0 "$1" 2>/dev/null; do
        if ! paced_look; then
            kill -KILL "$1" 2>/dev/null || true
            wait "$1" 2>/dev/null || status=$?
            ((status != 137)) || return 124
            client_hung=
            return "$status"
        fi
        sleep "${progress_look:-0.1}"
    done
    wait "$1" 2>/dev/null || status=$?
    return "$status"
}

# hung_words: how the last boot that the sweeps killed as hung hung, after "the boot".
hung_words() {
    echo "${client_hung:-hung}"
}

# boot_at_the_screen <log> <at stop> [at ready]: boots as boot does, with the player at the screen, who answers each
# stop of the boot: "<at stop> <reason> <log>" runs in this shell, so that it may keep what the player did, and sets
# taps to the lines that the player writes to the client's input (as kvn-client --input reads them) and returns 0, or
# returns 1 to end the boot at that stop. From its start, and again from each answer, the boot comes to the first state
# ("[Sample] Home: " is logged) or to a stop, paced as paced_look says. At the first state "<at ready> <log>" runs, if
# given, the client is ended and "ready" joins <log>.out, as a boot that quits when ready prints it; ended at a stop,
# "the boot stopped" joins <log>.err, with the reason. A boot that hung on its way to either is killed, with status 124.
boot_at_the_screen() {
    local status=0 input=$work/taps fd stop stops=0 reason ended= from
    from=$(owners_length)
    rm -f "$input"
    mkfifo "$input"
    exec {fd}<>"$input"
    # The loop keeps the boot's pace; this limit only ends a client that the loop can no longer, past the loop's ten
    # limits and the ten of the wait at the first state for what a refusal left (see await_landed).
    setpriv --pdeathsig KILL timeout -s KILL $((limit * 25)) setpriv --pdeathsig KILL "${client_user[@]}" \
        "$bin/kvn-client" "${client_options[@]}" --input "$input" >"$1.out" 2>"$1.err" &
    client=$!
    paced_start "$1"
    while kill -0 "$client" 2>/dev/null; do
        if grep -qs '\[Sample\] Home: ' "$1.out" "$1.err"; then
            ended=ready
            [[ -z ${3-} ]] || "$3" "$1"
            break
        fi
        stop=$(grep -cs '\[Boot\] .* Stopped: ' "$1.err" || true)
        if ((stop > stops)); then
            stops=$stop
            reason=$(grep '\[Boot\] .* Stopped: ' "$1.err" | tail -n 1 | sed 's/.* Stopped: //')
            taps=
            if ! "$2" "$reason" "$1"; then
                ended="kvn-client: the boot stopped. $reason"
                break
            fi
            paced_stretch
            printf '%s\n' "$taps" >&"$fd"
        elif ! paced_look; then
            ended=hung
            kill -KILL "$client" 2>/dev/null || true
            break
        fi
        sleep "${progress_look:-0.1}"
    done
    kill -TERM "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || status=$?
    client=
    exec {fd}>&-
    rm -f "$input"
    owners_since "$from" >"$1.owners"
    # A boot that reached the first state or a box and was then ended has done what was asked of it.
    case $ended in
    ready) echo ready >>"$1.out" ;;
    hung) return 124 ;;
    ?*) echo "$ended" >>"$1.err" ;;
    *) return "$status" ;;
    esac
}

# told_of_space <reason>: the player of a boot whose disk refused a write: at the box, the player taps its retry,
# once, and once more for each further operation that the case fails (see sweep_writes_case), which may refuse that
# retry; retried says how often the player did. Where the disk is full from the at-th operation on ("until"), only the
# out-of-space box is retried, and the disk has space again as the player taps; with the operation failed once, the
# disk has space again already, and any box that tells of it is retried.
told_of_space() {
    ((retried <= ${further-0})) || return 1
    [[ $fault_mode == once ]] || grep -qi "$out_of_space" <<<"$1" || return 1
    retried=$((retried + 1))
    : >"$work/space-again"
    taps=$(printf 'frames 10\ntap %s' "$retry_button")
}

# space_landed <log>: a game that came up with no box retried was never told of the full disk, so its player gave it
# no space: it has space again now, and what it refused must land while the game plays on (see await_landed).
space_landed() {
    ((retried)) || await_landed "$1"
}
# faulted_boot <log> <at> <mode> [error] [match] [then]: one boot from an empty data folder with the write faults
# preloaded, counting the lock calls instead of the writes where fault_ops is "locks"; the status says how it ended. With a match (an expression kind_pattern made) only the operations of that
# kind count; then names more operations to fail once each, as KVN_FAULT_THEN takes them. The faults' own log is
# <log>.faults, and every operation that the boot met, failed or not, is traced in <log>.trace. A disk full from the at-th operation on ("until") stays full until the player is
# told, whatever the machine's pace: then it has space again and the box's retry must go on. Where the game comes up
# and no box told the player, it has space again there, and what was refused must land as the game plays on; so must
# an operation failed once, which the game may try again on a later frame.
faulted_boot() {
    local status=0
    rm -f "$1.faults" "$1.trace" "$work/space-again"
    export LD_PRELOAD=$out/lib/libkvn_write_faults.so KVN_FAULT_ROOT=$player KVN_FAULT_AT=$2 KVN_FAULT_MODE=$3 \
        KVN_FAULT_ERROR=${4:-ENOSPC} KVN_FAULT_LOG=$1.faults KVN_FAULT_CUE=$work/space-again KVN_FAULT_MATCH=${5:-} \
        KVN_FAULT_THEN=${6:-} KVN_FAULT_TRACE=$1.trace KVN_FAULT_OPS=${fault_ops:-writes}
    if [[ $3 == until || $3 == once || $3 == once-kill ]]; then
        # Refused once and killed at its retry, the boot is as one refused once until the retry comes.
        local fault_mode=${3%-kill}
        retried=0
        boot_at_the_screen "$1" told_of_space space_landed || status=$?
    else
        boot "$1" || status=$?
    fi
    unset LD_PRELOAD KVN_FAULT_ROOT KVN_FAULT_AT KVN_FAULT_MODE KVN_FAULT_ERROR KVN_FAULT_LOG KVN_FAULT_CUE KVN_FAULT_MATCH \
        KVN_FAULT_THEN KVN_FAULT_TRACE KVN_FAULT_OPS
    return "$status"
}

# kept_files: the files of the data folder, one path to a line, with the log files' names made alike (log_names_alike).
# The desktop host's stand-in for the Play Games cloud keeps its saved games beside the data folder, but they are a
# remote service's, whose failed save the client hears as an answer. A folder that could not be listed is named on the
# error stream, as files_below names it.
kept_files() {
    files_below "$player" | { grep -v '^\./play-games-cloud/' || true; } | log_names_alike | sort -u
}

# not_landed <list>: the files of a day without a fault, as kept_files lists them, that the data folder lacks.
not_landed() {
    comm -23 "$1" <(kept_files) | paste -sd ' '
}

# kept_tables: for each database of the data folder, its path as kept_files writes it and each of its tables,
# "<path>:<table>" a line, and "<path>:<table>:rows" for one that holds a row; "<path>:damaged" for a database that
# does not read whole. A folder that could not be listed is named on the error stream, as files_below names it.
kept_tables() {
    local file table
    files_below "$player" | { grep -v '^\./play-games-cloud/' || true; } | while read -r file; do
        [[ $(head -c 15 "$player/$file" 2>/dev/null | tr -d '\0') == "SQLite format 3" ]] || continue
        if [[ $(sqlite3 -readonly -cmd '.timeout 5000' "$player/$file" 'PRAGMA quick_check' 2>&1) != ok ]]; then
            echo "$file:damaged"
            continue
        fi
        for table in $(sqlite3 -readonly -cmd '.timeout 5000' "$player/$file" \
            "SELECT name FROM sqlite_master WHERE type = 'table'" 2>/dev/null); do
            echo "$file:$table"
            [[ -z $(sqlite3 -readonly -cmd '.timeout 5000' "$player/$file" "SELECT 1 FROM \"$table\" LIMIT 1" \
                2>/dev/null) ]] || echo "$file:$table:rows"
        done
    done | log_names_alike | sort -u
}

# unlanded: sets lacking and lost, the caller's own, to what a boot without a fault keeps and the data folder lacks:
# its files, and its databases' tables and the rows in them, as kept_tables names them (see unmade_folders). A folder
# of the data folder that could not be listed is lost, "(could not list ./PATH: REASON)" before the rest: its files
# would otherwise read as never landed, with no word of why.
unlanded() {
    local unlisted
    unlisted=$(mktemp)
    # shellcheck disable=SC2046 # each is a list of paths, split by the spaces between them
    unmade_folders $(not_landed "$sound_files" 2>>"$unlisted") $(comm -23 "$sound_tables" <(kept_tables 2>>"$unlisted"))
    [[ ! -s $unlisted ]] || lost="($(sort -u "$unlisted" | paste -sd ';' | sed 's/;/; /g'))${lost:+ }$lost"
    rm -f "$unlisted"
}

# unmade_folders <entry...>: of the entries (files, and a database's tables and rows as "<file>:..."), sets lacking to
# those whose folder the data folder lacks as well: a folder that a full disk refused, whose files are made on their
# first use, as a database is; and lost to the others, writes that never landed. Each is a list separated by spaces.
unmade_folders() {
    local entry file
    lacking= lost=
    for entry in "$@"; do
        file=${entry%%:*}
        if [[ -d $player/${file%/*} ]]; then
            lost+=${lost:+ }$entry
        else
            lacking+=${lacking:+ }$entry
        fi
    done
}

# write_kinds <faults log>: for each operation that a boot without a fault met, "<k>\t<kind>#<m>". Its kind is the
# operation and its path from <data>, with hashes, their prefix folders and numbers made alike; m counts the operations
# of that kind up to it. A case named by its kind and m repeats, however the client's threads interleave its writes.
write_kinds() {
    local met
    met=$(awk '$4 == "met"' "$1")
    paste <(awk '{ print $1 }' <<<"$met") <(awk -v data="$player" '{
            path = index($3, data) == 1 ? "<data>" substr($3, length(data) + 1) : $3
            print $2 " " path
        }' <<<"$met" | sed -E "$(kind_names)") |
        awk -F'\t' '{ print $1 "\t" $2 "#" ++seen[$2] }'
}

# kind_names: the sed script that names an operation and its path as its kind, from the rules' kind lines.
kind_names() {
    rule kind | awk -F'\t' '{ printf "s#%s%s%s#%s%s%s#g;", $3, $2, $3, $3, $1, $3 }'
}

# kind_pattern <kind>: the expression for the write faults' KVN_FAULT_MATCH that matches the operations of that kind.
kind_pattern() {
    local tokens
    tokens=$(rule kind | awk -F'\t' '{ printf "s#%s#%s#g; ", $1, $2 }')
    sed -E 's/[][\.*^$+?(){}|]/\\&/g; '"$tokens"'s/.*/^&$/' <<<"$1"
}

# What a case prints for its operation when the boot never came to it.
unmet="the operation never came"

# unsound_end <log> <status> <mode>: why a boot that met no fault, with the status that faulted_boot gave it, did not end
# as a boot without a fault does (at the first state, or at a box that says why it stopped, with no sanitizer report),
# or nothing where it did. Killed ("kill") or asked to quit ("quit") at an operation that never came, the boot was to
# quit when ready by itself; otherwise the player at the screen ended it there.
unsound_end() {
    local why last way=${3/quit/kill}
    last=$(last_words "$1.err" 2>/dev/null) || true
    if grep -q Sanitizer "$1.err"; then
        echo "a sanitizer report: $(grep -m1 Sanitizer "$1.err")"
        return
    fi
    case $way:$2 in
    *:124) why="the boot $(hung_words)" ;;
    kill:137) why="the boot died of a kill that was not the sweep's" ;;
    kill:0) grep -qx ready "$1.out" || why="the boot quit with status 0 and was never ready" ;;
    kill:1) grep -q "the boot stopped" "$1.err" || why="the boot ended with status 1" ;;
    *:0) grep -qx ready "$1.out" || grep -q "the boot stopped" "$1.err" || why="the boot ended unready" ;;
    *) why="the boot ended with status $2" ;;
    esac
    [[ -z ${why-} ]] || echo "$why${last:+: $last}"
}

# then_faults <then...>: the further operations of a case, each "KIND#COUNT", as KVN_FAULT_THEN takes them.
then_faults() {
    local then
    for then in "$@"; do
        printf '%s %s\n' "${then##*#}" "$(kind_pattern "${then%#*}")"
    done
}

# A case beyond the fault-free boot's count: the case that met the operation, " then ", and the operation, KIND#COUNT.
then_word=' then '

# write_cases <kinds> <case>: the cases that the operations of a boot's kinds (as write_kinds prints them) make, in the
# ways that the sweep fails them; and the case named, when it is one of those with further operations after then_word,
# each KIND#COUNT (the operations beyond the count that it names never come in a boot without a fault).
write_cases() {
    local base=${2%%"$then_word"*} made ways=":once:ENOSPC :once:EIO :until:ENOSPC :kill:ENOSPC :once-kill:ENOSPC :quit:ENOSPC"
    # shellcheck disable=SC2086 # an error a word
    [[ ${fault_ops-} != locks ]] || ways=$(printf ':once:%s ' $lock_errors)
    made=$(awk -F'\t' -v ways="$ways" '!seen[$2]++ { n = split(ways, way, " "); for (i = 1; i <= n; i++) print $2 way[i] }' "$1")
    echo "$made"
    [[ $2 != "$base" ]] && grep -qxF -- "$base" <<<"$made" || return 0
    sed "s/$then_word/\n/g" <<<"${2#"$base$then_word"}" | grep -qvE '^[a-z]+ .+#[0-9]+$' || echo "$2"
}

# beyond_met <trace> <kinds> <kind#m...>: each operation, KIND#COUNT, that a faulted boot met (its trace, as write_kinds
# reads a count's log) beyond the count of the boots without a fault (their kinds), in the order it met them, but those on
# the path of an operation the case failed first: the retries of what it refused.
beyond_met() {
    local own
    own=$(printf '%s\n' "${@:3}")
    awk -F'\t' -v own="$own" '
        function path(kind) { sub(/^[^ ]* /, "", kind); sub(/#[0-9]+$/, "", kind); return kind }
        BEGIN { n = split(own, each, "\n"); for (i = 1; i <= n; i++) failed[path(each[i])] = 1 }
        NR == FNR { sound[$2] = 1; next }
        !($2 in sound) { if (path($2) in failed) print $2; else later[++m] = $2 }
        END { for (i = 1; i <= m; i++) print later[i] }' "$2" <(write_kinds "$1")
}

# beyond_bounds: how many cases beyond the count of a run without a fault one case may add, and all of a half together,
# as the rules' beyond line says: under --sample N, 3 a case and a quarter of N in all (at least one, at most 100), so
# that CI's sample keeps its time; a whole sweep, "0 0", is bound by neither and tries every one that it meets.
beyond_bounds() {
    local per_case cap share
    ((sweep_sample)) || { echo 0 0 && return; }
    read -r per_case cap share < <(rule beyond)
    share=$((sweep_sample / share))
    echo "$per_case" $((share < 1 ? 1 : share > cap ? cap : share))
}

# beyond_trains <file>: the trains of the operations of <file> (each KIND#COUNT a line, in the order met), as the rules'
# train line says: operations of one kind, consecutive in number, "KIND<tab>FIRST<tab>LAST" a line in the order in which
# their first operations were met; an operation that names no count is a train of its own, "KIND<tab><tab>".
beyond_trains() {
    # Each operation as "ORDER<tab>COUNTED<tab>KIND<tab>COUNT", sorted by kind and count, then those of a kind joined.
    LC_ALL=C awk '{
            if (match($0, /#[1-9][0-9]*$/) && RLENGTH < 17) print NR "\t1\t" substr($0, 1, RSTART - 1) "\t" substr($0, RSTART + 1)
            else print NR "\t0\t" $0 "\t0"
        }' "$1" | LC_ALL=C sort -t$'\t' -k2,3 -k4,4n -k1,1n |
        LC_ALL=C awk -F'\t' '
            function tell() { if (order) print order "\t" kind "\t" (counted ? first "\t" last : "\t") }
            $2 == counted && $3 == kind && $4 + 0 <= last + 1 { if ($4 + 0 > last) last = $4 + 0; next }
            { tell(); order = $1; counted = $2; kind = $3; first = last = $4 + 0 }
            END { tell() }' | LC_ALL=C sort -t$'\t' -k1,1n | cut -f2-
}

# add_beyond <case> <file>: after <case>, whose boot met the operations of <file> beyond the count (each KIND#COUNT a
# line, in the order met), adds to `cases` one that fails each of them too, once, after the case's own ("CASE then
# KIND#COUNT"): each operation once, by the first case that met it (`added` keeps them, added_count counts the cases),
# and an added case's own boot adds the same way, so that a whole sweep goes on until no case meets a new train. Of a
# train (see beyond_trains), known by its kind and first, it adds the first and the last ENDS of the rules' train line,
# and a later train of that kind from that first adds none (`trains` keeps the last of the one that added them), but
# for a chain of refusals in a row: the case that refused the train's first, and then each that refused its next too,
# is the chain's tip (`chains` keeps it for the train: how many it refused in a row, the last, the tip), and a tip
# whose own boot met the train again past its last refused adds one that refuses the next too ("CASE then KIND#5 then
# KIND#6"), until DEPTH refused in a row; so that a retry refused each time is tried to the product's last, and a train
# adds at most DEPTH + ENDS cases however long. What of each train no case refused alone goes to `folds`, a line a
# train, for the table (see beyond_fold). Under the bounds of a sample (beyond_per_case and beyond_cap; see
# beyond_bounds) a case adds at most that many, and all together at most that many: what they kept a case from adding
# is noted in `left`, and a later case that meets it may still add it (see beyond_left).
add_beyond() {
    local beyond this_case=0 kind first last ends depth count from tried refused tip
    read -r ends depth < <(rule train)
    ((ends > 0 && depth > 0)) || {
        echo "The sweeps' rule train tries one operation at the last end of a train and a chain of one at least" >&2
        return 2
    }
    folds=()
    while IFS=$'\t' read -r kind first last && [[ -n $kind ]]; do
        from=$kind${first:+#$first} tried=1
        if [[ -n ${chains[$from]-} ]]; then
            IFS=$'\t' read -r refused count tip <<<"${chains[$from]}"
            if [[ $tip == "$1" ]] && ((count < last && refused < depth)); then
                beyond=$kind#$((count + 1))
                if beyond_case "$1" "$beyond"; then
                    chains[$from]=$((refused + 1))$'\t'$((count + 1))$'\t'$1$then_word$beyond
                fi
            fi
        fi
        if [[ -z ${trains[$from]-} ]]; then
            for ((count = ${first:-0}; count <= ${last:-0}; count++)); do
                if ((count > first && last - count >= ends)); then
                    count=$((last - ends))
                    continue
                fi
                beyond=$kind${first:+#$count}
                [[ ${added[$beyond]-} != 1 ]] || continue
                beyond_case "$1" "$beyond" || { tried=0 && continue; }
                added[$beyond]=1
                [[ -z $first || $count != "$first" ]] || chains[$from]=1$'\t'$count$'\t'$1$then_word$beyond
            done
            ((!tried)) || trains[$from]=${last:-0}
        fi
        [[ -z $first ]] || beyond_fold "$kind" "$first" "$last" "${trains[$from]:-$last}" "$ends" "$depth"
    done < <(beyond_trains "$2")
}

# beyond_fold <kind> <first> <last> <tried> <ends> <depth>: for add_beyond, adds to `folds` the line of the train of
# <kind> from <first> to <last> that a boot met, where the train from that first that added its ends (or this one, if
# none has yet) ended at <tried>, if any of its operations no case refused alone (but for an end that a sample's bounds
# left, which beyond_left tells): "folded: KIND#FIRST to #LAST, not refused alone: " and each way with its count, "; "
# between them: those between the first and the last ENDS of the train that added its ends, within DEPTH of the first
# ("N inside it, refused only in a row if at all") and further ("N inside it past a chain's depth of DEPTH"), and
# those past its last ("N beyond #TRIED, the last that a train from its first refused alone").
beyond_fold() {
    local kind=$1 first=$2 last=$3 tried=$4 ends=$5 depth=$6 each count way parts=
    local inside=$((tried - ends < last ? tried - ends : last)) reach=$(($2 + $6 - 1))
    # Each way's first and last, and how many of them no case refused alone: each less those that one did.
    local -a lows=($((first + 1)) $((reach + 1)) $((tried + 1)))
    local -a highs=($((inside < reach ? inside : reach)) "$inside" "$last")
    local -a unrefused=($((highs[0] - lows[0] + 1)) $((highs[1] - lows[1] + 1)) $((highs[2] - lows[2] + 1)))
    for each in "${!added[@]}"; do
        count=${each##*#}
        [[ ${added[$each]} == 1 && ${each%#*} == "$kind" && $count =~ ^[1-9][0-9]{0,14}$ ]] || continue
        for way in 0 1 2; do
            ((count < lows[way] || count > highs[way])) || unrefused[way]=$((unrefused[way] - 1))
        done
    done
    local -a hows=("inside it, refused only in a row if at all" "inside it past a chain's depth of $depth"
        "beyond #$tried, the last that a train from its first refused alone")
    for way in 0 1 2; do
        ((unrefused[way] > 0)) || continue
        parts+=${parts:+; }${unrefused[way]}" "${hows[way]}
    done
    [[ -z $parts ]] || folds+=("folded: $kind#$first to #$last, not refused alone: $parts")
}

# beyond_case <case> <operation>: for add_beyond, adds "CASE then OPERATION" to `cases` unless the bounds of a sample
# keep it, which notes the operation in `left` (once, and not one added alone) and returns 1.
beyond_case() {
    if ((beyond_cap && (added_count >= beyond_cap || this_case >= beyond_per_case))); then
        [[ -n ${added[$2]-} ]] || { left+=("$2") && added[$2]=left; }
        return 1
    fi
    added_count=$((added_count + 1)) this_case=$((this_case + 1))
    cases+=("$1$then_word$2")
}

# beyond_left: what the bounds of a sample left untried (see add_beyond), each operation that a case met and none
# added, once a line, in the order first met.
beyond_left() {
    local each
    for each in "${left[@]}"; do
        [[ ${added[$each]} != left ]] || echo "$each"
    done
}

# count_folder <name> [program]: where the count of a sweep's runs without a fault is kept for every shard and every
# later run of one build, beside the build: named by the sweep and its start, and by a key of what decides the
# operations that a run meets (the program that runs, the client unless another is named, the services that answer it,
# the libraries beside it, the write faults among them, the installed sample it boots, the rules that name the kinds
# and these sweeps), so that a rebuild or an edit counts again.
count_folder() {
    local key
    key=$({
        cat "$bin/${2:-kvn-client}" "$bin/kvn-devserver" "$out"/lib/*.so "$sweep_rules" "${BASH_SOURCE[0]}" 2>/dev/null
        (cd "$out/app" 2>/dev/null && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha1sum)
    } | sha1sum)
    echo "$out/soak-counts/$1-${key:0:16}"
}

# drop_older_keys <folder>: removes what the folders of other keys left beside <folder>, which is named "STEM-KEY":
# each "STEM-*" but its own and what is beside it.
drop_older_keys() {
    find "${1%/*}" -mindepth 1 -maxdepth 1 -name "${1##*/}" -prune -o -name "${1##*/}.*" -prune -o \
        -name "$(basename "${1%-*}")-*" -exec rm -rf {} + 2>/dev/null || true
}

# made_once <folder> <make>: makes what the shards of a sweep and its later runs share in <folder> (named "STEM-KEY" by
# its user, as count_folder does, so that what another key decides is another folder) unless a whole one is there, by
# running <make> with a new folder to write it in, under a lock on <folder>.lock; a shard started beside waits for the
# one that makes it, and then reads the same. What another key left under the same stem goes. Fails, keeping
# nothing, when <make> fails. The tests' half does the same (Testing::MadeOnce), for the shards' shared tables.
made_once() {
    local lock status=0
    [[ ! -f $1/whole ]] || return 0
    mkdir -p "${1%/*}"
    exec {lock}>"$1.lock"
    flock "$lock"
    if [[ ! -f $1/whole ]]; then
        rm -rf "$1.new" && mkdir -p "$1.new"
        if "$2" "$1.new"; then
            drop_older_keys "$1"
            : >"$1.new/whole"
            rm -rf "$1" && mv "$1.new" "$1"
        else
            rm -rf "$1.new"
            status=1
        fi
    fi
    exec {lock}>&-
    return "$status"
}

# sweep_writes_case <kind#m> <mode> <error> <n> [then...]: one case, the m-th operation of that kind and, once it was
# met, each further KIND#COUNT failed once too; prints what it met (or unmet's text, for a boot that never came to it,
# which must still have ended soundly), the outcome and, after a tab, the invariant it broke if any. The operations
# that it met beyond the count of a boot without a fault go to $work/sweep-writes-beyond.
sweep_writes_case() {
    local at=${1##*#} mode=$2 error=$3 log=$logs/sweep-writes-$4 status=0 outcome= broken= met kept played retried=0 landed=1 arrived
    local further=$(($# - 4)) made_before=0 identity_before=
    fresh_player
    if [[ $start == warm ]]; then
        made_before=$(preference '^KinesisRecordId$') && [[ $made_before =~ ^[0-9]+$ ]] || made_before=0
        identity_before=$(device_identity)
    fi
    arrived=$(arrived_records)
    faulted_boot "$log" "$at" "$mode" "$error" "$(kind_pattern "${1%#*}")" "$(then_faults "${@:5}")" || status=$?
    beyond_met "$log.trace" "$sound_kinds" "$1" "${@:5}" >"$work/sweep-writes-beyond" 2>/dev/null ||
        : >"$work/sweep-writes-beyond"
    if ((${#@} > 4)) && (($(grep -c '^then ' "$log.faults" 2>/dev/null) < ${#@} - 4)); then
        # A further operation that the boot never came to: the case held only what it met.
        local then_unmet=", a further operation never came"
    fi
    met=$(awk -v at="$at" '$1 == at { print $2 " " $3; exit }' "$log.faults" 2>/dev/null)
    # Refused once, then killed as its retry (the next operation on its path, or of its kind) started: from here on the
    # case is a killed one; a boot whose retry never came is one refused once.
    local refused_then_killed=
    if [[ $mode == once-kill ]]; then
        refused_then_killed=$(awk '$1 == "retry" && $NF == "killed" { print $2 " " $3; exit }' "$log.faults" 2>/dev/null)
        if [[ -n $refused_then_killed ]]; then
            mode=kill status=137
        else
            mode=once
        fi
    fi
    if [[ -z $met ]]; then
        # Nothing was failed or killed, so the boot must have ended as one without a fault does.
        broken=$(judged unsound_end "$log" "$status" "$mode")
        [[ -n $broken ]] || rm -f "$log".*
        printf '%s\t%s\t%s\n' "$unmet" "${broken:+failed}" "$broken"
        return
    fi
    kept=$(device_identity) played=$(played_as "$log")
    if grep -q Sanitizer "$log.err"; then
        outcome=failed broken="a sanitizer report: $(grep -m1 Sanitizer "$log.err")"
    elif [[ $mode == kill ]] && ((status != 137)); then
        # The kill came as the operation started: a boot that ended any other way went on past it, or was ended by
        # something else.
        outcome=failed broken="killed at its operation, the boot ended with status $status: $(last_words "$log.err")"
    elif [[ $mode == kill ]]; then
        outcome=killed
        [[ -z $refused_then_killed ]] || outcome="refused, then killed at its retry (${refused_then_killed/"$player"/<data>})"
    elif [[ $mode == quit ]] && ((status == 124 || status == 137)); then
        outcome=failed broken="asked to quit at its operation, the boot $(hung_words)"
    elif [[ $mode == quit ]] && ((status != 0)); then
        # A quit that the system asks for ends the game as the player's own does, whatever the boot had done.
        outcome=failed broken="asked to quit at its operation, the boot ended with status $status: $(last_words "$log.err")"
    elif [[ $mode == quit ]]; then
        outcome=quit
    elif ((status == 124 || status == 137)); then
        outcome=failed broken="the boot $(hung_words)"
    elif [[ $met == "flock $player" && $error == EAGAIN ]]; then
        # The data folder's lock held by another: the start ends with the client's own message, and nothing goes on
        # beside the other.
        if ((status == 3)) && grep -qxF "$in_use $player" "$log.err"; then
            outcome="no start: another client holds the folder"
        else
            outcome=failed
            broken="the data folder's lock was held, and the start did not end saying so (status $status):"
            broken+=" $(last_words "$log.err")"
        fi
    elif grep -qx ready "$log.out"; then
        outcome="first state"
    elif ((retried)) && grep -q "the boot stopped" "$log.err"; then
        outcome=failed broken="the box's retry, with space again, stopped: $(last_words "$log.err")"
    elif grep -q "the boot stopped" "$log.err"; then
        outcome="box: $(grep -m1 -o 'the boot stopped.*' "$log.err" | cut -c18-80)"
        broken=$(box_mistold "$error" "$(grep "the boot stopped" "$log.err")")
    elif [[ $met =~ ^(mkdir|flock)\ $player(/files)?$ ]] && grep -q "^kvn-client: .*${met#* }" "$log.err"; then
        # The data folder and its files folder are the device's to give an application, and the desktop host makes
        # and locks them itself: where it cannot, there is no game to show a box, and it says why as it ends.
        outcome="no start: the host says why"
    else
        outcome=failed broken="no first state and no box: $(last_words "$log.err")"
    fi
    # A box that the player retried, with the disk failed once for no space or with an I/O error, told of that too.
    if [[ -z $broken && $mode == once ]] && ((retried)); then
        broken=$(box_mistold "$error" "$(grep -m1 -o 'Stopped: .*' "$log.err")")
        [[ -z $broken ]] || outcome=failed
    fi
    # A refused write is tried again until it lands, once there is space: what a day without a fault keeps is there,
    # each file and each table of a database with its rows, but for what stands in a folder that was never made, which
    # the next start must make. Where the player was never told, the disk had space again once the game was up, and
    # what it refused had to land while the game played on.
    local lacking= lost= made=
    if [[ -z $broken && $outcome == "first state" && ($mode == once || $retried -ge 1) ]]; then
        unlanded
        made=$lacking
        if [[ -n $lost ]] && ((further)) && grep -q "$refused_at_the_quit" "$log.err"; then
            # A further refusal came as the game quit, which tries each held write once more and then has none left:
            # the client said so, and the next start must land it.
            made+=${made:+ }$lost lost=
        fi
        [[ -z $lost ]] || broken="a refused write never landed, though there was space again: $lost"
    elif [[ -z $broken && $outcome == "first state" && $mode == until ]] && ((!landed)); then
        # The player was never told, and the disk had space again while the game played on.
        unlanded
        broken="a refused write neither landed once there was space again nor was the player told: $lost"
    fi
    if [[ -z $broken && $outcome == "first state" && -z $played ]]; then
        broken="the first state, but no login: $(last_words "$log.err")"
    fi
    # Every analytics record that the boot made (its counter, which its preferences keep, says how many, from an empty
    # data folder) has reached the stream or waits on the device, and so has each of the sound day's where it played
    # the whole day; but where a kill cut one that waited in memory. A box that told the player of the full disk
    # excuses none: the disk has space again as the box is logged (or, failed once, at once), and the quit after it
    # keeps what waits; nor does a quit asked in the middle of the boot, which writes down what waits as it ends.
    local settled waited
    settled=$(arrived_records) waited=$(waiting_records "$player")
    if [[ -z $broken && $mode != kill && $outcome != "no start"* ]]; then
        local traced sound=
        traced=$(preference '^KinesisRecordId$') && [[ $traced =~ ^[0-9]+$ ]] || traced=0
        # A warm start's counter goes on from the records that the earlier boot made, which had all arrived.
        traced=$((traced > made_before ? traced - made_before : 0))
        [[ $outcome != "first state" ]] || sound=$sound_day_records
        broken=$(judged records_lost "$traced" "$(records_by_table "$arrived" "$waited")" "$sound")
    fi
    # A warm start keeps the device identifier that the earlier boot made, and the older complete version until the
    # new one is whole, however the boot ended.
    if [[ -z $broken && $start == warm ]]; then
        if [[ $kept != "$identity_before" ]]; then
            broken="the device identifier changed from '$identity_before' to '$kept'"
        else
            broken=$(judged older_version_kept)
        fi
    fi
    # The faulted boot presents the tokens of the one account, and of the one character, that it came to.
    [[ -n $broken || $outcome == "no start"* ]] || broken=$(judged tokens_kept "" "" "$log")
    # Space again: the next start must be sound, keep the device identifier that the faulted boot kept, whether it
    # reached the game, stopped at a box or was killed, play the account that it logged in with, keep what a day
    # without a fault keeps, and send each analytics record that waited once, or leave it waiting.
    if [[ -z $broken ]]; then
        local expected= analytics
        [[ ! $kept =~ ^[^\ ]+\ [^\ ]+$ ]] || expected=$kept
        if ! boot_and_check "$log-again" "$expected" >"$log-again.result"; then
            broken="the next start: $(cat "$log-again.result")"
        elif [[ -n $played ]] && [[ -n $(judged tokens_kept "" "" "$log" "$log-again") ]]; then
            broken="the next start: $(judged tokens_kept "" "" "$log" "$log-again")"
        elif [[ -n $played ]] && [[ -n $(judged account_kept "$played" "$log-again") ]]; then
            broken="the next start: $(judged account_kept "$played" "$log-again")"
        elif [[ -z $played ]] && [[ -n $(judged tokens_kept "" "" "$log-again") ]]; then
            broken="the next start: $(judged tokens_kept "" "" "$log-again")"
        elif analytics=$(judged records_broken "" "" "$settled" "$waited"); [[ -n $analytics ]]; then
            broken="the next start: $analytics"
        elif unlanded; [[ -n $lost$lacking ]]; then
            broken="the next start lacks what a day without a fault keeps: $lost${lost:+${lacking:+ }}$lacking"
        elif [[ -n $made ]]; then
            outcome+=", $made made on the next start"
        fi
    fi
    # No analytics record comes twice, but one that the stream took from a killed boot and that waited on the device
    # after it: the kill cut its answer, and the next start sends it once more. A quit cuts an answer on its way too.
    local cut=
    [[ $mode != kill && $mode != quit ]] || cut=$(cut_answers "$arrived" "$settled" "$waited")
    [[ -n $broken ]] || broken=$(judged sent_twice "$arrived" "$cut")
    [[ -z $broken ]] || outcome=failed
    if ((retried)) && [[ -z $broken ]]; then
        if [[ $mode == until ]]; then
            outcome="the out-of-space box, then its retry: $outcome"
        else
            outcome="box: $(grep -m1 -o 'Stopped: .*' "$log.err" | cut -c10- | sed "s/: '.*//" | cut -c1-60), then its retry: $outcome"
        fi
    fi
    if [[ -z $broken ]]; then
        rm -f "$log".* "$log"-again.*
        outcome+=${then_unmet-}
    fi
    printf '%s\t%s\t%s\n' "$met" "$outcome" "$broken"
}

# sweep_writes: the failed writes of the client's boot, then those of the SDK's day (sweep_half keeps to one of them); a
# case of the day starts "sdk/".
sweep_writes() {
    local held=0
    if [[ -z $sweep_case ]]; then
        if [[ ${sweep_half-} != day ]]; then
            [[ $sweep_start == warm ]] || sweep_writes_client cold || held=1
            [[ $sweep_start == cold ]] || sweep_writes_client warm || held=1
        fi
        [[ ${sweep_half-} != boots ]] || return "$held"
        # The day's cold start is a new device's, and its warm start the returning player's second day.
        [[ $sweep_start == warm ]] || sweep_writes_day cold || held=1
        [[ $sweep_start == cold ]] || sweep_writes_day warm || held=1
    elif [[ $sweep_case == "$warm_word"* ]]; then
        sweep_writes_client warm || held=1
    elif [[ $sweep_case == sdk/"$warm_word"* ]]; then
        sweep_writes_day warm || held=1
    elif [[ $sweep_case == sdk/* ]]; then
        sweep_writes_day cold || held=1
    else
        sweep_writes_client cold || held=1
    fi
    return "$held"
}

# The errors with which a file system refuses a lock, each of which the sweep of failed locks tries at every lock call:
# a file system that takes no locks answers one of the first two, a lock that another holds the third, a failing disk
# the last.
lock_errors="ENOLCK EOPNOTSUPP EAGAIN EIO"

# What the client says as it ends because another client holds its data folder, before the folder's path.
in_use="kvn-client: another client is using the data folder"

# The fields before the broken invariant in the row of a case of the writes, locks or second client's sweep whose shell
# stopped (see judged): what it met and its outcome.
case_failed=$'the case\tfailed\t'

# What a case of a warm start is named by, before its operation.
warm_word='warm '

# warm_start: the data folder of a returning player, kept in $warm_folder: a sound boot from an empty data folder, after
# which new content is published, so that a boot on that folder downloads a new version, replaces the manifests and
# the source list, and leaves the older version as it goes. old_version names the version that the folder holds whole.
warm_start() {
    warm_folder=$work/sweep-writes-warm
    rm -rf "$player" "$warm_folder"
    # A returning player's folder trusts the chat proxy, as every boot of its own made it: each boot of the sweep, its
    # player at the screen or not, talks to the chat alike.
    mkdir -p "$player/files"
    boot_and_check "$logs/sweep-writes-warm" || return 1
    old_version=$version
    publish
    cp -a "$player" "$warm_folder"
}

# fresh_player: the data folder that a case of the writes sweep starts from: none for a cold start, the returning
# player's for a warm one (see warm_start).
fresh_player() {
    rm -rf "$player"
    [[ $start == cold ]] || cp -a "$warm_folder" "$player"
}

# new_version_whole: whether the data folder holds the newest version whole: its manifests as published, and each
# bundle that it added cached.
new_version_whole() {
    local source bundle hash
    for source in dynamic hotfix; do
        cmp -s "$player/files/ManifestCache/$source/$version" "$cdn/android/manifest/$source/$version" || return 1
    done
    for bundle in "${new_bundles[@]}"; do
        hash=$(basename "$bundle")
        compgen -G "$player/files/*/${hash:0:2}/$hash/__data" >/dev/null || return 1
    done
}

# older_version_kept: for a warm start whose newest version is not whole, says which file of the older complete
# version (its manifests and its bundles' data, as the returning player's folder held them) is gone or changed, if
# any: until the new version is whole, the older one is what the player plays.
older_version_kept() {
    new_version_whole && return 0
    local file
    while read -r file; do
        cmp -s "$warm_folder/$file" "$player/$file" ||
            { echo "the older complete version lost ${file}, though the new one is not whole" && return 0; }
    done < <(cd "$warm_folder" && find files/ManifestCache/*/"$old_version" files/BundleCache files/EngineCache* \
        -type f \( -path "*/$old_version" -o -name __data \) 2>/dev/null)
}

# sampled_operations <total> <count> <first...>: the numbers of the operations that a sample tries, the first <count>
# of them: the first operation of each kind (the numbers given) in an order chosen by the seed, then the others of 1 to
# <total> in one, each once.
sampled_operations() {
    local total=$1 count=$2
    shift 2
    {
        shuf -e "$@" --random-source=<(yes "$seed")
        shuf -i 1-"$total" --random-source=<(yes "$seed")
    } | awk '!seen[$1]++' | head -n "$count"
}

# faults_total <faults log>: how many operations the run that wrote it met, the most that any of its processes told.
faults_total() {
    awk '$1 == "total" && $2 > n { n = $2 } END { print n + 0 }' "$1"
}

# count_again <folder>: the count that every shard of a sweep of the client's boot and every later run of the build name
# their cases by (see made_once), written in <folder>: of two boots without a fault, the caller's (its log $count)
# and a second, the operations of the one that met more, numbered as it met them ("kinds"), how many those are
# ("total"), and each operation that either met ("sound"): what the threads' pace alone changes (a log written once
# more, a download in more pieces) is no operation beyond the count, and a boot that meets one beyond it adds its case.
count_again() {
    local first again
    fresh_player
    faulted_boot "$count-again" 1 list || { fail "the second boot without a fault" "$count-again" && return 1; }
    first=$(faults_total "$count.faults")
    again=$(faults_total "$count-again.faults")
    if ((again > first)); then
        write_kinds "$count-again.faults" >"$1/kinds" && echo "$again" >"$1/total"
    else
        write_kinds "$count.faults" >"$1/kinds" && echo "$first" >"$1/total"
    fi
    { write_kinds "$count.faults" && write_kinds "$count-again.faults"; } >"$1/sound"
}

# sweep_writes_client <cold|warm>: a boot from an empty data folder, the day whose writes are the most, or a warm start
# (see warm_start) that updates a returning player's, once without a fault to count its operations; then again with the k-th operation failed for every k (or a sample), with no space or, for one
# k, an I/O error; with every operation from the k-th on failed, the disk full until the boot ends; and killed at the
# k-th. Each case's boot that was not killed traces every operation it met: one beyond the count of the boot without a
# fault (a retry, the box's path, the repair, a manifest written again) adds a case that fails it too, once, after the
# case's own, until no case adds a new one (see add_beyond); so the operations that only a faulted boot makes are
# failed in turn as well.
sweep_writes_client() {
    local start=$1 label= starts="a boot from an empty data folder" beyond_per_case beyond_cap warm_folder old_version
    # The sweep of failed locks fails the lock calls instead (see sweep_locks), under its own name.
    local title="Failed writes" swept_name=writes what=operations example=ENOSPC
    [[ ${fault_ops-} != locks ]] || title="Failed locks" swept_name=locks what="lock calls" example=${lock_errors%% *}
    read -r beyond_per_case beyond_cap < <(beyond_bounds)
    local total sound_files sound_tables sound_day_records case n=0 result met outcome broken failed=0 cases=() k arrived
    if [[ $start == warm ]]; then
        label=$warm_word starts="a warm start that updates a returning player's data folder"
        warm_start || { fail "the returning player's boot" "$logs/sweep-writes-warm" && return 1; }
    fi
    local count=$logs/sweep-writes-${label:+warm-}count
    fresh_player
    arrived=$(arrived_records)
    faulted_boot "$count" 1 list || { fail "the boot without a fault" "$count" && return 1; }
    # The analytics records of the day, by table: each that a boot which plays the whole day makes must reach the
    # stream or wait on the device.
    sound_day_records=$(records_by_table "$arrived" "$(waiting_records "$player")")
    [[ -n $sound_day_records ]] || { echo "The boot without a fault made no analytics record" && return 1; }
    total=$(faults_total "$count.faults")
    sound_files=$work/sweep-writes-files
    kept_files >"$sound_files" 2>"$sound_files.unlisted"
    sound_tables=$work/sweep-writes-tables
    kept_tables >"$sound_tables" 2>>"$sound_files.unlisted"
    # What every case is judged against must be whole.
    [[ ! -s $sound_files.unlisted ]] ||
        { echo "The boot without a fault kept folders that could not be listed: $(paste -sd ' ' "$sound_files.unlisted")" &&
            return 1; }
    ((total > 0)) || { echo "The write faults met no $what; is $out/lib/libkvn_write_faults.so preloaded?" && return 1; }
    # The first operation of each kind: one operation on one kind of file, whatever its hash, number or process.
    # The cases are named from the count kept for the build, the same for every shard and every run (see
    # count_again); this boot's own count is only its first half, where no whole one is kept yet.
    local firsts kinds=$logs/sweep-writes-kinds sound_kinds=$logs/sweep-writes-sound kept
    kept=$(count_folder "$swept_name-$start")
    made_once "$kept" count_again || return 1
    cp "$kept/kinds" "$kinds"
    cp "$kept/sound" "$sound_kinds"
    total=$(<"$kept/total")
    firsts=$(awk -F'\t' '$2 ~ /#1$/ { print $1 }' "$kinds")
    rm -rf "$player"
    if [[ -n $sweep_case ]]; then
        sweep_case=${sweep_case#"$label"} refuse_case "${title,,}" \
            "${label}KIND#COUNT:WAY:ERROR, each further operation after '$then_word' as KIND#COUNT" \
            "$label$(awk -F'\t' -v error="$example" 'NR == 1 { print $2 ":once:" error }' "$kinds")" \
            < <(write_cases "$sound_kinds" "${sweep_case#"$label"}")
        cases=("${sweep_case#"$label"}")
    elif [[ ${fault_ops-} == locks ]]; then
        # Each lock call fails once with each error a file system gives; a sample takes the first call of each kind
        # first, each with one error that the call's number chooses.
        local errors
        read -ra errors <<<"$lock_errors"
        if ((sweep_sample)); then
            # shellcheck disable=SC2086 # a number a word
            mapfile -t cases < <(sampled_operations "$total" "$sweep_sample" $firsts | while read -r k; do
                echo "$k:once:${errors[k % ${#errors[@]}]}"
            done)
        else
            for ((k = 1; k <= total; k++)); do
                cases+=("${errors[@]/#/$k:once:}")
            done
        fi
    elif ((sweep_sample)); then
        # A sample: the first operation of each kind, in an order chosen by the seed, then any others; of one way
        # alone, each that way.
        # shellcheck disable=SC2086 # a number a word
        mapfile -t cases < <(sampled_operations "$total" "$sweep_sample" $firsts | while read -r k; do
            if [[ -n $sweep_way ]]; then
                echo "$k:$sweep_way:ENOSPC"
                continue
            fi
            case $((k % 8)) in
            0) echo "$k:until:ENOSPC" ;;
            1) echo "$k:kill:ENOSPC" ;;
            3) echo "$k:once-kill:ENOSPC" ;;
            2) echo "$k:once:EIO" ;;
            4) echo "$k:quit:ENOSPC" ;;
            *) echo "$k:once:ENOSPC" ;;
            esac
        done)
    elif [[ -n $sweep_way && $sweep_way != once ]]; then
        # One way alone, whole: every operation that way.
        for ((k = 1; k <= total; k++)); do
            cases+=("$k:$sweep_way:ENOSPC")
        done
    else
        for ((k = 1; k <= total; k++)); do
            cases+=("$k:once:ENOSPC")
        done
        # The other ways, at the first operation of each kind and a sample of the rest: a full sweep of each would be
        # four more of the same length, which --way gives.
        if [[ -z $sweep_way ]]; then
            for k in $firsts $(shuf -i 1-"$total" -n $((total < 20 ? total : 20)) --random-source=<(yes "$seed")); do
                cases+=("$k:until:ENOSPC" "$k:kill:ENOSPC" "$k:once-kill:ENOSPC" "$k:quit:ENOSPC")
            done
        fi
        cases+=("$(shuf -i 1-"$total" -n 1 --random-source=<(yes "$seed$seed")):once:EIO")
    fi
    # Each case names its operation by kind and count, as the table prints it and --case takes it.
    if [[ -z $sweep_case ]]; then
        mapfile -t cases < <(printf '%s\n' "${cases[@]}" |
            awk -F'\t' 'NR == FNR { kind[$1] = $2; next } { split($0, c, ":"); print kind[c[1]] ":" c[2] ":" c[3] }' \
                "$kinds" -)
    fi
    shard_cases
    echo "$title: $starts meets $total $what of $(wc -w <<<"$firsts") kinds;" \
        "${#cases[@]} cases"
    printf '%-80s %s\n' "operation of a kind#its count, way" "outcome"
    # A case whose boot met an operation beyond the count of the boot without a fault (a retry, the box's path, a
    # repair) adds a case that fails that one too, once, after its own (see add_beyond): a whole sweep each that it
    # meets but those of a train between a chain of refusals in a row from its first and its last, which it folds, a
    # sample within its bounds. An added case goes with the shard of the case that added it. A case that --case names
    # adds none, so that it repeats alone.
    local -A added=() trains=() chains=()
    local added_count=0 planned=${#cases[@]} index base thens left=() folds=()
    for ((index = 0; index < ${#cases[@]}; index++)); do
        case=${cases[index]}
        n=$((n + 1))
        base=${case%%"$then_word"*}
        thens=()
        [[ $case == "$base" ]] || mapfile -t thens < <(sed "s/$then_word/\n/g" <<<"${case#"$base$then_word"}")
        IFS=: read -r k mode error <<<"$base"
        result=$(judged_fields=$case_failed judged sweep_writes_case "$k" "$mode" "$error" "${label:+warm-}$n" \
            "${thens[@]}")
        IFS=$'\t' read -r met outcome broken <<<"$result"
        # A killed boot goes no further, and a quit's own writes are the graceful end's, which the other ways fail.
        folds=()
        if [[ -z $sweep_case && $mode != kill && $mode != once-kill && $mode != quit && $met != "$unmet" ]]; then
            add_beyond "$case" "$work/sweep-writes-beyond" || return
        fi
        if [[ $met == "$unmet" && -z $broken ]]; then
            printf '%-80s %s\n' "$label$case" "(not met)"
            [[ -n $sweep_case ]] || continue
            # A case repeated alone whose operation never came tried nothing: it fails, as its boot no longer meets it.
            failed=$((failed + 1))
            echo "    broke: $unmet, so the case tried nothing"
            continue
        fi
        printf '%-80s %s\n' "$label$case" "$outcome"
        ((!${#folds[@]})) || printf '    %s\n' "${folds[@]}"
        if [[ -n $broken ]]; then
            failed=$((failed + 1))
            echo "    broke: ${met/"$player"/<data>}: $broken"
            again_line "$swept_name" "$label$case" --seed "$seed"
        fi
        # A case repeated alone adds none, but tells what it met beyond the count, so that its further cases can be
        # named.
        [[ -z $sweep_case ]] || sed 's/^/    beyond the count: /' "$work/sweep-writes-beyond"
    done
    rm -rf "$player" "$work/sweep-writes-beyond" ${warm_folder:+"$warm_folder"}
    echo "$title: $added_count cases added for operations beyond the count of the boots without a fault," \
        "after $planned planned."
    echo "$title: $((${#cases[@]} - failed)) of ${#cases[@]} cases held every invariant."
    # Only a sample's bounds leave any: a whole sweep tries each operation that it meets.
    mapfile -t left < <(beyond_left)
    if ((${#left[@]})); then
        echo "$title: the caps of a sample ($beyond_per_case added cases a case, $beyond_cap in all) left" \
            "${#left[@]} operations beyond the count untried:"
        printf '    left untried: %s\n' "${left[@]}"
    fi
    ((failed == 0))
}

# sweep_writes_day <cold|warm>: the SDK's day (a login with a character, which uploads a push token, private chat with
# its history synced, a purchase at the store and one with each wallet, a mail's attachment claimed, a file and an
# avatar downloaded, a bind, analytics records logged, the stream turning down each one's first send so that their
# cache is written too) from an empty data folder, or (warm) a returning player's second day from what a first day
# without a fault left in the data folder and beside it, its cases named "sdk/warm ...", in a process of its own against the services of the SDK's test process, with
# the write faults preloaded to count its operations under the data folder and the cache folder beside it; then again
# for each (or a sample), that one failed for no space or, for one, with an I/O error; for the first of each kind and a
# sample of the rest, every operation from that one on failed until the step that met its refusal answered (or the day
# ended) and then space again while the day plays on, and the process killed there; and the day once more as the next
# start. With --way, that way alone, at every operation; a sample of all ways is the sample failed once, half as many
# until space again and killed, and an eighth as many quit and refused then killed at the retry. Every step of a day that was not killed answers once; such a day whose steps all succeeded keeps
# every file that a day without a fault keeps (with the disk full until its step answered, by the day's end, the player
# leaving only once it landed or a minute of the day's clock passed); no payment is granted twice, each that the game
# was told of is granted and each that a killed day left waiting is granted by the next start; each analytics record
# that a day not killed logged, and each that a killed day left waiting, reaches the stream by the end of the next start
# or still waits whole, and none twice but where a kill cut an answer; a claimed mail is claimed and each private
# history is the chat server's; neither day ends holding a token of another account or character; the next start plays
# the whole day as the same account, with tokens whose account is as a day without a fault leaves it, and keeps those
# files and the identifier the faulted day made. A case whose day met an operation beyond the count of a day without a
# fault adds a case that fails that one too, as the boot's sweep does, within the same bounds. The test prints the table; a case that broke an invariant is named on a "broke:"
# line, from which the command that repeats it is made (its case is KIND#COUNT:WAY:ERROR after "sdk/").
sweep_writes_day() {
    local title="Failed writes of the SDK's day"
    [[ $1 == cold ]] || title="Failed writes of the SDK's second day"
    # The day's cases are named from a count kept for the build too, which the test makes once (see count_folder), and
    # which drops what other keys left beside it as it does.
    local kept
    kept=$(count_folder "writes-day-$1" sdk-tests)
    KVN_SWEEP_COUNT=$kept KVN_SWEEP_START=$1 day_log=${1#cold} sweep_faults_day writes WriteFaultsDaySweep "$title" \
        operations
}

# sweep_faults_day <sweep> <test suite> <title> <what it counts>: the SDK's day of the writes sweep or of the locks
# sweep (see sdk_day_sweep), its table's rows those of the test's cases, and the case that --case names after "sdk/".
sweep_faults_day() {
    local only= rows
    [[ -z $sweep_case ]] || only=${sweep_case#sdk/}
    rows="$3: the cap|operation of a kind|    (beyond the count|folded|left untried): |($warm_word)?[a-z]+ <(data|cache)>.* +"
    rows+='(the day.*|told, then the day.*|no start, then the day|(killed|quit), then the day.*|\(not met\)|FAILED'
    rows+='|crashed|hung)$'
    sdk_day_sweep "$1" "$2" "$sweep_sample" "$only" "$3" "$4|cases added" "$rows"
}

# sweep_locks: the client's boot with each of its lock calls failed in turn (see sweep_writes_client, whose cases and
# invariants it shares, the lock calls counted instead of the writes), and the SDK's day with each of its own (see
# sweep_locks_day), then a second client started at moments of a first one's boot (see sweep_second_client);
# sweep_table keeps to the calls or the second client. A case of the second table starts "second at ", one of the
# day "sdk/".
sweep_locks() {
    local held=0 fault_ops=locks
    if [[ -z $sweep_case ]]; then
        if [[ $sweep_table != second ]]; then
            [[ $sweep_start == warm ]] || sweep_writes_client cold || held=1
            [[ $sweep_start == cold ]] || sweep_writes_client warm || held=1
            # The day starts from an empty data folder: a warm start alone leaves it out.
            [[ $sweep_start == warm ]] || sweep_locks_day || held=1
        fi
        [[ $sweep_table == calls ]] || fault_ops=writes sweep_second_client || held=1
    elif [[ $sweep_case == "$second_word"* ]]; then
        fault_ops=writes sweep_second_client || held=1
    elif [[ $sweep_case == sdk/* ]]; then
        sweep_locks_day || held=1
    elif [[ $sweep_case == "$warm_word"* ]]; then
        sweep_writes_client warm || held=1
    else
        sweep_writes_client cold || held=1
    fi
    return "$held"
}

# sweep_locks_day: the SDK's day of the writes sweep (see sweep_writes_day), its lock calls under the data folder and
# the cache folder counted instead of its writes (the databases' byte-range locks, taken and let go), each failed once
# with each error of lock_errors (or a sample, each with one), and held to the same invariants; a case of the day is
# KIND#COUNT:once:ERROR after "sdk/".
sweep_locks_day() {
    # Its cases are named from a count kept for the build, as the writes day's are (see sweep_writes_day).
    local kept
    kept=$(count_folder locks-day-cold sdk-tests)
    KVN_SWEEP_COUNT=$kept sweep_faults_day locks LockFaultsDaySweep "Failed locks of the SDK's day" 'lock calls'
}

# What a case of the second client is named by, before the first client's operation at which the second starts.
second_word='second at '

# How many moments of the first client's boot the second client is started at, without --sample.
second_moments=24

# sweep_second_client: a boot from an empty data folder, once with its operations counted as the writes sweep counts
# them; then, at a sample of them chosen by the seed (the first of each kind first), the boot again, held at that
# operation while a second client starts on the same data folder (see sweep_second_case). The operations are named
# from the count that the writes sweep keeps for the build's boot from an empty data folder (see count_again), so that
# every shard and every run of one seed lists the same cases.
sweep_second_client() {
    local start=cold count=$logs/sweep-second-count kinds=$logs/sweep-second-kinds cases=() case n=0 failed=0
    local total firsts result met outcome broken moments=$second_moments kept arrived sound_day_records
    local sound_files=$work/sweep-second-files sound_tables=$work/sweep-second-tables
    ((!sweep_sample)) || moments=$sweep_sample
    fresh_player
    arrived=$(arrived_records)
    faulted_boot "$count" 1 list || { fail "the boot without a fault" "$count" && return 1; }
    # The analytics records of the boot, by table: a first client that reaches the first state must have made as many.
    sound_day_records=$(records_by_table "$arrived" "$(waiting_records "$player")")
    [[ -n $sound_day_records ]] || { echo "The boot without a fault made no analytics record" && return 1; }
    # And its files and tables, which the first client must keep as well, whatever the second did (see unlanded).
    kept_files >"$sound_files"
    kept_tables >"$sound_tables"
    (($(faults_total "$count.faults") > 0)) ||
        { echo "The write faults met no operation; is $out/lib/libkvn_write_faults.so preloaded?" && return 1; }
    kept=$(count_folder writes-cold)
    made_once "$kept" count_again || return 1
    cp "$kept/kinds" "$kinds"
    total=$(<"$kept/total")
    rm -rf "$player"
    if [[ -n $sweep_case ]]; then
        refuse_case "second client" "${second_word}KIND#COUNT" "$second_word$(awk -F'\t' 'NR == 1 { print $2 }' "$kinds")" \
            < <(awk -F'\t' -v word="$second_word" '{ print word $2 }' "$kinds")
        cases=("${sweep_case#"$second_word"}")
    else
        firsts=$(awk -F'\t' '$2 ~ /#1$/ { print $1 }' "$kinds")
        # shellcheck disable=SC2086 # a number a word
        mapfile -t cases < <(sampled_operations "$total" "$moments" $firsts | sort -n |
            awk -F'\t' 'NR == FNR { kind[$1] = $2; next } { print kind[$1] }' "$kinds" -)
        mapfile -t cases < <(printf '%s\n' "${cases[@]/#/$second_word}")
        shard_cases
        # A shard may have none of the cases: it tries none, not one of no name.
        ((${#cases[@]} == 0)) || mapfile -t cases < <(printf '%s\n' "${cases[@]#"$second_word"}")
    fi
    echo "A second client: $total operations in a boot from an empty data folder; a second started at ${#cases[@]}"
    printf '%-80s %s\n' "the first client's operation of a kind#its count" "outcome"
    for case in "${cases[@]}"; do
        n=$((n + 1))
        result=$(judged_fields=$case_failed judged sweep_second_case "$case" "$n")
        IFS=$'\t' read -r met outcome broken <<<"$result"
        printf '%-80s %s\n' "$second_word$case" "$outcome"
        if [[ -n $broken ]]; then
            failed=$((failed + 1))
            echo "    broke: ${met/"$player"/<data>}: $broken"
            again_line locks "$second_word$case" --seed "$seed"
        fi
    done
    rm -rf "$player"
    echo "A second client: $((${#cases[@]} - failed)) of ${#cases[@]} cases held every invariant."
    ((failed == 0))
}

# sweep_second_case <kind#m> <n>: the first client boots from an empty data folder, held as it comes to the m-th
# operation of that kind, while a second client starts on the same folder with every operation under it listed. The
# second must end at once with the client's message that another holds the folder and make no operation there: none
# that the write faults list, and no file that a boot without a fault keeps, outside a cache, gone while it ran. The
# first, let go, must reach the first state with the published content and each file and table that a boot without a
# fault keeps (sound_files and sound_tables, see unlanded), present the tokens of one account and one character, and
# leave a next start sound with the identifier it made, that keeps those too. Each analytics record that the clients
# made (the counter that the preferences keep says how many, and a first state as many of each table as a boot without a
# fault makes) reaches the stream or waits on the device, and each that waited is sent once by the next start or waits
# still; none comes twice. Only at the making of the data folder, before there is a folder to hold, may the second
# come first: it then plays, and the first after it. Prints what the first met, the outcome and, after a tab, the
# invariant broken if any.
sweep_second_case() {
    local at=${1##*#} log=$logs/sweep-second-$2 status=0 second=0 met= outcome= broken= from problems second_hung=
    local hook=$out/lib/libkvn_write_faults.so go=$work/second-go
    fresh_player
    local arrived settled waited
    arrived=$(arrived_records)
    rm -f "$log".* "$log"-second.* "$log"-again.* "$go"
    trust_chat_proxy
    from=$(owners_length)
    # The first client is paced (see paced_look) on its way to its pause, and again, once let go, to its end: the time
    # it is held while the second runs is neither's, and the second is paced on its own. The outer limits only end a
    # client that this shell can no longer, past the ten limits of each.
    LD_PRELOAD=$hook KVN_FAULT_ROOT=$player KVN_FAULT_AT=$at KVN_FAULT_MODE=pause KVN_FAULT_CUE=$go \
        KVN_FAULT_MATCH=$(kind_pattern "${1%#*}") KVN_FAULT_LOG=$log.faults \
        setpriv --pdeathsig KILL timeout -s KILL $((limit * 22)) setpriv --pdeathsig KILL \
        "$bin/kvn-client" "${client_options[@]}" --exit-when-ready >"$log.out" 2>"$log.err" &
    client=$!
    paced_start "$log"
    while kill -0 "$client" 2>/dev/null && ! grep -qs ' paused$' "$log.faults" && paced_look; do
        sleep "${progress_look:-0.1}"
    done
    met=$(awk '$NF == "paused" { print $2 " " $3; exit }' "$log.faults" 2>/dev/null)
    [[ -n $met ]] || kill -KILL "$client" 2>/dev/null || true
    local spent=$paced_spent before='' after='' unlisted=$log.unlisted
    if [[ -n $met ]]; then
        # A walk of the folder on either side of the second's run tells what it deleted, which the write faults do not
        # count. Only files outside the caches, that a boot without a fault keeps, are judged by it: the first client's
        # other threads go on while one is held, and may let a cache's file go, rename a temporary file into place or
        # end a database's journal.
        before=$(outside_caches "$player" 2>>"$unlisted")
        LD_PRELOAD=$hook KVN_FAULT_ROOT=$player KVN_FAULT_AT=1 KVN_FAULT_MODE=list KVN_FAULT_LOG=$log-second.faults \
            setpriv --pdeathsig KILL timeout -s KILL $((limit * 11)) setpriv --pdeathsig KILL \
            "$bin/kvn-client" "${client_options[@]}" --exit-when-ready >"$log-second.out" 2>"$log-second.err" &
        paced_wait $! "$log-second" || second=$?
        ((second != 124)) || second_hung=", it $(hung_words)"
        after=$(outside_caches "$player" 2>>"$unlisted")
    fi
    : >"$go"
    local hung=
    if [[ -n $met ]]; then
        paced_start "$log" "$spent"
        while kill -0 "$client" 2>/dev/null && paced_look; do
            sleep "${progress_look:-0.1}"
        done
        ! kill -KILL "$client" 2>/dev/null || hung=", let go, it $(hung_words)"
    fi
    wait "$client" 2>/dev/null || status=$?
    # Killed as hung on its way to its pause, the first client is told as a boot that hung.
    [[ -n $met || -z $client_hung ]] || status=124
    client=
    owners_since "$from" >"$log.owners"
    local changed
    changed=$(awk '$NF == "met" { print $2 " " $3 }' "$log-second.faults" 2>/dev/null | head -n 3 | paste -sd ' ')
    local deleted
    deleted=$(comm -23 <(echo "$before") <(echo "$after") | log_names_alike |
        { grep -xF -f "$sound_files" || true; } | sed 's#^\.#<data>#' | head -n 3 | paste -sd ' ')
    settled=$(arrived_records) waited=$(waiting_records "$player")
    if [[ -z $met ]]; then
        broken=$(judged unsound_end "$log" "$status" pause)
        [[ -z $sweep_case ]] || broken=${broken:-"$unmet, so the case tried nothing"}
        printf '%s\t%s\t%s\n' "$unmet" "$([[ -n $broken ]] && echo failed || echo "(not met)")" "$broken"
        [[ -n $broken ]] || rm -f "$log".*
        return
    elif grep -q Sanitizer "$log.err" "$log-second.err" 2>/dev/null; then
        broken="a sanitizer report: $(grep -h -m1 Sanitizer "$log.err" "$log-second.err" | head -n 1)"
    elif [[ $met == "mkdir $player" ]] && ((second == 0)) && grep -qx ready "$log-second.out"; then
        # Before the folder stands there is none to hold: the second made it and played, and the first plays after.
        outcome="before the folder stood: the second played first"
    elif ((second != 3)) || ! grep -qxF "$in_use $player" "$log-second.err"; then
        broken="the second client did not end saying that another holds the folder (status $second$second_hung):"
        broken+=" $(last_words "$log-second.err")"
    elif [[ -n $changed ]]; then
        broken="the second client changed the data folder: ${changed//"$player"/<data>}"
    elif [[ -s $unlisted ]]; then
        broken="the data folder, as the second client ran: $(sed 's#^could not list \.#could not list <data>#' \
            "$unlisted" | paste -sd ';' | sed 's/;/; /g')"
    elif [[ -n $deleted ]]; then
        broken="the second client deleted what the first keeps: $deleted"
    else
        outcome="the second refused"
    fi
    rm -f "$unlisted"
    if [[ -z $broken ]] && { ((status != 0)) || ! grep -qx ready "$log.out"; }; then
        broken="the first client did not reach the first state (status $status${hung}): $(last_words "$log.err")"
    fi
    local lacking='' lost=''
    if [[ -z $broken ]]; then
        unlanded
        [[ -z $lost$lacking ]] ||
            broken="the first client lacks what a boot without a fault keeps: $lost${lost:+${lacking:+ }}$lacking"
    fi
    if [[ -z $broken ]]; then
        problems=$(judged check)
        [[ -z $problems ]] || broken="the first state, but $(paste -sd ';' <<<"$problems" | sed 's/;/; /g')"
    fi
    [[ -n $broken ]] || broken=$(judged tokens_kept "" "" "$log")
    if [[ -z $broken ]]; then
        local made
        made=$(preference '^KinesisRecordId$') && [[ $made =~ ^[0-9]+$ ]] || made=0
        broken=$(judged records_lost "$made" "$(records_by_table "$arrived" "$waited")" "$sound_day_records")
    fi
    if [[ -z $broken ]] && ! boot_and_check "$log-again" "$(device_identity)" >"$log-again.result"; then
        broken="the next start: $(cat "$log-again.result")"
    elif [[ -z $broken ]] && { unlanded; [[ -n $lost$lacking ]]; }; then
        broken="the next start lacks what a boot without a fault keeps: $lost${lost:+${lacking:+ }}$lacking"
    fi
    if [[ -z $broken ]]; then
        broken=$(judged records_broken "" "" "$settled" "$waited")
        [[ -z $broken ]] || broken="the next start: $broken"
    fi
    [[ -n $broken ]] || broken=$(judged sent_twice "$arrived")
    [[ -n $broken ]] || outcome+=", the first reached the first state"
    [[ -z $broken ]] || outcome=failed
    [[ -n $broken ]] || rm -f "$log".* "$log"-second.* "$log"-again.*
    printf '%s\t%s\t%s\n' "$met" "$outcome" "$broken"
}

# tell_broken <log> <sweep> [options]: each case that a sweep's test named on a "broke:" line, with the command that
# repeats it, once (the test's failure message names it too); case_prefix, when set, goes before the case's name in that
# command.
tell_broken() {
    local line name
    while IFS= read -r line; do
        name=${line#broke: }
        name=${name%%: *}
        echo "    broke: $name: ${line#broke: "$name": }"
        again_line "$2" "${case_prefix-}$name" "${@:3}"
    done < <(grep '^broke: ' "$1" | awk '!seen[$0]++')
}

# tell_unfinished <log> <sweep> [options]: for a sweep's test that ended without its closing count, the case that it
# was in as it ended, from the "case: NAME" line that the test prints as each case starts: a "broke:" row that says
# whether it hung (its own watchdog printed "hung: NAME") or crashed (it ended any other way), with the command that
# repeats it, its case after case_prefix there as tell_broken's. Nothing when no case had started. A run that
# past_crashes stopped for want of progress is not told here: no case of it is to blame (see swept_stopped).
tell_unfinished() {
    local name how=crashed
    name=$(sed -n 's/^case: //p' "$1" | tail -n 1)
    [[ -n $name ]] || return 0
    ! grep -qxF "hung: $name" "$1" || how=hung
    echo "    broke: $name: $how"
    again_line "$2" "${case_prefix-}$name" "${@:3}"
}

# past_crashes <log> <count> <tables> <filter> <command...>: runs a sweep whose cases share one test process,
# "<command...> --gtest_filter=<filter>" with its output in <log>, and, where the process ends with fewer than <tables>
# lines matching <count> in its logs so far but inside a case (its last "case: NAME" line), goes on past that case in
# a fresh process, whose output goes to <log> with "-2", "-3"... before its ".txt": KVN_SWEEP_SETTLED names a file of
# the cases that the runs before settled ("NAME<tab>CELL", from their "settled: " lines) and of each that was running
# as its process ended, its cell "hung" where its own watchdog said so and "crashed" otherwise (see tell_unfinished),
# which the test shows and counts as they ended and does not run again; the filter leaves out each test that an earlier
# run ended. Each fresh run settles at least one case more, so the runs end. Sets swept_logs to the logs in order,
# swept_status to the last run's status and swept_crashed to the logs whose process ended inside a case.
# With `progress` set to a number of seconds, a run in which no case starts or settles for that long is stopped: its
# bound is on progress, not on the whole, so that a slow machine playing many cases goes on while each case's own
# watchdog bounds the case. No case of a stopped run is blamed; swept_stopped says which case was running and how many
# had settled, and no fresh run follows.
past_crashes() {
    local log=$1 count=$2 tables=$3 filter=$4 settled=${1%.txt}-settled.txt part=1 this name how done status running
    swept_logs=() swept_crashed=() swept_status=0 swept_stopped=
    : >"$settled"
    while :; do
        this=$log
        ((part == 1)) || this=${log%.txt}-$part.txt
        swept_logs+=("$this")
        status=0
        run_with_progress "$this" env KVN_SWEEP_SETTLED="$settled" "${@:5}" --gtest_filter="$filter" || status=$?
        swept_status=$status
        if [[ -n $swept_stopped ]]; then
            name=$(sed -n 's/^case: //p' "$this" | tail -n 1)
            swept_stopped="no case started or settled for $progress s${name:+, while '$name' was running}, after"
            swept_stopped+=" $(($(wc -l <"$settled") + $(grep -c '^settled: ' "$this" || true))) had settled: see $this"
            return 0
        fi
        (($(cat "${swept_logs[@]}" | grep -cE "$count") < tables)) || return 0
        name=$(sed -n 's/^case: //p' "$this" | tail -n 1)
        # A run that ended outside a case, or in one already settled, by an earlier run or by this one (a later test of
        # the process that failed before its first case), has nothing to go on past.
        [[ -n $name ]] && ! sed -n 's/^settled: //p' "$this" | cat "$settled" - |
            awk -F'\t' -v name="$name" '$1 == name { found = 1 } END { exit !found }' || return 0
        how=crashed
        ! grep -qxF "hung: $name" "$this" || how=hung
        sed -n 's/^settled: //p' "$this" >>"$settled"
        printf '%s\t%s\n' "$name" "$how" >>"$settled"
        swept_crashed+=("$this")
        # The test that was running as the process ended is not one that it ended, though processes of its own that
        # play that same test (the SDK's days) said that they passed it.
        running=$(awk '/^\[ RUN +\] / { test = $4 } /^case: / { at = test } END { print at }' "$this")
        done=$(sed -nE 's/^\[ +(OK|FAILED) +\] ([A-Za-z0-9_]+\.[A-Za-z0-9_/]+).*/\2/p' "$this" | sort -u |
            { grep -vxF "$running" || true; } | paste -sd:)
        if [[ -n $done ]]; then
            [[ $filter == *-* ]] && filter+=:$done || filter+=-$done
        fi
        part=$((part + 1))
    done
}

# run_with_progress <log> <command...>: runs the command with its output in <log> and its status as this one's. With
# `progress` set, it is killed once its log has had no "case: " or "settled: " line for that many seconds, and
# swept_stopped is then set. The command runs in the foreground, where an interrupt of the soak reaches it too; a
# watcher beside it, told the command's process by <log>.pid, looks at the log each second. Those seconds are the
# shell's own unless `progress_clock` names a file that holds the seconds now, which whoever writes it steps (a whole
# number, the file replaced whole), in which case each look tells the seconds it read in <that file>.read, and
# `progress_look` may set the seconds between two looks: so a test judges the bound on a clock that it steps, each
# step seen, with no real waits.
run_with_progress() {
    local log=$1 watcher= status=0
    shift
    rm -f "$log.pid" "$log.stopped"
    if [[ -n ${progress-} ]]; then
        watch_progress "$log" &
        watcher=$!
    fi
    bash -c 'echo $$ >"$0.pid" && exec "$@"' "$log" "$@" >"$log" 2>&1 || status=$?
    if [[ -n $watcher ]]; then
        kill "$watcher" 2>/dev/null || true
        wait "$watcher" 2>/dev/null || true
    fi
    [[ ! -e $log.stopped ]] || swept_stopped=1
    rm -f "$log.pid" "$log.stopped"
    return "$status"
}

# progress_read: sets progress_now to the seconds of the clock that the bounds on progress read: the shell's own, or
# those of the file that `progress_clock` names, each look told in <that file>.read (see run_with_progress).
progress_read() {
    progress_now=$SECONDS
    if [[ -n ${progress_clock-} ]]; then
        progress_now=$(<"$progress_clock") && echo "$progress_now" >"$progress_clock.read"
    fi
}

# watch_progress <log>: the watcher of run_with_progress.
watch_progress() {
    local log=$1 pid= seen=-1 now last clock
    while :; do
        [[ -n $pid ]] || pid=$(cat "$log.pid" 2>/dev/null) || true
        # The clock is read after the log, so that no line written since it was read counts as written before.
        now=$(grep -c '^\(case\|settled\): ' "$log" 2>/dev/null || true)
        progress_read
        clock=$progress_now
        ((now == seen)) || { seen=$now && last=$clock; }
        if [[ -n $pid ]] && ((clock - last >= progress)); then
            : >"$log.stopped"
            kill -KILL "$pid" 2>/dev/null || true
            return 0
        fi
        sleep "${progress_look:-1}"
    done
}

# crashed_log <log>: whether the log is one of those whose process past_crashes found ended inside a case.
crashed_log() {
    local each
    for each in "${swept_crashed[@]}"; do
        [[ $each != "$1" ]] || return 0
    done
    return 1
}

# shared_tables: under --shard K/N, the folder through which the shards of one late or spoiled sweep (its seed and N)
# share the table that the first of them learned, so that every shard plays the cases of one table; nothing without. It
# sits beside the kept counts, outside every run's work folder, which a plain soak or an unsharded sweep removes as it
# starts: a later shard would learn its table again and might list other cases. The tests make it once and read it
# under the lock rule of made_once (Testing::MadeOnce).
shared_tables() {
    [[ -z $shard ]] || echo "$out/soak-tables/$seed-of-${shard#*/}"
}

# sweep_late: the SDK's whole day against the services (a login with a character, a refresh, the character set again,
# the push token's upload, a purchase at the store and one with each wallet, a mail's attachment claimed, a file and the
# character's avatar downloaded, a bind, analytics records logged), then the game's chat (its login, a private message
# and the private history),
# with the first answer of each route it asks made, held across each event that ends or changes the session (a logout,
# another account's login, a switch, a bind of another identity, an unbind, a quit and a start again), and let go after
# it. The routes come from the services' own log of a day with nothing held, and of one whose payments the device keeps
# for the next start, where that day asks a route at a step where the plain day does not. A second table holds, as its
# rows, the calls that the simulated device made on the listeners the SDK handed it in such a day, from the device's own
# log; each call is kept back, made on its listener after the event, and judged as a late answer is. The tests print the
# tables; each case that broke an invariant is named on a "broke:" line, from which the command that repeats it is made.
sweep_late() {
    local log=$logs/sweep-late.txt status=0 filter='LateAnswerSweep.*'
    # One case is one table's: only the test of that table runs.
    case $sweep_case in
    listener:*) filter='LateAnswerSweep.NoListenerCallHeld*' ;;
    ?*) filter='LateAnswerSweep.NoAnswerHeld*' ;;
    esac
    # A case has ten times the boot's limit, as it may play up to four days, and a case that outlasts it is a failed
    # case, told by its own watchdog. The run is bounded too, should the test itself hang between cases, but on its
    # progress, not as a whole (a whole sweep of some four hundred cases, one after another, takes hours): it is
    # stopped once no case has started or settled for sixty limits, as long as the days learned before the first take.
    # A filter that matches no test passes too: the sweep counts only when each table printed its count (one case is
    # of one table, whose test alone runs it). A crash goes on past its case in a fresh process (see past_crashes).
    local tables=2 count='^Late (answers|listener calls): [0-9]* of' each progress=$((limit * 60)) tables_shared
    tables_shared=$(shared_tables)
    [[ -z $sweep_case ]] || tables=1
    past_crashes "$log" "$count" "$tables" "$filter" env KVN_SWEEP_SAMPLE="$sweep_sample" KVN_SWEEP_CASE="$sweep_case" \
        KVN_SWEEP_SHARD="$shard" KVN_SWEEP_TABLES="$tables_shared" KVN_SOAK_SEED="$seed" \
        KVN_SWEEP_LIMIT=$((limit * 10)) "$bin/sdk-tests"
    status=$swept_status
    # A case that is none of the table the day taught (a route, step, listener or event it has not) is refused; a case
    # of the table that the day no longer meets fails as "not met".
    ! cat "${swept_logs[@]}" | grep -m1 "^No case '" >&2 || exit 2
    for each in "${!swept_logs[@]}"; do
        grep -E '^(Late (answers|listener calls): [0-9]+ (routes|calls)|(route|listener call)  |(/|chat:|listener:)[^ ]+ +(held|FAILED|not met|crashed|hung|-) )' "${swept_logs[each]}" || true
        tell_broken "${swept_logs[each]}" late --seed "$seed"
        ! crashed_log "${swept_logs[each]}" || tell_unfinished "${swept_logs[each]}" late --seed "$seed"
    done
    if [[ -n $swept_stopped ]]; then
        echo "The late-answer sweep was stopped, as $swept_stopped"
        return 1
    fi
    if (($(cat "${swept_logs[@]}" | grep -cE "$count") < tables)) || ! cat "${swept_logs[@]}" | grep -E "$count"; then
        tell_unfinished "${swept_logs[-1]}" late --seed "$seed"
        echo "The late-answer sweep ended without its table (status $status): see ${swept_logs[-1]}"
        return 1
    fi
    ((${#swept_crashed[@]})) && echo "The late-answer sweep went on past each of ${#swept_crashed[@]} cases that ended its process:" \
        "see ${swept_crashed[*]}"
    ((status == 0 && ${#swept_crashed[@]} == 0))
}

# sweep_spoiled: the late sweep's day, with the first answer of each route it asks at each step spoiled in each way (see
# the help), every other answer sound, and the next start played as a day of sound answers after it; and a second table
# of the chat's frames, the first frame of each kind that the day's chat receives spoiled in each way. The test prints
# the tables; each case that broke an invariant is named on a "broke:" line, from which the command that repeats it is
# made.
sweep_spoiled() {
    local log=$logs/sweep-spoiled.txt status=0 sample=$sweep_sample filter='SpoiledAnswerSweep.*'
    # Each case plays two whole days: beside the other sweeps, a sample tries a tenth as many cases, one at least.
    [[ $sweep != all ]] || ((sample == 0)) || sample=$((sample >= 10 ? sample / 10 : 1))
    # One case is one table's, and --table keeps to one: only the test of that table runs.
    local tables=1 count='^Spoiled (answers|chat frames): [0-9]* of' each progress=$((limit * 60)) tables_shared
    case $sweep_case:$sweep_table in
    chat:* | :frames) filter='SpoiledAnswerSweep.NoSpoiledChatFrame*' ;;
    :answers) filter='SpoiledAnswerSweep.NoSpoiledAnswer*' ;;
    :*) tables=2 ;;
    *) filter='SpoiledAnswerSweep.NoSpoiledAnswer*' ;;
    esac
    # A case may play four days, and the run is bounded on its progress as the late sweep's is. A crash goes on past
    # its case in a fresh process (see past_crashes).
    tables_shared=$(shared_tables)
    past_crashes "$log" "$count" "$tables" "$filter" env KVN_SWEEP_SAMPLE="$sample" KVN_SWEEP_CASE="$sweep_case" \
        KVN_SWEEP_SHARD="$shard" KVN_SWEEP_TABLES="$tables_shared" KVN_SOAK_SEED="$seed" \
        KVN_SWEEP_LIMIT=$((limit * 10)) "$bin/sdk-tests"
    status=$swept_status
    # As the late sweep's: a case that is none of the learned table's, or a spoiling there is none of, is refused.
    ! cat "${swept_logs[@]}" | grep -m1 "^No case '" >&2 || exit 2
    for each in "${!swept_logs[@]}"; do
        log=${swept_logs[each]}
        grep -E '^(Spoiled (answers|chat frames): [0-9]+ (routes|kinds)|route  |chat frame  |(/|chat:)[^ ]+ +(held|FAILED|not met|n/a|crashed|hung|-) )' "$log" || true
        tell_broken "$log" spoiled --seed "$seed"
        ! crashed_log "$log" || tell_unfinished "$log" spoiled --seed "$seed"
    done
    if [[ -n $swept_stopped ]]; then
        echo "The spoiled-answer sweep was stopped, as $swept_stopped"
        return 1
    fi
    # A filter that matches no test passes too: the sweep counts only when each table printed its count.
    if (($(cat "${swept_logs[@]}" | grep -cE "$count") < tables)) || ! cat "${swept_logs[@]}" | grep -E "$count"; then
        tell_unfinished "${swept_logs[-1]}" spoiled --seed "$seed"
        echo "The spoiled-answer sweep ended without its table (status $status): see ${swept_logs[-1]}"
        return 1
    fi
    ((${#swept_crashed[@]})) && echo "The spoiled-answer sweep went on past each of ${#swept_crashed[@]} cases that" \
        "ended its process: see ${swept_crashed[*]}"
    ((status == 0 && ${#swept_crashed[@]} == 0))
}

# sweep_world: each public call of the world, its queries, lookups and command buffers, made each wrong way that
# applies to it, in the platform's test process. The test prints the table, a call a row and a misuse a column; each
# case that broke an invariant is named on a "broke:" line, from which the command that repeats it is made. The walk of
# the world's headers runs beside it: a public member with no row is a call the sweep never makes, and fails it.
sweep_world() {
    local log=$logs/sweep-world.txt status=0 world_rows=EveryPublicCallOfTheWorldHasARowOfTheSweep
    local world_rows_wrong='(no row in the misuse sweep|has a row but is no public member|has two rows'
    world_rows_wrong+='|found (almost nothing|too few classes))$'
    local count='^World misuse: [0-9]* of' each progress=$((limit * 10))
    # A crash goes on past its case in a fresh process (see past_crashes), and a run in which no case starts or
    # settles for ten limits is stopped.
    past_crashes "$log" "$count" 1 "WorldMisuse.EachPublicCall*:WorldMisuse.$world_rows" env \
        KVN_SWEEP_CASE="$sweep_case" KVN_SWEEP_SHARD="$shard" KVN_SWEEP_LIMIT="$limit" "$bin/platform-tests"
    status=$swept_status
    for each in "${!swept_logs[@]}"; do
        log=${swept_logs[each]}
        ! grep -m1 "^No case '" "$log" >&2 || exit 2
        grep -E '^(World misuse: [0-9]+ calls|call  |[A-Za-z]+::[A-Za-z]+ +)' "$log" || true
        tell_broken "$log" world
        ! crashed_log "$log" || tell_unfinished "$log" world
        grep -E "$world_rows_wrong" "$log" | sed 's/^/    rows: /' || true
    done
    if [[ -n $swept_stopped ]]; then
        echo "The world misuse sweep was stopped, as $swept_stopped"
        return 1
    fi
    # A filter that matches no test passes too: the sweep counts only when it printed its count.
    if ! cat "${swept_logs[@]}" | grep -E "$count"; then
        tell_unfinished "${swept_logs[-1]}" world
        echo "The world misuse sweep ended without its table (status $status): see ${swept_logs[-1]}"
        return 1
    fi
    ((${#swept_crashed[@]})) && echo "The world misuse sweep went on past each of ${#swept_crashed[@]} cases that ended its process:" \
        "see ${swept_crashed[*]}"
    ((status == 0 && ${#swept_crashed[@]} == 0))
}
