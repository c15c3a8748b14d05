#!/usr/bin/env bash
# The real program in a real terminal under several TERM settings: every escape sequence typed
# at the main menu, known to the terminal description or not, is one key that the menu rejects
# with one bell (its digits never choose anything), and a key after it still works; a row of bad
# keys rings every bell; keys pressed while the terminal is too small are dropped; and on a
# terminal without an alternate screen the exit leaves a cleared screen.
set -euo pipefail

build=${1:?usage: keys.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" keys

# start NAME TERM: the program at its main menu, with instant pauses.
start() {
    local name=$1
    mkdir -p "$work/$name"
    : >"$work/$name/bells"
    tm new-session -d -x 80 -y 25 -s "$name" -c "$work/$name" \
        "TERM=$2 '$binary' --com1 pty --pause-step-us 0; echo \$? >status; exec sleep 600"
    wait_for "$name" "Enter Selection _" 10
}

at_main_menu() {
    local name=$1
    [[ $(row "$name" 18) == *"Enter Selection _"* && $(row "$name" 6) == *"1 ) KAL TAMBREL"* ]]
}

# The sequences, as the bytes a terminal sends: name, then hex bytes.
sequences=(
    "Ctrl-Left:1b 5b 31 3b 35 44"
    "Ctrl-Right:1b 5b 31 3b 35 43"
    "Shift-F3:1b 5b 31 3b 32 52"
    "Shift-Up:1b 5b 31 3b 32 41"
    "Alt-Up:1b 5b 31 3b 33 41"
    "Alt-Up as ESC ESC:1b 1b 5b 41"
    "Ctrl-F5:1b 5b 31 35 3b 35 7e"
    "Up:1b 5b 41"
    "Up in application mode:1b 4f 41"
    "F1:1b 4f 50"
    "Delete:1b 5b 33 7e"
    "Alt-1:1b 31"
    "Alt-3:1b 33"
    "a private sequence:1b 5b 3f 32 3b 31 63"
)


for term in screen screen-256color tmux-256color xterm; do
    name=${term//[^a-z0-9]/-}
    start "$name" "$term"
    wait_bells "$name" 1
    rung=1
    for entry in "${sequences[@]}"; do
        label=${entry%%:*}
        # shellcheck disable=SC2086
        tm send-keys -t "$name" -H ${entry#*:}
        rung=$((rung + 1))
        wait_bells "$name" "$rung"
        at_main_menu "$name" || { fail "$term: $label left the main menu"; screen "$name" >&2; }
    done
    # Five bad keys at once: five bells, which the terminal gets in one burst (and tmux counts
    # as one alert), so they are counted in what the program wrote, titles aside.
    tm pipe-pane -t "$name" -o "cat >>'$work/$name/output'"
    sleep 0.2
    tm send-keys -t "$name" -l "xxxxx"
    sleep 0.5
    tm pipe-pane -t "$name"
    rung_now=$(perl -0777 -ne 's/\e\][^\a]*\a//g; print tr/\a//' "$work/$name/output")
    [[ $rung_now == 5 ]] || fail "$term: five bad keys rang $rung_now bells"
    tm send-keys -t "$name" 4
    wait_for "$name" "APPLE ][/][e Communications" || fail "$term: a key after the sequences did nothing"
    tm kill-session -t "$name"
done

# While the terminal is too small for the screen, keys are dropped.
start small xterm
wait_bells small 1
tm resize-window -t small -x 60 -y 20
wait_for small "tavren needs a terminal of 80 columns and 25 rows."
[[ $(row small 2) == "This one has 60 x 20: please enlarge it." ]] || fail "small row 2: '$(row small 2)'"
[[ $(row small 3) == "Ctrl-C leaves the program." ]] || fail "the notice does not say how to leave"
tm send-keys -t small 1 x
sleep 0.3
tm resize-window -t small -x 80 -y 25
wait_for small "Enter Selection _"
sleep 0.3
at_main_menu small || { fail "a key typed under the too-small notice took effect"; screen small >&2; }
[[ $(bells small) == 1 ]] || fail "a key typed under the too-small notice rang: $(bells small) bells"
# And Ctrl-C leaves from under it, as it says.
tm resize-window -t small -x 60 -y 20
wait_for small "Ctrl-C leaves the program."
tm send-keys -t small C-c
for _ in $(seq 100); do
    [[ -s $work/small/status ]] && break
    sleep 0.05
done
[[ $(cat "$work/small/status" 2>/dev/null) == 130 ]] ||
    fail "Ctrl-C under the too-small notice: status '$(cat "$work/small/status" 2>/dev/null)'"

# No alternate screen: what stands after the exit is the cleared screen.
start plain vt100
tm send-keys -t plain 6
for _ in $(seq 100); do
    [[ -s $work/plain/status ]] && break
    sleep 0.05
done
[[ $(cat "$work/plain/status" 2>/dev/null) == 0 ]] || fail "vt100: the program did not end cleanly"
if screen plain | grep -q "COMPLETED\|Enter Selection"; then
    fail "vt100: the exit left text on the terminal"
    screen plain >&2
fi

finish keys
