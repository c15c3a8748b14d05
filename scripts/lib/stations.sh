# shellcheck shell=bash
# The one shell library of the end-to-end tests, the soak and the benchmarks: a private tmux
# server whose 80x25 panes run the stations, screens read back with capture-pane, keys sent,
# waits that always end, bells counted on request; the line simulator between the stations,
# each cable a linesim with pseudo-terminal ends; the steps through the menus. The sourcing
# script sets `socket` (unique to the run) and calls stations_init BUILD.

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# shellcheck disable=SC2154 # set by the sourcing script
tm() { tmux -L "$socket" "$@"; }

# The pids given that are still this shell's own children. A background job that ended long
# ago may have given its pid to another process, one of another test among them: a clean-up
# signals only what it started.
own_children() {
    local pid
    for pid; do
        [[ $(ps -o ppid= -p "$pid" 2>/dev/null) -eq $$ ]] && echo "$pid"
    done
    return 0
}

# A check that did not hold: counted and told in a script that checks (checks.sh sets
# `failures`); elsewhere the false status of a wait is the whole answer.
fail() {
    [[ -v failures ]] || return 0
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
fail_showing() {
    fail "$2"
    [[ ! -v failures ]] || screen "$1" >&2
}

# A pane keeps its last screen when its program ends, so that an ended or killed station can
# still be read; with `bells_dir` set, every bell a pane rings adds a line to
# $bells_dir/SESSION/bells.
start_tmux_server() {
    tm -f /dev/null start-server \; set -g exit-empty off \; set -g status off \; \
        set -g remain-on-exit on \; set -g default-terminal screen
    if [[ -n ${bells_dir:-} ]]; then
        tm set -g bell-action any \; set -g monitor-bell on
        tm set-hook -g alert-bell "run-shell 'echo bell >> $bells_dir/\#{session_name}/bells'"
    fi
    socket_path=$(tm display-message -p '#{socket_path}')
}

# The server ends, and its socket file, which kill-server leaves behind, goes too.
stop_tmux_server() {
    tm kill-server 2>/dev/null || true
    [[ -z ${socket_path:-} ]] || rm -f "$socket_path"
}

# With E2E_TRACE=DIR, every screen captured is kept in DIR/SESSION.log when it changed.
screen() {
    if [[ -z ${E2E_TRACE:-} ]]; then
        tm capture-pane -p -t "$1"
        return
    fi
    local shot
    shot=$(tm capture-pane -p -t "$1")
    if [[ $shot != "$(cat "$E2E_TRACE/$1.last" 2>/dev/null)" ]]; then
        printf '%s\n' "$shot" >"$E2E_TRACE/$1.last"
        printf -- '---- %s\n%s\n' "$(now_ms)" "$shot" >>"$E2E_TRACE/$1.log"
    fi
    printf '%s\n' "$shot"
}
row() { screen "$1" | sed -n "${2}p"; }
# bells NAME: the bells a station rang. A station's are counted in what it wrote to its terminal
# (titles aside): tmux makes one alert of bells that come close together, as the two of an abort
# and the menu after it do on a loaded machine. Other panes' through tmux's alerts.
bells() {
    local out=${station_dirs[$1]:+${station_dirs[$1]}/../$1.out}
    if [[ -n $out && -e $out ]]; then
        perl -0777 -ne 's/\e\][^\a]*\a//g; print tr/\a//' "$out"
        echo
    else
        wc -l <"$bells_dir/$1/bells"
    fi
}

key() { tm send-keys -t "$1" "$2"; }
type_line() { tm send-keys -t "$1" -l "$2" && tm send-keys -t "$1" Enter; }

# wait_for NAME TEXT [SECONDS]: TEXT anywhere on the screen; false when it never came.
wait_for() {
    local name=$1 text=$2 deadline=$(($(now_ms) + ${3:-10} * 1000))
    while (($(now_ms) < deadline)); do
        screen "$name" | grep -qF -- "$text" && return 0
        sleep 0.03
    done
    fail_showing "$name" "$name: '$text' never appeared"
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
    fail_showing "$name" "$name: '$text' never left the screen"
    return 1
}

# wait_seen SECONDS WANT...: every WANT must be seen at least once, all of them watched
# together, so that texts standing only for a pause on two screens at once are caught on both.
# SESSION:ROW:TEXT: row ROW begins with TEXT (ROW 0: TEXT anywhere on the screen);
# SESSION:ROW=:TEXT: row ROW is exactly TEXT (trailing blanks aside).
# The screen of each session on which its last pending WANT was seen stays in seen_screen.
declare -A seen_screen
# shellcheck disable=SC2034 # seen_screen is read by checks.sh
wait_seen() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    local -a pending=("$@")
    local -A shown
    while ((${#pending[@]} > 0)); do
        shown=()
        local -a still=()
        local want name r text actual
        for want in "${pending[@]}"; do
            name=${want%%:*}
            r=${want#*:}
            r=${r%%:*}
            text=${want#*:*:}
            [[ -v shown[$name] ]] || shown[$name]=$(screen "$name")
            if [[ $r == *= ]]; then
                text=${text%"${text##*[! ]}"}
                actual=$(sed -n "${r%=}p" <<<"${shown[$name]}")
                [[ $actual == "$text" ]] && seen_screen[$name]=${shown[$name]} && continue
            elif ((r == 0)); then
                grep -qF -- "$text" <<<"${shown[$name]}" && seen_screen[$name]=${shown[$name]} &&
                    continue
            else
                actual=$(sed -n "${r}p" <<<"${shown[$name]}")
                [[ $actual == "$text"* ]] && seen_screen[$name]=${shown[$name]} && continue
            fi
            still+=("$want")
        done
        pending=("${still[@]}")
        ((${#pending[@]} == 0)) && return 0
        if (($(now_ms) >= deadline)); then
            for want in "${pending[@]}"; do
                fail_showing "${want%%:*}" "never seen: '$want'"
            done
            return 1
        fi
        sleep 0.05
    done
}

# The programs of the build, and the tools the scripts need.
stations_init() {
    local dir
    dir=$(cd "$1" && pwd) || exit 1
    binary=$dir/tavren
    linesim=$dir/linesim
    benchfiles=$dir/benchfiles
    local tool
    for tool in "$binary" "$linesim" "$benchfiles"; do
        [[ -x $tool ]] || { echo "no program at $tool (make build first)" >&2; exit 1; }
    done
    command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
    line_pid=
    line_count=0
}

# settings_file DIR [INDEX]: a BAUDRATE.DAT with all four machines at line-speed INDEX (10).
settings_file() {
    local i=${2:-10}
    printf ' %s \r\n %s \r\n %s \r\n %s \r\n\032' "$i" "$i" "$i" "$i" >"$1/BAUDRATE.DAT"
}

# start_line [DIR] LINESIM-OPTION...: a cable whose ends are $line_a and $line_b, its ready
# file, log and stats in DIR; without DIR a fresh cable in place of the one before, in a new
# directory under $work. The link names carry the run's socket name, the shell's process id and
# the directory's name, so that two cables, in one run or in several, never share one. Sets
# line_pid, line_a, line_b, line_stats, line_log.
start_line() {
    local dir
    if [[ ${1:-} == -* || $# -eq 0 ]]; then
        stop_line
        dir=$(new_line_dir)
    else
        dir=$1
        shift
    fi
    local stem
    stem=$dir/$socket-$BASHPID-$(basename "$dir")
    launch_line "$dir" "pty:$stem-a" "pty:$stem-b" "$@" || return 1
    line_a=$stem-a
    line_b=$stem-b
}

# start_line_between END-A END-B LINESIM-OPTION...: a fresh cable, in place of the one before,
# between two ends named as linesim names them; $line_a and $line_b are the addresses it
# announces.
start_line_between() {
    local end_a=$1 end_b=$2
    shift 2
    stop_line
    launch_line "$(new_line_dir)" "$end_a" "$end_b" "$@"
}

new_line_dir() {
    # shellcheck disable=SC2154 # the run's temporary directory, set by the sourcing script
    echo "$work/line.$BASHPID-$((++line_count))"
}

# launch_line DIR END-A END-B LINESIM-OPTION...: linesim started, and waited for until both its
# ends are up.
launch_line() {
    local dir=$1 end_a=$2 end_b=$3
    shift 3
    mkdir -p "$dir"
    line_stats=$dir/stats
    line_log=$dir/log
    rm -f "$dir/ready" "$line_stats"
    "$linesim" --a "$end_a" --b "$end_b" --ready-file "$dir/ready" --stats "$line_stats" "$@" \
        >"$line_log" 2>&1 &
    line_pid=$!
    local _
    for _ in $(seq 200); do
        if [[ -s $dir/ready ]]; then
            # shellcheck disable=SC2034 # the cable's ends, for the sourcing script
            line_a=$(sed -n 's/^a=//p' "$dir/ready")
            # shellcheck disable=SC2034
            line_b=$(sed -n 's/^b=//p' "$dir/ready")
            return 0
        fi
        sleep 0.02
    done
    echo "the line simulator did not start: $(cat "$line_log")" >&2
    fail "the line simulator did not start"
    return 1
}

stop_line() {
    [[ -n ${line_pid:-} ]] || return 0
    kill -TERM "$line_pid" 2>/dev/null || true
    wait "$line_pid" 2>/dev/null || true
    line_pid=
}

# Pulls one end of the cable: nothing passes any more, garbage included.
pull_line() { kill -"$([[ $1 == a ]] && echo USR1 || echo USR2)" "$line_pid"; }

# stat_of KEY: one count of the stopped line's stats file.
stat_of() { sed -n "s/^$1=//p" "$line_stats" 2>/dev/null; }

declare -A station_dirs
# start_station NAME DIR LINE TAVREN-OPTION...: the program in an 80x25 pane (80 x STATION_ROWS
# when set, e.g. 26 for the host status line), working in DIR (its drive A:, with a
# BAUDRATE.DAT unless one is there), at the main menu. Everything it writes to its terminal goes
# to DIR/../NAME.out, its exit status to DIR/../NAME.status; the pane stays when it ends.
start_station() {
    local name=$1 dir=$2 line=$3
    shift 3
    mkdir -p "$dir"
    [[ -e $dir/BAUDRATE.DAT ]] || settings_file "$dir"
    if [[ -n ${bells_dir:-} ]]; then
        mkdir -p "$bells_dir/$name"
        : >"$bells_dir/$name/bells"
    fi
    station_dirs[$name]=$dir
    rm -f "$dir/../$name.status"
    tm new-session -d -x 80 -y "${STATION_ROWS:-25}" -s "$name" -c "$dir" \
        "'$binary' --com1 '$line' $*; echo \$? >'$dir/../$name.status'"
    tm pipe-pane -t "$name" -o "cat >>'$dir/../$name.out'"
    wait_for "$name" "Enter Selection _" 15
}

# program_pid NAME: the process id of the program under the shell of a station's pane, once it
# runs.
program_pid() {
    local shell _
    shell=$(tm display -p -t "$1" '#{pane_pid}')
    for _ in $(seq 100); do
        pgrep -P "$shell" -x tavren && return 0
        sleep 0.05
    done
    return 1
}

# The exit status of a station whose program has ended; nothing while it runs. (The shell
# records it: tmux may see the pane's end before the program's status.)
station_status() { cat "${station_dirs[$1]}/../$1.status" 2>/dev/null || true; }

# wait_exit NAME [STATUS]: the program ends with STATUS (0), within 30 s: the exit pause is a
# count of short sleeps, which a loaded machine stretches.
wait_exit() {
    local status _
    for _ in $(seq 600); do
        status=$(station_status "$1")
        [[ -n $status ]] && break
        sleep 0.05
    done
    [[ $status == "${2:-0}" ]] && return 0
    fail_showing "$1" "$1: exit status '$status', expected ${2:-0}"
    return 1
}

machine_names=("" "KAL TAMBREL" "KAL VOLANT 1" "IBM PC" "APPLE ][/][e")

# machine_menu NAME N: from the main menu into the menu of machine N.
machine_menu() {
    key "$1" "$2"
    wait_seen 10 "$1:4:${machine_names[$2]} Communications" "$1:0:Enter Selection _"
}

# transmit NAME ENTRY [batch]: from a machine menu; a pattern is confirmed with Y once its
# listing stands.
transmit() {
    key "$1" 1
    wait_for "$1" "Enter name of file(s) to transmit" 10 || return 1
    type_line "$1" "$2"
    if [[ ${3:-} == batch ]]; then
        wait_for "$1" "Is this selection correct(Y/N)" 10 || return 1
        key "$1" Y
    fi
}

# receive NAME ENTRY: from a machine menu.
receive() {
    key "$1" 2
    wait_for "$1" "Enter name for receive file(s)" 10 || return 1
    type_line "$1" "$2"
}

# The station's title: its host status line.
title() { tm display -p -t "$1" '#{pane_title}'; }

# The number after a counter's label on the screen, e.g. counter NAME "Blocks received"; found
# by its label, since a dead pane's screen may have moved up a row.
counter() { screen "$1" | awk -v label="$2" 'index($0, label) { n = $NF + 0 } END { print n + 0 }'; }

# CPU time of a process in milliseconds (scheduler's account, to the microsecond), and its
# peak resident memory in kB.
cpu_ms() {
    awk '/^se.sum_exec_runtime/ { printf "%.3f\n", $3; found = 1 } END { if (!found) exit 1 }' \
        "/proc/$1/sched" 2>/dev/null ||
        awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f\n", ($14 + $15) * 1000 / hz }' \
            "/proc/$1/stat"
}
peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
# The times a process went off the CPU so far (voluntary and not): each wake-up is one.
switches() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' "/proc/$1/status"; }

# The payload rate between the first growth of the file past 10 % of its size and its last
# growth before 90 %: the steady state, free of the start and the end. Bytes a second.
steady_rate() {
    awk -v total="$2" '
        $2 >= total * 0.1 && $2 <= total * 0.9 {
            if (!seen) { t1 = $1; s1 = $2; seen = 1 }
            t2 = $1; s2 = $2
        }
        END { if (t2 > t1) printf "%.3f\n", (s2 - s1) / ((t2 - t1) / 1e9); else print 0 }' "$1"
}
