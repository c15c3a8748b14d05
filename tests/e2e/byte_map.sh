#!/usr/bin/env bash
# Paths that change a byte value between two ends (linesim --map), as a terminal program's
# mapping, a text-mode copy and a telnet without binary mode do: the receiver names the change
# in its message, its trace and, at the menus, on row 16; the sender, whose frame holds the
# byte, names the path beside the other causes of its refusals.
set -euo pipefail

build=${1:?usage: byte_map.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" byte_map

cmd_dir=$work/C
mkdir -p "$cmd_dir"
# Text lines: an LF in every block.
for i in $(seq 1 40); do echo "line $i of a text file"; done >"$cmd_dir/T.TXT"
# Bytes a telnet doubles, in every block.
for i in $(seq 1 20); do printf 'data %02d \377\377 ' "$i"; done >"$cmd_dir/B.BIN"
causes="(a terminal program's mapping, a telnet without binary mode)"

# send_to_receiver MAP FILE: a command sends FILE over a path with MAP to a command that
# receives it as R.OUT, with its trace; standard error in send.err and recv.err. The receiver
# gives up first, with its own time-out.
send_to_receiver() {
    rm -f "$cmd_dir/R.OUT" "$work/recv.trace"
    start_line --map "$1"
    (
        cd "$cmd_dir"
        set +e
        "$binary" receive --com1 "$line_b" --machine ibm --timeout 5 --trace "$work/recv.trace" \
            R.OUT >/dev/null 2>"$work/recv.err" </dev/null
        echo $? >"$work/recv.status"
    ) &
    local receiver=$!
    set +e
    (cd "$cmd_dir" && timeout 60 "$binary" send --com1 "$line_a" --machine ibm --timeout 9 "$2" \
        >/dev/null 2>"$work/send.err" </dev/null)
    send_status=$?
    set -e
    wait "$receiver"
    stop_line
    ((send_status != 0)) || fail "$1: the sender over a path that changes bytes ended with status 0"
}

# expect_said WHO TEXT: the command's standard error holds TEXT, its lines joined again.
expect_said() {
    unwrapped "$work/$1.err" | grep -qF -- "$2" ||
        fail "$1 did not say '$2': $(unwrapped "$work/$1.err")"
}

send_to_receiver 0A:0D T.TXT
words="byte 0Ah arrives as 0Dh: something on the path changes bytes"
grep -qE "^ *= block 1: .*check [0-9A-F]{2}h wrong.*; $words" "$work/recv.trace" ||
    fail "the receiver's trace does not name the map: $(grep -m3 '= block' "$work/recv.trace")"
expect_said recv "$words $causes"
expect_said recv "likely cause: $words"
expect_said send "one speed; or something on the path changes byte 0Ah, which the frame holds"

send_to_receiver FF:FFFF B.BIN
words="byte FFh arrives as FFh FFh: something on the path changes bytes"
grep -qE "^ *= block 1: .*; $words" "$work/recv.trace" ||
    fail "the receiver's trace does not name FFh doubled: $(grep -m3 '= block' "$work/recv.trace")"
expect_said recv "$words $causes"

# A menu station receiving through a text-mode copy: row 16 names it.
settings_file "$cmd_dir"
start_line --map 0A:0D0A
start_station M "$work/M/a" "$line_b" --pause-step-us 10 --poll-budget-ms 1000
machine_menu M 3
receive M R.OUT
(cd "$cmd_dir" && timeout 60 "$binary" send --com1 "$line_a" --machine ibm --timeout 6 T.TXT \
    >/dev/null 2>"$work/menu-send.err" </dev/null) &
sender=$!
notice="Byte 0Ah arrives as 0Dh 0Ah - something on the path changes bytes"
if wait_for M "$notice" 20; then
    expect_row M 16 "$notice"
fi
wait "$sender" || true
stop_line
finish "$script_name"
