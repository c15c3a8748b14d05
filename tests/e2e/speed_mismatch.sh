#!/usr/bin/env bash
# A sender at 2400 bit/s and a receiver at 9600 over linesim --bps follow: the receiver's NAK
# arrives misread, and the sender's trace and its time-out name the speed the partner likely
# uses; the trace's head gives the speed set.
set -euo pipefail

build=${1:?usage: speed_mismatch.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" speed_mismatch

cmd_dir=$work/C
mkdir -p "$cmd_dir"
make_file "$cmd_dir/S.BIN" 300

start_line --bps follow
(
    cd "$cmd_dir"
    set +e
    "$binary" receive --com1 "$line_b" --machine ibm --speed 9600 --timeout 6 R.BIN \
        >/dev/null 2>"$work/recv.err" </dev/null
    echo $? >"$work/recv.status"
) &
receiver=$!
set +e
(cd "$cmd_dir" && timeout 60 "$binary" send --com1 "$line_a" --machine ibm --speed 2400 \
    --timeout 5 --trace "$work/send.trace" S.BIN >/dev/null 2>"$work/send.err" </dev/null)
status=$?
set -e
wait "$receiver"
stop_line

((status != 0)) || fail "the sender at another speed ended with status 0"
guess="a NAK sent at 9600 bit/s read at 2400? the partner likely uses 9600 bit/s"
message=$(tr '\n' ' ' <"$work/send.err" | tr -s ' ')
[[ $message == *"likely causes: different line speeds ($guess)"* ]] ||
    fail "the sender's time-out does not name the speed: $(cat "$work/send.err")"
grep -qx ' *= line speed 2400 bit/s' "$work/send.trace" ||
    fail "the trace does not give the speed set: $(head -5 "$work/send.trace")"
grep -qx " *= RX FEh: $guess" "$work/send.trace" ||
    fail "the trace does not name the misread NAK: $(head -20 "$work/send.trace")"
# The receiver saw no reply: its own causes stay as they were.
[[ $(cat "$work/recv.status") != 0 ]] || fail "the receiver ended with status 0"
finish "$script_name"
