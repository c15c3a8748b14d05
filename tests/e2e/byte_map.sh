#!/usr/bin/env bash
# A path that turns every 0Ah into 0Dh (linesim --map 0A:0D) between two commands: the
# receiver's trace says so in words below the block whose check it broke.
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

start_line --map 0A:0D
(
    cd "$cmd_dir"
    set +e
    "$binary" receive --com1 "$line_b" --machine ibm --timeout 6 --trace "$work/recv.trace" \
        R.TXT >/dev/null 2>"$work/recv.err" </dev/null
    echo $? >"$work/recv.status"
) &
receiver=$!
set +e
(cd "$cmd_dir" && timeout 60 "$binary" send --com1 "$line_a" --machine ibm --timeout 6 T.TXT \
    >/dev/null 2>"$work/send.err" </dev/null)
status=$?
set -e
wait "$receiver"
stop_line

((status != 0)) || fail "the sender over a mapping path ended with status 0"
words="byte 0Ah arrives as 0Dh: something on the path changes bytes"
grep -qE "^ *= block 1: .*check [0-9A-F]{2}h wrong.*; $words" "$work/recv.trace" ||
    fail "the receiver's trace does not name the map: $(grep -m3 '= block' "$work/recv.trace")"
finish "$script_name"
