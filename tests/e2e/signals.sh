#!/usr/bin/env bash
# Two stations over a line paced at 9600 bit/s; one of them is ended by a signal in the middle
# of a transfer: Ctrl-C and Ctrl-\ typed in its terminal, SIGTERM and SIGHUP sent to it, at the
# sending and at the receiving end. The partner hears of it at once ("Remote ABORT detected" at
# row 20, back at its machine menu); the ended station's exit status is 128 plus the signal, its
# terminal and its serial line have the settings they had before it started, and no lock file
# of its line is left.
set -euo pipefail

build=${1:?usage: signals.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" signals

# start_recorded NAME LINE: a station whose pane records the terminal's and the line's settings
# before and after the program. The pane's shell ignores SIGQUIT, as an interactive one does.
start_recorded() {
    local name=$1 line=$2 dir=$work/$1
    mkdir -p "$dir/a"
    rm -f "$dir/status" "$dir/after" "$dir/line-after"
    : >"$dir/bells"
    [[ -e $dir/a/BAUDRATE.DAT ]] || settings_file "$dir/a"
    tm new-session -d -x 80 -y 25 -s "$name" -c "$dir/a" \
        "trap '' QUIT; stty -g >'$dir/before'; stty -g -F '$line' >'$dir/line-before';
         '$binary' --com1 '$line' --pause-step-us 10 --poll-budget-ms 1000; echo \$? >'$dir/status';
         stty -g -F '$line' >'$dir/line-after'; stty -g >'$dir/after'; exec sleep 600"
    wait_for "$name" "Enter Selection _" 15
}

# end_with NAME SIGNAL: typed as its key for INT and QUIT, sent with kill otherwise.
end_with() {
    case $2 in
    INT) tm send-keys -t "$1" C-c ;;
    QUIT) tm send-keys -t "$1" "C-\\" ;;
    *) kill -"$2" "$(program_pid "$1")" ;;
    esac
}

wait_ended() {
    local name=$1 expected=$2 dir=$work/$1
    for _ in $(seq 200); do
        [[ -s $dir/after ]] && break
        sleep 0.05
    done
    [[ -s $dir/after ]] || { fail "$name: the program did not end"; return 1; }
    [[ $(cat "$dir/status") == "$expected" ]] ||
        fail "$name: exit status $(cat "$dir/status"), expected $expected"
    cmp -s "$dir/before" "$dir/after" || fail "$name: terminal settings changed"
    cmp -s "$dir/line-before" "$dir/line-after" ||
        fail "$name: line settings changed: $(cat "$dir/line-before") -> $(cat "$dir/line-after")"
    local device
    device=$(basename "$(readlink -f "$3")")
    [[ ! -e /run/lock/LCK..$device && ! -e /var/lock/LCK..$device ]] ||
        fail "$name: a lock file of $device is left"
}

declare -A numbers=([INT]=2 [QUIT]=3 [TERM]=15 [HUP]=1)

# one_case SIGNAL VICTIM: a transfer from A to B, VICTIM ended by SIGNAL once blocks flow.
one_case() {
    local signal=$1 victim=$2 other
    other=$([[ $victim == A ]] && echo B || echo A)
    start_line --bps 9600
    start_recorded A "$line_a"
    start_recorded B "$line_b"
    local victim_line
    victim_line=$([[ $victim == A ]] && echo "$line_a" || echo "$line_b")
    make_file "$work/A/a/BIG.BIN" 30000
    rm -f "$work/B/a/BIG.BIN"
    machine_menu A 3
    machine_menu B 3
    key A 1
    wait_seen 10 "A:6=:Enter name of file(s) to transmit: ?"
    type_line A BIG.BIN
    wait_seen 10 "A:6=:File BIG.BIN open .... ready to transmit"
    key B 2
    wait_seen 10 "B:6=:Enter name for receive file(s): ?"
    type_line B BIG.BIN
    wait_seen 10 "A:6=:Transmitting file BIG.BIN to IBM PC" "B:6=:Receiving file BIG.BIN from IBM PC"
    end_with "$victim" "$signal"
    wait_ended "$victim" $((128 + numbers[$signal])) "$victim_line"
    wait_seen 10 "$other:20=:Remote ABORT detected" || echo "case $signal at $victim" >&2
    at_machine_menu 10 "$other"
    tm kill-session -t A
    tm kill-session -t B
}

for signal in INT QUIT TERM HUP; do
    one_case "$signal" A
    one_case "$signal" B
done

finish "$script_name"
