#!/usr/bin/env bash
# Two stations over a line paced at 9600 bit/s that chose different kinds of transfer: a
# single-file sender and a batch receiver, and a batch sender and a single-file receiver. The
# receiver refuses every frame; after ten repeats the sender shows at row 16 that both ends must
# choose the same kind, and Escape at the sender leaves with CAN: "Local ABORT detected" there,
# "Remote ABORT detected" at the receiver, both back at their machine menus.
set -euo pipefail

build=${1:?usage: refusals.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" refusals

notice="First frame refused - both ends must choose single file or batch, and one speed"

start_line --bps 9600
start_station A "$work/A/a" "$line_a" --pause-step-us 10 --poll-budget-ms 300
start_station B "$work/B/a" "$line_b" --pause-step-us 10 --poll-budget-ms 300
machine_menu A 3
machine_menu B 3
make_file "$work/A/a/ONE.BIN" 3000

# refused SENDER-ENTRY RECEIVER-ENTRY
refused() {
    key A 1
    wait_seen 10 "A:6=:Enter name of file(s) to transmit: ?"
    type_line A "$1"
    if [[ $1 == *"*"* ]]; then
        wait_seen 10 "A:0:Is this selection correct(Y/N):"
        key A Y
    fi
    key B 2
    wait_seen 10 "B:6=:Enter name for receive file(s): ?"
    type_line B "$2"
    wait_seen 30 "A:16=:$notice" || return 1
    key A Escape
    wait_seen 10 "A:20=:Local ABORT detected" "B:20=:Remote ABORT detected"
    at_machine_menu 10 A B
}

refused ONE.BIN "*.BIN"
refused "*.BIN" ONE.BIN

exit_station A
exit_station B
finish "$script_name"
