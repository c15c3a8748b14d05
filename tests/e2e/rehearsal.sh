#!/usr/bin/env bash
# The rehearsal cable, linesim --bps follow over two ptys, at 300, 2400 and 9600 bit/s: a file
# from command to command, from a menu station to a command and from a command to a menu
# station. An end that exits right after its last reply gives its line the old rate back; that
# reply must still cross at the rate it was written at, so both ends end well.
set -euo pipefail

build=${1:?usage: rehearsal.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" rehearsal

cmd_dir=$work/C
mkdir -p "$cmd_dir"

# command_run NAME COMMAND-ARGS...: a command in $cmd_dir in the background; its status goes
# to $work/NAME.status, its standard error to $work/NAME.err.
command_run() {
    local name=$1
    shift
    rm -f "$work/$name.status"
    (
        cd "$cmd_dir"
        set +e
        "$binary" "$@" >/dev/null 2>"$work/$name.err" </dev/null
        echo $? >"$work/$name.status"
    ) &
}

# expect_ended NAME SECONDS: the command ended with status 0 within SECONDS.
expect_ended() {
    local name=$1 deadline=$(($(now_ms) + $2 * 1000))
    while [[ ! -s $work/$name.status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
    local status
    status=$(cat "$work/$name.status" 2>/dev/null || echo "still running")
    [[ $status == 0 ]] || fail "$name: exit status $status: $(tr '\n' '|' <"$work/$name.err")"
}

# index bit/s: the line-speed settings and the rates they stand for.
for speed in "5 300" "8 2400" "10 9600"; do
    read -r index rate <<<"$speed"
    start_line --bps follow --trace "$work/trace.$rate"

    # Command to command: the receiver exits right after its answer to the end of the file.
    sent=C$rate.BIN
    make_file "$cmd_dir/$sent" 100
    command_run "recv$rate" receive --com1 "$line_b" --machine ibm --speed "$rate" "R$rate.BIN"
    command_run "send$rate" send --com1 "$line_a" --machine ibm --speed "$rate" --timeout 20 "$sent"
    expect_ended "send$rate" 40
    expect_ended "recv$rate" 10
    same_padded "$cmd_dir/$sent" "$cmd_dir/R$rate.BIN"

    # A menu station at the same rate sends to a command, then receives from one.
    m=M$rate
    mkdir -p "$work/$m/a"
    settings_file "$work/$m/a" "$index"
    make_file "$work/$m/a/$m.BIN" 100
    start_station "$m" "$work/$m/a" "$line_a" --pause-step-us 10 --poll-budget-ms 3000
    machine_menu "$m" 3
    command_run "mrecv$rate" receive --com1 "$line_b" --machine ibm --speed "$rate" "$m.BIN"
    transmit "$m" "$m.BIN"
    wait_seen 40 "$m:20=:File $m.BIN transmitted"
    at_machine_menu 20 "$m"
    expect_ended "mrecv$rate" 10
    same_padded "$work/$m/a/$m.BIN" "$cmd_dir/$m.BIN"

    receive "$m" "B$rate.BIN"
    command_run "msend$rate" send --com1 "$line_b" --machine ibm --speed "$rate" --timeout 20 "$sent"
    wait_seen 40 "$m:20=:File B$rate.BIN received"
    at_machine_menu 20 "$m"
    expect_ended "msend$rate" 10
    same_padded "$cmd_dir/$sent" "$work/$m/a/B$rate.BIN"
    exit_station "$m"
done
finish "$script_name"
