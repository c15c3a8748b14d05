#!/usr/bin/env bash
# The program in a terminal of 80 x 24, the size of a new terminal window. A terminal that grows
# when asked (here tmux, told to by a watcher of the window operation the program writes) is
# grown to 25 rows and given its size back at the end. One that does not shows the refusal,
# which drops keys but Enter, and Enter takes the 24-row form: walked through the menus, the
# directory display (a listing that scrolls), the typed-line input, the selection question, the
# line-speed menu and a receive, beside the same keys in 80 x 25, every screen is the 25-row
# screen without its lowest blank row (row 25 but for the listing), the cursor on the same
# cell.
set -euo pipefail

build=${1:?usage: short_terminal.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" short_terminal

# start NAME ROWS [DELAY]: the program in a pane of 80 x ROWS, its drive A: holding enough files
# for a listing that scrolls, after DELAY seconds.
start() {
    local name=$1 rows=$2 delay=${3:-0}
    mkdir -p "$work/$name"
    settings_file "$work/$name"
    local i
    for i in $(seq 120); do echo x >"$work/$name/F$i.TXT"; done
    tm new-session -d -x 80 -y "$rows" -s "$name" -c "$work/$name" \
        "sleep $delay; '$binary' --com1 pty --pause-step-us 0; echo \$? >status; exec sleep 600"
}

# ---- A terminal that grows: asked at start, it grows to 25 rows, and no refusal is drawn.
start grow 24 0.5
tm pipe-pane -t grow -o "cat >>'$work/grow.out'"
ask=$'\e[8;25;80t'
for _ in $(seq 100); do
    grep -qF "$ask" "$work/grow.out" 2>/dev/null && break
    sleep 0.02
done
grep -qF "$ask" "$work/grow.out" 2>/dev/null || fail "the program did not ask the terminal to grow"
tm resize-window -t grow -x 80 -y 25
wait_for grow "Enter Selection _"
[[ $(row grow 18) == *"Enter Selection _"* ]] || fail "grown: the main menu is not on its rows"
grep -qF "needs a terminal" "$work/grow.out" && fail "grown: the refusal was drawn"
key grow 6
for _ in $(seq 100); do [[ -s $work/grow/status ]] && break; sleep 0.05; done
[[ $(cat "$work/grow/status" 2>/dev/null) == 0 ]] || fail "grown: the program did not end cleanly"
grep -qF $'\e[8;24;80t' "$work/grow.out" || fail "grown: the terminal's size was not given back"

# ---- A terminal that does not grow: the refusal, keys dropped, Enter for the 24-row form.
start tall 25
start short 24
wait_for short "Ctrl-C leaves the program."
[[ $(row short 2) == "This one has 80 x 24: please enlarge it." ]] || fail "short row 2: '$(row short 2)'"
screen short | grep -qF "Enter shows the screens in 24 rows instead" ||
    fail "the refusal does not offer the 24-row form: $(screen short)"
screen short | grep -qF "GNOME Terminal" || fail "the refusal does not say which terminals grow"
key short 1
sleep 0.3
screen short | grep -qF "Ctrl-C leaves the program." || fail "a key other than Enter took the refusal away"
key short Enter
wait_for tall "Enter Selection _"
wait_for short "Enter Selection _"

# The rows of a pane, as many as it has, each padded to 80 columns, then its cursor's row.
shot() {
    local line
    while IFS= read -r line; do printf '%-80s\n' "$line"; done < <(screen "$1")
    tm display -p -t "$1" '#{cursor_y} #{cursor_x}'
}

# same STEP: the 24-row pane shows the 25-row pane's screen without its lowest row that holds
# neither text nor the cursor (without its top row when there is none), the cursor on the same
# cell. Asked again for a moment, until both have drawn what their last key brought.
same() {
    local step=$1 _ tall_rows short_rows
    for _ in $(seq 40); do
        mapfile -t tall_rows < <(shot tall)
        mapfile -t short_rows < <(shot short)
        local -a cursor
        read -r -a cursor <<<"${tall_rows[25]}"
        local left=1 r
        for ((r = 25; r >= 1; r--)); do
            if [[ -z ${tall_rows[r - 1]// /} && ${cursor[0]} != $((r - 1)) ]]; then
                left=$r
                break
            fi
        done
        local -a expected=("${tall_rows[@]:0:25}")
        unset "expected[$((left - 1))]"
        expected=("${expected[@]}" "$((cursor[0] - (left <= cursor[0] ? 1 : 0))) ${cursor[1]}")
        if [[ ${#short_rows[@]} == 25 && "${short_rows[*]}" == "${expected[*]}" ]]; then
            compared=$((compared + 1))
            return 0
        fi
        sleep 0.05
    done
    fail "$step: the 24-row form is not the 25-row screen without row $left"
    diff <(printf '%s\n' "${expected[@]}") <(printf '%s\n' "${short_rows[@]}") >&2 || true
}

# both KEYS... -- TEXT: the keys to both panes, then TEXT awaited on both (TEXT may be empty).
both() {
    local -a keys=()
    while [[ $1 != -- ]]; do keys+=("$1"); shift; done
    local text=$2 name
    for name in tall short; do
        local k
        for k in "${keys[@]}"; do
            if [[ $k == '='* ]]; then type_line "$name" "${k#=}"; else key "$name" "$k"; fi
        done
    done
    if [[ -n $text ]]; then
        wait_for tall "$text"
        wait_for short "$text"
    fi
    same "${keys[*]}"
}

compared=0
same "main menu"
both 1 -- "Return to main menu"
both 1 -- "Enter name of file(s) to transmit"
both "=?" -- "Enter Drive Letter(A - B)"
both A -- "Press any key to continue ..."
[[ $(row tall 25) == "Press any key to continue ..."* ]] || fail "the listing did not scroll to row 25"
both x -- "Enter Drive Letter(A - B)"
both Enter -- "Enter name of file(s) to transmit"
both "=ONE,TWO" -- "?Redo from start"
both "=" -- "Return to main menu"
both 1 "=*.TXT" -- "Is this selection correct(Y/N)"
both N -- "Enter name of file(s) to transmit"
both "=" -- "Return to main menu"
both 3 -- "Enter Selection _"
both 5 -- "Do you wish to alter the line speed for"
both 3 -- "Enter new selection (1 - 10) or <CR> to return to menu _"
both 2 5 -- "Enter new selection (1 - 10) or <CR> to return to menu _"
both Enter -- "Exit to system"
both 3 2 -- "Receive file from IBM PC"
both "=IN.TXT" -- "Ready to receive"
both Escape -- "Return to main menu"
both 3 -- "Exit to system"
((compared >= 20)) || fail "only $compared screens compared"

finish short_terminal
