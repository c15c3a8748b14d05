# shellcheck shell=bash
# Two stations joined by the line simulator, each in its own tmux pane and working directory.
# The sourcing script sets `build` and `script_name` and then calls stations_init.

source "$(dirname "${BASH_SOURCE[0]}")/tmux.sh"

stations_init() {
    binary=$(cd "$build" && pwd)/tavren
    linesim=$(cd "$build" && pwd)/linesim
    [[ -x $binary ]] || { echo "no program at $binary" >&2; exit 1; }
    [[ -x $linesim ]] || { echo "no line simulator at $linesim" >&2; exit 1; }
    command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
    work=$(mktemp -d)
    socket=tavren-$script_name-$$-$RANDOM
    line_pid=
    line_count=0
    trap stations_cleanup EXIT
    start_tmux_server
}

stations_cleanup() {
    stop_tmux_server
    stop_line
    rm -rf "$work"
}

# start_line LINESIM-OPTION...: a fresh cable; its ends are $line_a and $line_b. The link names
# carry the run's socket name and the shell's process id, so that cables side by side, in one
# run or in several, never share a device name.
start_line() {
    local id=$BASHPID-$((line_count + 1))
    local dir=$work/line.$id
    start_line_between "pty:$dir/$socket-$id-a" "pty:$dir/$socket-$id-b" "$@"
    line_a=$dir/$socket-$id-a
    line_b=$dir/$socket-$id-b
}

# start_line_between END-A END-B LINESIM-OPTION...: a fresh cable between the two ends named as
# linesim names them; $line_a and $line_b are the addresses it announces.
start_line_between() {
    local end_a=$1 end_b=$2
    shift 2
    stop_line
    local id=$BASHPID-$((++line_count))
    local dir=$work/line.$id
    mkdir -p "$dir"
    line_stats=$dir/stats
    "$linesim" --a "$end_a" --b "$end_b" --ready-file "$dir/ready" --stats "$line_stats" \
        "$@" >"$dir/log" 2>&1 &
    line_pid=$!
    line_log=$dir/log
    for _ in $(seq 200); do
        if [[ -s $dir/ready ]]; then
            line_a=$(sed -n 's/^a=//p' "$dir/ready")
            line_b=$(sed -n 's/^b=//p' "$dir/ready")
            return 0
        fi
        sleep 0.05
    done
    fail "the line simulator did not start: $(cat "$dir/log")"
    finish "$script_name"
}

stop_line() {
    [[ -n ${line_pid:-} ]] || return 0
    kill -TERM "$line_pid" 2>/dev/null || true
    wait "$line_pid" 2>/dev/null || true
    line_pid=
}

# Pulls one end of the cable: nothing passes any more, garbage included.
pull_line() { kill -"$([[ $1 == a ]] && echo USR1 || echo USR2)" "$line_pid"; }

settings_file() { printf ' 10 \r\n 10 \r\n 10 \r\n 10 \r\n\032' >"$1/BAUDRATE.DAT"; }

# start_station NAME LINE TAVREN-OPTION...: the program in an 80x25 pane (80 x STATION_ROWS
# when set, e.g. 26 for the host status line); its drive A: is its
# working directory $work/NAME/a, which holds BAUDRATE.DAT (the pane's bells and the program's
# exit status stay outside it, in $work/NAME). It waits at the main menu.
start_station() {
    local name=$1 line=$2
    shift 2
    mkdir -p "$work/$name/a"
    rm -f "$work/$name/status"
    : >"$work/$name/bells"
    [[ -e $work/$name/a/BAUDRATE.DAT ]] || settings_file "$work/$name/a"
    tm new-session -d -x 80 -y "${STATION_ROWS:-25}" -s "$name" -c "$work/$name/a" \
        "'$binary' --com1 '$line' $*; echo \$? >'$work/$name/status'; exec sleep 600"
    wait_for "$name" "Enter Selection _" 15
}

key() { tm send-keys -t "$1" "$2"; }
type_line() { tm send-keys -t "$1" -l "$2" && tm send-keys -t "$1" Enter; }

machine_names=("" "KAL TAMBREL" "KAL VOLANT 1" "IBM PC" "APPLE ][/][e")

# machine_menu NAME N: from the main menu into the menu of machine N.
machine_menu() {
    key "$1" "$2"
    wait_seen 10 "$1:4:${machine_names[$2]} Communications" "$1:0:Enter Selection _"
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

# wait_exit NAME: the program ends with status 0.
wait_exit() {
    for _ in $(seq 200); do
        [[ -s $work/$1/status ]] && break
        sleep 0.05
    done
    [[ $(cat "$work/$1/status" 2>/dev/null) == 0 ]] ||
        fail "$1: exit status '$(cat "$work/$1/status" 2>/dev/null)', expected 0"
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

# The station's title: its host status line.
title() { tm display -p -t "$1" '#{pane_title}'; }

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

# A transfer screen's counter row as shown: LABEL at column 20, the number at column 42.
counter_row() { printf '%-41s %d' "$(pad 20 "$1")" "$2"; }
