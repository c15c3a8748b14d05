#!/usr/bin/env bash
# Lines that drop and come back in the middle of a transfer. The line simulator's cable is
# pulled out of one end (the end closed: the station there sees its line hang up) and plugged
# in again a second later; the station reopens its device, or dials its address again, or takes
# the new connection on its listening port, on its own, and the protocol's NAK and repeat
# finish the file, which arrives identical. Over pseudo-terminals (each station reopens the
# link it was given), and over TCP (one station dials the simulator, the other listens for it).
# Meanwhile the station's status line (its title) says the line is reconnecting, or down while it
# listens, and then open again.
set -euo pipefail

build=${1:?usage: reconnect.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" reconnect

options=(--pause-step-us 10 --poll-budget-ms 500)
cable=(--bps 115200 --restore-after-ms 1000)

# transfer_pulled FROM TO NAME SIZE END STATION STATE: a file of SIZE random bytes from FROM to
# TO; once the receiver has 10 blocks, the cable is pulled at END, and STATION's status line
# says STATE until it is back.
transfer_pulled() {
    local from=$1 to=$2 name=$3 size=$4 end=$5 station=$6 state=$7
    make_file "$work/$from/a/$name" "$size"
    rm -f "$work/$to/a/$name"
    transmit_and_receive "$from" "$to" "$name"
    wait_blocks "$to" 10 20 || return 1
    local pulled_at=$(($(blocks_shown "$to")))
    pull_line "$end"
    wait_title "$station" " $state "
    wait_title "$station" " open "
    wait_seen 40 "$from:20=:File $name transmitted" "$to:20=:File $name received"
    grep -q "cable restored at end $end" "$line_log" || fail "$name: the cable never came back"
    (($(stat -c %s "$work/$to/a/$name") > pulled_at * 128)) ||
        fail "$name: nothing arrived after the pull"
    at_machine_menu 10 "$from" "$to"
    same_padded "$work/$from/a/$name" "$work/$to/a/$name"
}

# Pseudo-terminals: each station on a link that the simulator makes again after the pull.
start_line "${cable[@]}"
start_station A "$work/A/a" "$line_a" "${options[@]}"
start_station B "$work/B/a" "$line_b" "${options[@]}"
machine_menu A 3
machine_menu B 3
transfer_pulled A B PTY1.BIN 16000 b B reconnecting
exit_station A
exit_station B

# A station given the pseudo-terminal itself, not the link: when the simulator's end goes, the
# line is lost for good, and the new pseudo-terminal the simulator makes (often given the same
# number, as a login would be) is not opened.
start_line "${cable[@]}"
bare=$(readlink -f "$line_b")
start_station C "$work/C/a" "$bare" "${options[@]}"
machine_menu C 3
wait_title C " open"  # no rate before the program sets one
pull_line b
wait_title C " lost"
for _ in $(seq 40); do grep -q "cable restored at end b" "$line_log" && break; sleep 0.05; done
grep -q "cable restored at end b" "$line_log" || fail "the simulator's end never came back"
sleep 2  # two reopen attempts' time
[[ $(title C) == *" lost" ]] ||
    fail "C: '$(title C)' after its pseudo-terminal's number was given out again ($(readlink -f "$line_b"))"
exit_station C

# TCP, on two new stations: L listens; the simulator dials L and listens for D, which dials it.
port_l=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start_station L "$work/L/a" "tcp-listen:$port_l" "${options[@]}"
start_line_between tcp-listen:127.0.0.1:0 "tcp:127.0.0.1:$port_l" "${cable[@]}"
start_station D "$work/D/a" "$line_a" "${options[@]}"
machine_menu D 3
machine_menu L 3
transfer_pulled D L TCP1.BIN 16000 a D reconnecting
transfer_pulled D L TCP2.BIN 16000 b L down
exit_station D
exit_station L
finish "$script_name"
