#!/usr/bin/env bash
# tavren send against partners as they really are, over a cable paced at 9600 bit/s that the
# program is told of (--paced-line): a receiver written from the wire protocol alone that sends
# a stray byte while a block is still going out, one that answers each block 0.15 to 0.25 s
# late, one that sends ACK and CAN back to back and then goes silent; and tavren send to tavren
# receive over a line that drops bytes. The stray bytes never cost the transfer, the cancel
# ends the send within two poll budgets, and a frame that lost a byte is answered at once
# rather than after the poll budget.
set -euo pipefail

build=${1:?usage: partners.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" partners

dir=$work/S
mkdir -p "$dir"
settings_file "$dir"

# partner LINE FILE QUIRK...: a receiving end from the wire protocol's tables: NAK, then each
# block checked and acknowledged, EOT acknowledged; it ends 0 when the file came whole, 8 when a
# block number showed that the two ends are out of step, 3 after its own cancel. QUIRK:
# stray:BLOCK:OFFSET (the byte 41h once that many bytes of BLOCK have come), late:LOW:HIGH
# (each ACK that many seconds late, seeded), refuse:BLOCK (NAK to its first copy, as to a
# damaged frame), cancel:BLOCK (ACK and CAN in one write after BLOCK, then silence).
partner() {
    python3 - "$@" <<'PY'
import os, random, select, sys, time, tty

line, out, *quirks = sys.argv[1:]
stray, late, cancel, refuse = None, None, None, None
for quirk in quirks:
    kind, *args = quirk.split(":")
    if kind == "stray":
        stray = tuple(int(a) for a in args)
    elif kind == "late":
        late = tuple(float(a) for a in args)
    elif kind == "cancel":
        cancel = int(args[0])
    elif kind == "refuse":
        refuse = int(args[0])
random.seed(7)
fd = os.open(line, os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)

def byte(wait):
    if not select.select([fd], [], [], wait)[0]:
        return None
    return os.read(fd, 1)[0]

blocks, expected, strayed = [], 1, False
os.write(fd, b"\x15")
while True:
    first = byte(3)
    if first is None:
        os.write(fd, b"\x15")
        continue
    if first == 0x04:
        os.write(fd, b"\x06")
        open(out, "wb").write(b"".join(blocks))
        sys.exit(0)
    if first != 0x01:
        continue
    frame = [first]
    while len(frame) < 133:
        if stray and not strayed and len(frame) == stray[1] and frame[1] == stray[0]:
            os.write(fd, b"\x41")
            strayed = True
        b = byte(1)
        if b is None:
            break
        frame.append(b)
    if len(frame) < 133 or frame[1] + frame[2] != 255 or sum(frame[3:131]) % 256 != frame[131]:
        time.sleep(0.05)
        os.write(fd, b"\x15")
        continue
    number = frame[1]
    if number == refuse and number == expected % 256:
        refuse = None
        os.write(fd, b"\x15")
        continue
    if number == expected % 256:
        blocks.append(bytes(frame[3:131]))
        expected += 1
    elif number != (expected - 1) % 256:
        os.write(fd, b"\x18")
        sys.exit(8)
    if late:
        time.sleep(random.uniform(*late))
    if cancel and len(blocks) == cancel:
        os.write(fd, b"\x06\x18")
        time.sleep(15)
        sys.exit(3)
    os.write(fd, b"\x06")
PY
}

# send_to_partner NAME SIZE QUIRK...: a file of SIZE bytes sent to the partner; the sender's
# status, the partner's status and the seconds the send took in $work/NAME.*.
send_to_partner() {
    local name=$1 size=$2
    shift 2
    start_line --bps 9600
    make_file "$dir/$name.BIN" "$size"
    partner "$line_b" "$work/$name.got" "$@" >/dev/null 2>&1 &
    local partner_pid=$! start
    start=$(now_ms)
    set +e
    (cd "$dir" && "$binary" send --com1 "$line_a" --paced-line --machine 3 --speed 9600 \
        --timeout 57 "$name.BIN" 2>"$work/$name.err")
    echo $? >"$work/$name.status"
    echo $((($(now_ms) - start) / 1000)) >"$work/$name.seconds"
    wait "$partner_pid"
    echo $? >"$work/$name.partner"
    set -e
}

expect() {
    local name=$1 what=$2 want=$3 got
    got=$(cat "$work/$name.$what")
    [[ $got == "$want" ]] || fail "$name: $what $got, expected $want ($(tr '\n' '|' <"$work/$name.err"))"
}

# A stray byte 60 bytes into block 2, while the sender has seen only one reply. Taken for the
# reply, it would put every later ACK against the wrong block, and the refusal of block 6 would
# end the transfer with sync lost.
send_to_partner early 3000 stray:2:60 refuse:6
expect early status 0
expect early partner 0
same_padded "$dir/early.BIN" "$work/early.got"

# A slow partner, which writes each block to its floppy before it answers, and a stray byte in
# block 10; block 14 refused.
send_to_partner slow 2000 late:0.15:0.25 stray:10:60 refuse:14
expect slow status 0
expect slow partner 0
same_padded "$dir/slow.BIN" "$work/slow.got"

# ACK and CAN back to back after block 8, then silence: a remote abort within two poll budgets
# (3 s each), long before the time-out.
send_to_partner cancel 2000 cancel:8
expect cancel status 3
(($(cat "$work/cancel.seconds") <= 12)) ||
    fail "cancel: the send took $(cat "$work/cancel.seconds") s after the partner's cancel"

# tavren to tavren over a line that drops one byte in 500: every frame that lost a byte is
# answered once the line has been quiet for a moment, not after the 3 s poll budget (half a
# minute more here).
start_line --bps 9600 --drop 0.002 --seed 5
make_file "$dir/LOSSY.BIN" 4096
start=$(now_ms)
(cd "$work" && "$binary" receive --com1 "$line_b" --paced-line --machine 3 --speed 9600 \
    --timeout 60 GOT.BIN >/dev/null 2>"$work/lossy-receive.err") &
receive_pid=$!
(cd "$dir" && "$binary" send --com1 "$line_a" --paced-line --machine 3 --speed 9600 \
    --timeout 60 LOSSY.BIN 2>"$work/lossy-send.err") || fail "lossy: the send failed: $(cat "$work/lossy-send.err")"
wait "$receive_pid" || fail "lossy: the receive failed: $(cat "$work/lossy-receive.err")"
seconds=$((($(now_ms) - start) / 1000))
stop_line
dropped=$(stat_of ab_dropped)
((${dropped:-0} >= 5)) || fail "lossy: only ${dropped:-0} bytes dropped on the way to the receiver"
((seconds <= 15)) || fail "lossy: $seconds s for 32 blocks with $dropped bytes dropped"
same_padded "$dir/LOSSY.BIN" "$work/GOT.BIN"

echo "lossy: $seconds s for 32 blocks, $dropped bytes dropped on the way"
finish "$script_name"
