#!/usr/bin/env bash
# linesim --bps follow over two real pseudo-terminals: each direction is paced at the rate its
# sending end set with tcsetattr, bytes between ends at the same rate arrive as sent, and bytes
# from an end at 9600 bit/s to one at 2400 arrive garbled and are counted as misread.
set -euo pipefail

build=${1:?usage: follow.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" follow

start_line --bps follow --trace "$work/trace"
a=$line_a
b=$line_b

# Each case: the sender's rate, the receiver's rate, the direction; prints whether the bytes
# came through as sent and how long the 200 bytes took.
/usr/bin/python3 - "$a" "$b" >"$work/results" <<'PY'
import os, sys, termios, time

RATES = {2400: termios.B2400, 9600: termios.B9600}

def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    return fd

def set_rate(fd, rate):
    attrs = termios.tcgetattr(fd)
    attrs[0] = 0; attrs[1] = 0; attrs[3] = 0
    attrs[2] = termios.CS8 | termios.CREAD | termios.CLOCAL
    attrs[4] = attrs[5] = RATES[rate]
    attrs[6][termios.VMIN] = 0; attrs[6][termios.VTIME] = 0
    termios.tcsetattr(fd, termios.TCSANOW, attrs)

ends = {"a": open_raw(sys.argv[1]), "b": open_raw(sys.argv[2])}
payload = bytes((i * 37 + 11) % 256 for i in range(200))
for sender, receiver, send_rate, receive_rate in [
        ("a", "b", 9600, 9600), ("b", "a", 2400, 2400), ("a", "b", 9600, 2400)]:
    set_rate(ends[sender], send_rate)
    set_rate(ends[receiver], receive_rate)
    time.sleep(0.05)
    start = time.monotonic()
    os.write(ends[sender], payload)
    got = b""
    last = start
    while time.monotonic() - last < 1.0:
        chunk = os.read(ends[receiver], 4096)
        if chunk:
            got += chunk
            last = time.monotonic()
        else:
            time.sleep(0.005)
    print(sender, receiver, send_rate, receive_rate, "same" if got == payload else "differs",
          "%.3f" % (last - start), len(got))
PY
stop_line

check() {
    local want=$1 least=$2 most=$3
    local result
    result=$(grep "^$want " "$work/results") || { fail "no result for $want"; return; }
    read -r _ _ _ _ verdict seconds count <<<"$result"
    [[ $verdict == "$4" ]] || fail "$want: the bytes $verdict ($count of them), expected $4"
    awk -v s="$seconds" -v l="$least" -v m="$most" 'BEGIN { exit !(s >= l && s <= m) }' ||
        fail "$want: took $seconds s, expected $least to $most"
}
# 200 bytes of 10 bits: 0.208 s at 9600 bit/s, 0.833 s at 2400.
check "a b 9600 9600" 0.2 0.5 same
check "b a 2400 2400" 0.8 1.2 same
check "a b 9600 2400" 0.2 0.5 differs
misread=$(stat_of ab_misread)
((misread > 150)) || fail "ab_misread=$misread, expected most of the 200 bytes"
[[ $(stat_of ba_misread) == 0 ]] || fail "ba_misread should be 0"
if ! grep -qE '^ *[0-9]+ A>B ' "$work/trace" || ! grep -qE '^ *[0-9]+ B>A ' "$work/trace"; then
    fail "the trace lacks a direction: $(head -5 "$work/trace")"
fi
((failures == 0)) || cat "$work/results" >&2
finish "$script_name"
