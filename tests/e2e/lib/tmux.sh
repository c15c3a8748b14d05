# shellcheck shell=bash
# Shared by the end-to-end scripts: a private tmux server, 80x25 panes, screens read back with
# capture-pane, bells counted through an alert-bell hook, and waits that always end.
# The sourcing script sets `socket` (unique to the run) and `work` (its temporary directory).

failures=0

tm() { tmux -L "$socket" "$@"; }

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every pane rings into the bells file of the directory named after its session.
start_tmux_server() {
    tm -f /dev/null start-server \; set -g exit-empty off \; set -g status off \; \
        set -g bell-action any \; set -g monitor-bell on \; set -g default-terminal screen
    tm set-hook -g alert-bell "run-shell 'echo bell >> $work/\#{session_name}/bells'"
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
bells() { wc -l <"$work/$1/bells"; }

# LEN characters of row R from column C, the row padded with blanks to 80 columns.
cells() {
    local line
    line=$(printf '%-80s' "$(row "$1" "$2")")
    printf '%s' "${line:$(($3 - 1)):$4}"
}

pad() { printf "%*s%s" $(($1 - 1)) "" "$2"; }

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# wait_for SESSION TEXT [SECONDS]: TEXT anywhere on the screen.
wait_for() {
    local name=$1 text=$2 deadline=$(($(now_ms) + ${3:-10} * 1000))
    while (($(now_ms) < deadline)); do
        screen "$name" | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "$name: '$text' never appeared"
    screen "$name" >&2
    return 1
}

# wait_seen SECONDS WANT...: every WANT must be seen at least once, all of them watched
# together, so that texts standing only for a pause on two screens at once are caught on both.
# SESSION:ROW:TEXT: row ROW begins with TEXT (ROW 0: TEXT anywhere on the screen);
# SESSION:ROW=:TEXT: row ROW is exactly TEXT (trailing blanks aside).
# The screen of each session on which its last pending WANT was seen stays in seen_screen.
declare -A seen_screen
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
                fail "never seen: '$want'"
                screen "${want%%:*}" >&2
            done
            return 1
        fi
        sleep 0.05
    done
}

# The number at row R, column 42 of the screen wait_seen last saw for SESSION.
seen_counter() {
    local line
    line=$(printf '%-80s' "$(sed -n "${2}p" <<<"${seen_screen[$1]}")")
    printf '%s' "${line:41:8}" | tr -d ' '
}

expect_row() {
    local name=$1 r=$2 expected=$3
    local actual
    actual=$(row "$name" "$r")
    [[ $actual == "$expected" ]] || fail "$name row $r: '$actual', expected '$expected'"
}

wait_bells() {
    local name=$1 count=$2
    for _ in $(seq 100); do
        [[ $(bells "$name") -ge $count ]] && break
        sleep 0.05
    done
    sleep 0.2 # and no more than that
    [[ $(bells "$name") -eq $count ]] || fail "$name: $(bells "$name") bells, expected $count"
}

# program_pid SESSION: the process id of the program in the pane of SESSION, once it runs.
program_pid() {
    local shell
    shell=$(tm display -p -t "$1" '#{pane_pid}')
    for _ in $(seq 100); do
        pgrep -P "$shell" -x tavren && return 0
        sleep 0.05
    done
    return 1
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1: all checks passed"
}
