# shellcheck shell=bash
# The end-to-end tests' checks over the stations of stations.sh: failures counted, rows and
# counters compared with what the screens must show, bells counted, received files compared
# with their sources. The sourcing script sources stations.sh first, then calls e2e_init BUILD
# NAME.

failures=0

# A temporary directory and a private tmux server for the run, both gone at exit.
e2e_init() {
    script_name=$2
    # shellcheck disable=SC2034 # the tmux server's name, for stations.sh
    socket=tavren-$script_name-$$-$RANDOM
    stations_init "$1"
    work=$(mktemp -d)
    trap e2e_cleanup EXIT
    # shellcheck disable=SC2034 # for start_tmux_server
    bells_dir=$work
    start_tmux_server
}

e2e_cleanup() {
    stop_tmux_server
    stop_line
    rm -rf "$work"
}

# unwrapped FILE: what a command wrote to standard error with its lines wrapped at 80 columns
# joined again (a later line of a message begins with blanks), runs of blanks as one.
unwrapped() {
    sed -e ':a' -e '$!N' -e 's/\n  */ /' -e 'ta' -e 'P' -e 'D' "$1" | tr -s ' '
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1: all checks passed"
}

# LEN characters of row R from column C, the row padded with blanks to 80 columns.
cells() {
    local line
    line=$(printf '%-80s' "$(row "$1" "$2")")
    printf '%s' "${line:$(($3 - 1)):$4}"
}

pad() { printf "%*s%s" $(($1 - 1)) "" "$2"; }

# The number at row R, column 42 of the screen wait_seen last saw for SESSION.
seen_counter() {
    local line
    # shellcheck disable=SC2154 # filled by wait_seen
    line=$(printf '%-80s' "$(sed -n "${2}p" <<<"${seen_screen[$1]}")")
    printf '%s' "${line:41:8}" | tr -d ' '
}

# A transfer screen's counter row as shown: LABEL at column 20, the number at column 42.
counter_row() { printf '%-41s %d' "$(pad 20 "$1")" "$2"; }

expect_row() {
    local name=$1 r=$2 expected=$3
    local actual
    actual=$(row "$name" "$r")
    [[ $actual == "$expected" ]] || fail "$name row $r: '$actual', expected '$expected'"
}

wait_bells() {
    local name=$1 count=$2 _
    for _ in $(seq 100); do
        [[ $(bells "$name") -ge $count ]] && break
        sleep 0.05
    done
    sleep 0.2 # and no more than that
    [[ $(bells "$name") -eq $count ]] || fail "$name: $(bells "$name") bells, expected $count"
}

# at_machine_menu SECONDS NAME...: each station shows a machine menu again.
at_machine_menu() {
    local seconds=$1
    shift
    local -a wants=()
    local name
    for name in "$@"; do
        wants+=("$name:4:" "$name:0: Communications" "$name:0:Enter Selection _")
    done
    wait_seen "$seconds" "${wants[@]}"
}

# exit_station NAME: from a machine menu back to the main menu and out.
exit_station() {
    key "$1" 3
    wait_for "$1" "Exit to system" || return 1
    key "$1" 6
    wait_exit "$1"
}

# transmit_and_receive FROM TO NAME: at their machine menus, FROM transmits NAME and TO
# receives it under the same name.
transmit_and_receive() {
    local from=$1 to=$2 name=$3
    key "$from" 1
    wait_seen 10 "$from:6=:Enter name of file(s) to transmit: ?"
    type_line "$from" "$name"
    wait_seen 10 "$from:6=:File $name open .... ready to transmit"
    key "$to" 2
    wait_seen 10 "$to:6=:Enter name for receive file(s): ?"
    type_line "$to" "$name"
}

# wait_title NAME TEXT: the station's title (its status line) shows TEXT.
wait_title() {
    local deadline=$(($(now_ms) + 5000))
    until [[ $(title "$1") == *"$2"* ]]; do
        (($(now_ms) < deadline)) || { fail "$1: the title never said '$2': $(title "$1")"; return 1; }
        sleep 0.02
    done
}

# The number at column 42 of row 10 (the blocks moved so far), 0 while there is none.
blocks_shown() {
    local line
    line=$(printf '%-80s' "$(row "$1" 10)")
    line=$(tr -dc '0-9' <<<"${line:41:8}")
    echo "${line:-0}"
}

# wait_blocks NAME COUNT SECONDS: NAME's transfer screen shows COUNT blocks or more.
wait_blocks() {
    local deadline=$(($(now_ms) + $3 * 1000))
    while (($(blocks_shown "$1") < $2)); do
        (($(now_ms) < deadline)) || { fail "$1: $2 blocks never shown"; return 1; }
        sleep 0.02
    done
}

# A file of N bytes: printable lines for a text file, random bytes otherwise.
make_file() {
    local path=$1 size=$2
    case $path in
    *.TXT | *.txt)
        local text="" line
        line="line of text for $(basename "$path")"$'\r\n'
        while ((${#text} < size)); do text+=$line; done
        printf '%s' "${text:0:size}" >"$path"
        ;;
    *) head -c "$size" /dev/urandom >"$path" ;;
    esac
}

# The copy holds the source's bytes, then 00h up to a whole number of 128-byte blocks; if not,
# `mismatch` says how it differs.
is_padded_copy() {
    local source=$1 copy=$2
    [[ -f $copy ]] || { mismatch="$copy was not stored"; return 1; }
    local size length
    size=$(stat -c %s "$source")
    length=$(stat -c %s "$copy")
    ((length == (size + 127) / 128 * 128)) ||
        { mismatch="$copy: $length bytes, expected $(((size + 127) / 128 * 128))"; return 1; }
    cmp -s -n "$size" "$source" "$copy" || { mismatch="$copy differs from $source"; return 1; }
    [[ $(tail -c +$((size + 1)) "$copy" | tr -d '\0' | wc -c) == 0 ]] ||
        { mismatch="$copy: the bytes after the file's end are not all 00h"; return 1; }
}

same_padded() { is_padded_copy "$@" || fail "$mismatch"; }

# The copy is the source's first whole blocks: what a cancelled transfer keeps.
prefix_blocks() {
    local source=$1 copy=$2
    [[ -f $copy ]] || { fail "$copy was not kept"; return 1; }
    local length
    length=$(stat -c %s "$copy")
    ((length % 128 == 0)) || { fail "$copy: $length bytes, not whole blocks"; return 1; }
    cmp -s -n "$length" "$source" "$copy" || { fail "$copy is not the start of $source"; return 1; }
}
