# Shared by the soak and the benchmarks: stations in 80x25 panes of a private tmux server, the
# line simulator between them, screens read back, and a process's CPU time and peak memory.
# The sourcing script sets `build` and calls bench_init; `socket` names its tmux server.

bench_init() {
    local dir
    dir=$(cd "$build" && pwd) || exit 1
    binary=$dir/tavren
    linesim=$dir/linesim
    benchfiles=$dir/benchfiles
    local tool
    for tool in "$binary" "$linesim" "$benchfiles"; do
        [[ -x $tool ]] || { echo "no program at $tool (make build first)" >&2; exit 1; }
    done
    command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
}

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

tm() { tmux -L "$socket" "$@"; }

# A pane keeps its last screen when its program ends, so that a killed station can be read.
start_tmux_server() {
    tm -f /dev/null start-server \; set -g exit-empty off \; set -g status off \; \
        set -g remain-on-exit on \; set -g default-terminal screen
}

settings_file() { printf ' %s \r\n %s \r\n %s \r\n %s \r\n\032' "$2" "$2" "$2" "$2" >"$1/BAUDRATE.DAT"; }

# start_line DIR LINESIM-OPTION...: a cable whose ends are $DIR/NAME-a and $DIR/NAME-b, with
# NAME unique to the run and the cable (a station's device lock is named after the last
# component of its device's path, so two cables must never share one).
# Sets line_pid, line_a, line_b, line_stats.
start_line() {
    local dir=$1
    shift
    mkdir -p "$dir"
    line_a=$dir/${socket}-$(basename "$dir")-a
    line_b=$dir/${socket}-$(basename "$dir")-b
    line_stats=$dir/stats
    rm -f "$dir/ready" "$line_stats"
    "$linesim" --a "pty:$line_a" --b "pty:$line_b" --ready-file "$dir/ready" \
        --stats "$line_stats" "$@" >"$dir/log" 2>&1 &
    line_pid=$!
    local _
    for _ in $(seq 200); do
        [[ -s $dir/ready ]] && return 0
        sleep 0.02
    done
    echo "the line simulator did not start: $(cat "$dir/log")" >&2
    return 1
}

stop_line() {
    [[ -n ${line_pid:-} ]] || return 0
    kill -TERM "$line_pid" 2>/dev/null
    wait "$line_pid" 2>/dev/null
    line_pid=
}

# stat_of KEY: one count of the stopped line's stats file.
stat_of() { sed -n "s/^$1=//p" "$line_stats" 2>/dev/null; }

# start_station NAME DIR LINE TAVREN-OPTION...: the program in pane NAME, working in DIR (its
# drive A:), at the main menu; everything it writes to its terminal goes to DIR/../NAME.out.
# The pane has STATION_ROWS rows (default 25; 26 shows the host status line).
start_station() {
    local name=$1 dir=$2 line=$3
    shift 3
    tm new-session -d -x 80 -y "${STATION_ROWS:-25}" -s "$name" -c "$dir" "exec '$binary' --com1 '$line' $*"
    tm pipe-pane -t "$name" -o "cat >>'$dir/../$name.out'"
    wait_for "$name" "Enter Selection _" 10
}

station_pid() { tm display -p -t "$1" '#{pane_pid}'; }

screen() { tm capture-pane -p -t "$1"; }

key() { tm send-keys -t "$1" "$2"; }
type_line() { tm send-keys -t "$1" -l "$2" && tm send-keys -t "$1" Enter; }

# wait_for NAME TEXT [SECONDS]: TEXT anywhere on the screen; false when it never came.
wait_for() {
    local name=$1 text=$2 deadline=$(($(now_ms) + ${3:-10} * 1000))
    while (($(now_ms) < deadline)); do
        screen "$name" | grep -qF -- "$text" && return 0
        sleep 0.03
    done
    return 1
}

# wait_gone NAME TEXT [SECONDS]: until TEXT has left the screen (a typed answer is drawn a
# moment after it was taken).
wait_gone() {
    local name=$1 text=$2 deadline=$(($(now_ms) + ${3:-10} * 1000))
    while (($(now_ms) < deadline)); do
        screen "$name" | grep -qF -- "$text" || return 0
        sleep 0.03
    done
    return 1
}

# The number after a counter's label on the screen, e.g. counter NAME "Blocks received"; found
# by its label, since a dead pane's screen may have moved up a row.
counter() { screen "$1" | awk -v label="$2" 'index($0, label) { n = $NF + 0 } END { print n + 0 }'; }

# Where a station stands, read from its screen: menu, prompt or transfer.
station_state() {
    local shot=$1
    if grep -qF "Enter Selection" <<<"$shot"; then
        echo menu
    elif grep -qE "Enter name|\(Y/N\)" <<<"$shot"; then
        echo prompt
    else
        echo transfer
    fi
}

# From the main menu into the IBM PC menu, and from there into a transfer.
pc_menu() {
    key "$1" 3
    wait_for "$1" "Return to main menu" 10
}

# transmit NAME ENTRY [batch]: a pattern is confirmed with Y once its listing stands.
transmit() {
    key "$1" 1
    wait_for "$1" "Enter name of file(s) to transmit" 10 || return 1
    type_line "$1" "$2"
    if [[ ${3:-} == batch ]]; then
        wait_for "$1" "Is this selection correct(Y/N)" 10 || return 1
        key "$1" Y
    fi
}

receive() {
    key "$1" 2
    wait_for "$1" "Enter name for receive file(s)" 10 || return 1
    type_line "$1" "$2"
}

# CPU time of a process in milliseconds (scheduler's account, to the microsecond), and its
# peak resident memory in kB.
cpu_ms() {
    awk '/^se.sum_exec_runtime/ { printf "%.3f\n", $3; found = 1 } END { if (!found) exit 1 }' \
        "/proc/$1/sched" 2>/dev/null ||
        awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f\n", ($14 + $15) * 1000 / hz }' \
            "/proc/$1/stat"
}
peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
