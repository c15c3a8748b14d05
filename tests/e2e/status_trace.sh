#!/usr/bin/env bash
# The host status line and the wire trace, through the real terminal. Two stations in 80 x 26
# panes over a line paced at 9600 bit/s, the sender with --trace: row 26 and the pane's title
# show COM1 and the file on the line (percent and time left at the sender), then the file's
# CRC-32 at both ends, rows 1 to 25 are the transfer screen as ever, and the trace holds the NAK,
# the first block, the ACKs and the EOT in bursts of one direction, control characters named,
# and a note of the file's CRC-32.
set -euo pipefail

build=${1:?usage: status_trace.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" status_trace

start_line --bps 9600
STATION_ROWS=26 start_station A "$work/A/a" "$line_a" --pause-step-us 10 --trace "$work/A.trace"
STATION_ROWS=26 start_station B "$work/B/a" "$line_b" --pause-step-us 10
# The link's long path gives way to its last name to fit the row; no rate is shown before the
# program sets one.
status_a="^COM1 .*-a open"
[[ $(row A 26) =~ $status_a$ ]] || fail "A row 26 at the menu: '$(row A 26)'"
[[ $(title A) =~ ^tavren\ -\ ${status_a:1}$ ]] || fail "A title at the menu: '$(title A)'"

machine_menu A 3
machine_menu B 3
make_file "$work/A/a/DATA.BIN" 12800
key B 2
wait_seen 10 "B:6=:Enter name for receive file(s): ?"
type_line B DATA.BIN
key A 1
wait_seen 10 "A:6=:Enter name of file(s) to transmit: ?"
type_line A DATA.BIN

# 100 blocks at 9600 bit/s take about 14 s: the status is read in the middle.
wait_for A "Blocks transmitted : " 15 || fail "the transfer did not start"
sleep 4
a26=$(row A 26)
b26=$(row B 26)
((${#a26} <= 80 && ${#b26} <= 80)) || fail "row 26 wider than 80 columns: '$a26' '$b26'"
[[ $a26 =~ ^COM1\ .*-a\ open\ 9600\ bps\ \|\ send\ (DATA\.BIN\ )?[0-9]+/12800\ B\ [0-9]+%\ [0-9]+\ B/s\ [0-9]+:[0-9]{2}\ left$ ]] ||
    fail "A row 26 while sending: '$a26'"
[[ $b26 =~ ^COM1\ .*\ open\ 9600\ bps\ \|\ receive\ (DATA\.BIN\ )?[0-9]+\ B\ [0-9]+\ B/s$ ]] ||
    fail "B row 26 while receiving: '$b26'"
[[ $(title A) =~ ^tavren\ -\ COM1\ .*-a\ open\ 9600\ bps\ \|\ send\ .*\ left$ ]] ||
    fail "A title while sending: '$(title A)'"
expect_row A 6 "Transmitting file DATA.BIN to IBM PC"
[[ $(screen A | sed -n 10p) == *"Blocks transmitted : "* ]] || fail "A row 10: '$(row A 10)'"

wait_seen 30 "A:20=:File DATA.BIN transmitted" "B:20=:File DATA.BIN received"
same_padded "$work/A/a/DATA.BIN" "$work/B/a/DATA.BIN"
at_machine_menu 10 A
at_machine_menu 10 B
# After the transfer both rows keep the file's CRC-32, the same at both ends, and the crc32
# tool's of the copy.
crc=$(crc32 "$work/B/a/DATA.BIN")
[[ $(row A 26) =~ ^COM1\ .*\ open\ 9600\ bps\ \|\ sent\ DATA\.BIN\ crc32\ $crc$ ]] ||
    fail "A row 26 after the transfer: '$(row A 26)', the copy's CRC-32 $crc"
[[ $(row B 26) =~ ^COM1\ .*\ open\ 9600\ bps\ \|\ received\ DATA\.BIN\ crc32\ $crc$ ]] ||
    fail "B row 26 after the transfer: '$(row B 26)', the copy's CRC-32 $crc"
[[ $(title B) == "tavren - $(row B 26)" ]] || fail "B title after the transfer: '$(title B)'"
exit_station A

trace=$work/A.trace
[[ $(head -1 "$trace") == "# tavren wire trace, COM1 $line_a: TX sent, RX received" ]] ||
    fail "trace heading: '$(head -1 "$trace")'"
# Rows that begin a burst: time, direction, hex.
bursts=$(grep -E '^ *[0-9]+ (TX|RX) ' "$trace")
grep -qE '^ *[0-9]+ RX  15 +<NAK>$' <<<"$bursts" || fail "no NAK burst in the trace"
grep -qE '^ *[0-9]+ TX  01 01 FE ' <<<"$bursts" || fail "no first block in the trace"
grep -qE '^ *[0-9]+ TX  04 +<EOT>$' <<<"$bursts" || fail "no EOT in the trace"
[[ $(grep -cE '^ *[0-9]+ RX  06 +<ACK>$' <<<"$bursts") -ge 101 ]] ||
    fail "fewer ACKs than blocks and EOT: $(grep -cE 'RX  06' <<<"$bursts")"
# A block frame is 134 bytes: its first row and 8 rows more of 16 and 6.
[[ $(grep -cE '^ *[0-9]+ TX  01 ' <<<"$bursts") -eq 100 ]] ||
    fail "block bursts: $(grep -cE 'TX  01 ' <<<"$bursts"), expected 100"
# Times never go back; once the blocks flow, each burst answers the one before it.
awk '/^ *[0-9]+ (TX|RX) / { if ($1 < last) bad = 1; if (blocks && $2 == dir) bad = 2
                             if ($2 == "TX" && $3 == "01") blocks = 1; last = $1; dir = $2 }
     END { exit bad }' "$trace" || fail "trace times go back or the bursts do not alternate"
# Below its hex, each burst's frames in words: the 100 blocks sound, EOT and the replies.
[[ $(grep -cE '^ {17}= block [0-9]+: complement right, check right, trailer right$' "$trace") -eq 100 ]] ||
    fail "named sound blocks: $(grep -c '= block' "$trace"), expected 100"
grep -qE '^ {17}= EOT$' "$trace" || fail "no EOT named in the trace"
[[ $(grep -cE '^ {17}= ACK$' "$trace") -ge 101 ]] || fail "fewer ACKs named than blocks and EOT"
# The file's end in a note of its own, with its CRC-32: after the ACK to the EOT.
grep -qxF "$(printf '%17s' '')= file DATA.BIN sent: 100 blocks, crc32 $crc" "$trace" ||
    fail "no note of the file's CRC-32 $crc in the trace: $(grep -F 'crc32' "$trace")"
[[ $(grep -B2 -F "= file DATA.BIN sent" "$trace" | head -1) =~ RX\ \ 06 ]] ||
    fail "the note does not follow the ACK to the EOT: $(grep -B2 -F '= file DATA.BIN' "$trace")"
continuation=$(sed -n '/TX  01 01 FE/{n;p;}' "$trace" | head -1)
[[ $continuation =~ ^\ {17}([0-9A-F]{2}\ ){16}\  ]] || fail "continuation row: '$continuation'"

finish "$script_name"
