#!/usr/bin/env bash
# The real program in a real terminal emulator: the title line, the main menu's cells, the bell
# for a bad key, a machine menu, the completion screen at exit, and Ctrl-C, SIGTERM and SIGHUP,
# each leaving the terminal as it was found.
set -euo pipefail

build=${1:?usage: menus.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" menus

# One pane of exactly 80x25 per run; every bell the pane rings adds a line to its bell file.
# The program runs inside a shell that records the terminal settings around it.
start() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    : >"$work/$name/bells"
    tm new-session -d -x 80 -y 25 -s "$name" -c "$work/$name" \
        "stty -g >before; '$binary' --com1 pty $*; echo \$? >status; stty -g >after; exec sleep 600"
}

wait_end() {
    local name=$1 expected=$2
    for _ in $(seq 200); do
        [[ -s $work/$name/after ]] && break
        sleep 0.05
    done
    [[ -s $work/$name/after ]] || { fail "$name: the program did not end"; return 1; }
    local status
    status=$(cat "$work/$name/status")
    [[ $status == "$expected" ]] || fail "$name: exit status $status, expected $expected"
    cmp -s "$work/$name/before" "$work/$name/after" || fail "$name: terminal settings changed"
    local modes
    modes=$(tm display -p -t "$name" '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}')
    [[ $modes == "0 1 0" ]] || fail "$name: alternate screen, cursor, keypad left as '$modes'"
}

title="$(pad 16 "        TAVREN FILE TRANSFER SYSTEM         ")          VB1.1"

# The main menu, bad keys, the APPLE ][/][e menu and the exit, with instant pauses.
start menus --pause-step-us 0
wait_for menus "Enter Selection _"
wait_bells menus 1
expect_row menus 1 "$title"
[[ $(row menus 1 | cut -c70-74) == VB1.1 ]] || fail "version not in columns 70 to 74"
expected_menu=(
    "$title" "" "" "" ""
    "$(pad 20 " 1 ) KAL TAMBREL Communications")" ""
    "$(pad 20 " 2 ) KAL VOLANT 1 Communications")" ""
    "$(pad 20 " 3 ) IBM Personal Computer Communications")" ""
    "$(pad 20 " 4 ) APPLE ][/][e Communications")" ""
    "$(pad 20 " 5 ) Change Line Speed Settings")" ""
    "$(pad 20 " 6 ) Exit to system")" ""
    "$(pad 30 "Enter Selection _")"
    "" "" "" "" "" "" ""
)
mapfile -t shown < <(screen menus)
for r in $(seq 25); do
    [[ ${shown[r - 1]:-} == "${expected_menu[r - 1]}" ]] ||
        fail "main menu row $r: '${shown[r - 1]:-}', expected '${expected_menu[r - 1]}'"
done
cursor=$(tm display -p -t menus '#{cursor_y},#{cursor_x}')
[[ $cursor == "17,46" ]] || fail "cursor at $cursor, expected row 18 column 47"

before=$(screen menus)
tm send-keys -t menus 7
wait_bells menus 2
tm send-keys -t menus x
wait_bells menus 3
tm send-keys -t menus F1
wait_bells menus 4
tm send-keys -t menus Escape
wait_bells menus 5
[[ $(screen menus) == "$before" ]] || fail "a bad key changed the main menu"

tm send-keys -t menus 4
wait_for menus "APPLE ][/][e Communications"
wait_bells menus 6
expect_row menus 4 "APPLE ][/][e Communications"
expect_row menus 8 "$(pad 20 " 1 ) Receive file from APPLE ][/][e")"
expect_row menus 10 "$(pad 20 " 2 ) Return to main menu")"
expect_row menus 12 ""
expect_row menus 14 "$(pad 30 "Enter Selection _")"
tm send-keys -t menus 3
wait_bells menus 7
tm send-keys -t menus 2
wait_for menus "Exit to system"
wait_bells menus 8
tm send-keys -t menus 6
wait_end menus 0

# The completion screen stands for the exit pause at the real pause length.
start completion
wait_for completion "Enter Selection _"
tm send-keys -t completion 6
if wait_for completion "COMPLETED"; then
    mapfile -t shown < <(screen completion)
    for r in $(seq 25); do
        expected=""
        [[ $r == 12 ]] && expected=$(pad 20 "    TAVREN FILE TRANSFER SYSTEM COMPLETED")
        [[ ${shown[r - 1]:-} == "$expected" ]] ||
            fail "completion row $r: '${shown[r - 1]:-}', expected '$expected'"
    done
fi
wait_end completion 0

# Ctrl-C at a menu ends the program at once, the terminal given back.
start interrupt --pause-step-us 0
wait_for interrupt "Enter Selection _"
tm send-keys -t interrupt C-c
wait_end interrupt 130

# SIGTERM at a menu, SIGHUP in the middle of the start-up pause: the same clean end.
start terminate --pause-step-us 0
wait_for terminate "Enter Selection _"
kill -TERM "$(program_pid terminate)"
wait_end terminate 143

start hangup
wait_for hangup "DEFAULTS SET AS FOLLOWS"
kill -HUP "$(program_pid hangup)"
wait_end hangup 129

finish menus
