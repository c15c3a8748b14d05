#!/usr/bin/env bash
# A station on a remote serial port: COM1 is rfc2217://127.0.0.1:PORT, Debian's ser2net serving
# one end of the line simulator's cable (a pseudo-terminal); the other station is on the other
# end. Each machine's line speed reaches the pseudo-terminal as the transfer starts, and files
# full of FFh bytes cross both ways identical (doubled on the way to the server, undoubled on
# the way back). The server restarted in the middle of a transfer: the station dials again,
# sets the port's speed again, and the file arrives identical. A server without the option
# still carries every byte.
set -euo pipefail

build=${1:?usage: rfc2217.sh BUILD_DIR}
if ! command -v ser2net >/dev/null; then
    echo "rfc2217: SKIPPED: ser2net is not installed (scripts/install-deps installs it)"
    exit 0
fi
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" rfc2217

ser2net_pid=
stop_ser2net() {
    [[ -n $ser2net_pid ]] || return 0
    kill -TERM "$ser2net_pid" 2>/dev/null || true
    wait "$ser2net_pid" 2>/dev/null || true
    ser2net_pid=
}
trap 'stop_ser2net; e2e_cleanup' EXIT

# start_ser2net DEVICE [PORT [ACCEPTER]]: ser2net in the foreground, serving DEVICE on the
# loopback port PORT (by default a free one), $ser2net_port, with the COM-PORT-OPTION unless
# ACCEPTER says otherwise.
start_ser2net() {
    ser2net_port=${2:-$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
    cat >"$work/ser2net.yaml" <<YAML
connection: &line
  accepter: ${3:-telnet(rfc2217)},tcp,127.0.0.1,$ser2net_port
  connector: serialdev,$1,9600n81,local
  options:
    kickolduser: true
YAML
    ser2net -n -u -c "$work/ser2net.yaml" >"$work/ser2net.log" 2>&1 &
    ser2net_pid=$!
    for _ in $(seq 200); do
        ss -Hltn "sport = :$ser2net_port" | grep -q . && return 0
        kill -0 "$ser2net_pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "ser2net did not start: $(cat "$work/ser2net.log")"
    finish "$script_name"
}

pty_speed() { stty -F "$line_a" speed; }

# Machine 1 at 2400 bit/s, 2 at 300, 3 at 9600 (the speed indexes 8, 5, 10).
printf ' 8 \r\n 5 \r\n 10 \r\n 7 \r\n\032' >"$work/A.DAT"
mkdir -p "$work/A/a"
cp "$work/A.DAT" "$work/A/a/BAUDRATE.DAT"

start_line --bps 0
start_ser2net "$line_a"
start_station A "$work/A/a" "rfc2217://127.0.0.1:$ser2net_port" --pause-step-us 10 --poll-budget-ms 1000
start_station B "$work/B/a" "$line_b" --pause-step-us 10 --poll-budget-ms 1000

# transfer FROM TO NAME SIZE [restart]: a file of SIZE bytes FFh goes from FROM to TO under
# NAME; with restart, ser2net is stopped and started again once 10 blocks have arrived.
transfer() {
    local from=$1 to=$2 name=$3 size=$4
    head -c "$size" /dev/zero | tr '\0' '\377' >"$work/$from/a/$name"
    rm -f "$work/$to/a/$name"
    transmit_and_receive "$from" "$to" "$name"
    if [[ ${5:-} == restart ]]; then
        wait_blocks "$to" 10 20 || return 1
        stop_ser2net
        (($(blocks_shown "$to") < (size + 127) / 128)) ||
            fail "$name: the transfer was over before the restart"
        start_ser2net "$line_a" "$ser2net_port"
    fi
    wait_seen 30 "$from:20=:File $name transmitted" "$to:20=:File $name received"
    at_machine_menu 10 "$from" "$to"
    same_padded "$work/$from/a/$name" "$work/$to/a/$name"
}

# MACHINE:SPEED:DIRECTION
for run in 1:2400:AB 2:300:BA 3:9600:AB; do
    IFS=: read -r machine speed direction <<<"$run"
    machine_menu A "$machine"
    machine_menu B "$machine"
    transfer "${direction:0:1}" "${direction:1:1}" "FF$machine.BIN" $((machine * 1500))
    [[ $(title A) == *" open $speed bps"* ]] || fail "machine $machine: A's title: $(title A)"
    [[ $(pty_speed) == "$speed" ]] ||
        fail "machine $machine: the pseudo-terminal runs at $(pty_speed) bit/s, not $speed"
    key A 3
    key B 3
    wait_seen 10 "A:0:Enter Selection _" "B:0:Enter Selection _"
done

# ser2net opens the port at 9600 bit/s again; machine 1 sets it back to 2400.
machine_menu A 1
machine_menu B 1
transfer A B RESTART.BIN 40000 restart
[[ $(pty_speed) == 2400 ]] || fail "after the restart the pseudo-terminal runs at $(pty_speed) bit/s"
exit_station A

# A server without the option (plain telnet) turns it down: the line still carries every byte,
# FFh included.
stop_ser2net
start_ser2net "$line_a" "$ser2net_port" telnet
mkdir -p "$work/R/a"
cp "$work/A.DAT" "$work/R/a/BAUDRATE.DAT"
start_station R "$work/R/a" "rfc2217://127.0.0.1:$ser2net_port" --pause-step-us 10 --poll-budget-ms 1000
machine_menu R 1
transfer R B REFUSED.BIN 3000
wait_title R " remote speed refused "
exit_station R
exit_station B
finish "$script_name"
