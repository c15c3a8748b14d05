#!/usr/bin/env bash
# Two stations over a line paced at 9600 bit/s, a transfer cancelled with Escape in its middle:
# at the receiving end, at the sending end, and at the receiving end during the first file of
# a batch. The transfer screens while blocks flow (the counters at row 10 and 12, column 42
# growing), "Local ABORT detected" on the side that pressed Escape and "Remote ABORT detected"
# on the other, both at row 20 with the bell, both stations back at their machine menu, and
# the received file kept with whole blocks that are the start of the source.
set -euo pipefail

build=${1:?usage: abort.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" abort

start_line --bps 9600
start_station A "$work/A/a" "$line_a" --pause-step-us 10 --poll-budget-ms 1000
start_station B "$work/B/a" "$line_b" --pause-step-us 10 --poll-budget-ms 1000
machine_menu A 3
machine_menu B 3

make_file "$work/A/a/BIG.BIN" 30000
make_file "$work/A/a/NEXT.BIN" 1000

# wait_counter SESSION ROW AT-LEAST: the counter at column 42 of ROW reaches AT-LEAST.
wait_counter() {
    local name=$1 r=$2 least=$3 value deadline=$(($(now_ms) + 20000))
    while (($(now_ms) < deadline)); do
        value=$(cells "$name" "$r" 42 8 | tr -d ' ')
        [[ $value =~ ^[0-9]+$ ]] && ((value >= least)) && return 0
        sleep 0.05
    done
    fail "$name: the counter on row $r never reached $least"
    screen "$name" >&2
    return 1
}

# start_transfer ENTRY-AT-A ENTRY-AT-B: the sender waits first, then the receiver asks.
start_transfer() {
    key A 1
    wait_seen 10 "A:6=:Enter name of file(s) to transmit: ?"
    type_line A "$1"
    if [[ $1 == *"*"* ]]; then
        wait_seen 10 "A:0:Is this selection correct(Y/N):"
        key A Y
        wait_seen 10 "A:6=:Sending filename ...."
    else
        wait_seen 10 "A:6=:File $1 open .... ready to transmit"
    fi
    key B 2
    wait_seen 10 "B:6=:Enter name for receive file(s): ?"
    type_line B "$2"
}

# Blocks flow: both screens show the transfer, and the counters move on both.
transferring() {
    local sent=$1 stored=$2
    wait_seen 10 "A:6=:Transmitting file $sent to IBM PC" "B:6=:Receiving file $stored from IBM PC"
    wait_counter A 10 2
    wait_counter B 10 3
    local sent_so_far
    sent_so_far=$(cells A 10 42 8 | tr -d ' ')
    wait_counter A 10 $((sent_so_far + 2))
    expect_row A 12 "$(counter_row "Blocks repeated : " 0)"
    expect_row B 12 "$(counter_row "Blocks repeated : " 0)"
}

# cancel_with PRESSER OTHER COPY: Escape at PRESSER; both messages with their bells, the
# menus again. The receiver keeps exactly the blocks its screen counted as received, the start of
# the source, and at least every block the sender saw acknowledged.
cancel_with() {
    local presser=$1 other=$2 copy=$3
    local rung_presser rung_other
    rung_presser=$(bells "$presser")
    rung_other=$(bells "$other")
    key "$presser" Escape
    wait_seen 10 "$presser:20=:Local ABORT detected" "$other:20=:Remote ABORT detected"
    local received sent
    received=$(seen_counter B 10)
    sent=$(seen_counter A 10)
    at_machine_menu 10 A B
    # The message's bell, then the machine menu's.
    wait_bells "$presser" $((rung_presser + 2))
    wait_bells "$other" $((rung_other + 2))
    prefix_blocks "$work/A/a/BIG.BIN" "$copy"
    local kept=$(($(stat -c %s "$copy") / 128))
    ((kept == received)) || fail "$copy: $kept blocks kept, the receiver counted $received"
    ((kept >= sent - 1)) || fail "$copy: $kept blocks kept, the sender was sending block $sent"
    ((kept >= 3)) || fail "$copy: only $kept blocks kept"
}

# Escape at the receiving end.
start_transfer BIG.BIN CUT1.BIN
transferring BIG.BIN CUT1.BIN
cancel_with B A "$work/B/a/CUT1.BIN"

# Escape at the sending end.
start_transfer BIG.BIN CUT2.BIN
transferring BIG.BIN CUT2.BIN
cancel_with A B "$work/B/a/CUT2.BIN"

# Escape at the receiving end during the first file of a batch: the sender sends no further
# file and no end-of-batch frame, the receiver waits for no further name.
start_transfer "*.BIN" "*.CUT"
transferring "BIG     .BIN" "BIG     .CUT"
cancel_with B A "$work/B/a/BIG.CUT"
[[ ! -e $work/B/a/NEXT.CUT ]] || fail "the batch went on after its cancel"

exit_station A
exit_station B
finish "$script_name"
