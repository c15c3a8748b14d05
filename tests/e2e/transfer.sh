#!/usr/bin/env bash
# Two stations over a clean, unpaced line, one file at a time: a plain name at the transmit
# question and a plain name at the receive question. The transmit and receive screens along
# the way, both transfer screens at the end (the end lines at row 20, the counters at row 10 and
# 12, column 42), both stations back at their machine menu, and each copy identical to its
# source up to the 00h bytes that complete the last block.
set -euo pipefail

build=${1:?usage: transfer.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" transfer

start_line --bps 0
start_station A "$work/A/a" "$line_a" --pause-step-us 10 --poll-budget-ms 1000
start_station B "$work/B/a" "$line_b" --pause-step-us 10 --poll-budget-ms 1000
machine_menu A 3
machine_menu B 3

# send_one SOURCE SIZE TYPED COPY: SOURCE of SIZE bytes on A, typed as TYPED at A's transmit
# question, stored on B under COPY.
send_one() {
    local source=$1 size=$2 typed=$3 copy=$4
    local blocks=$(((size + 127) / 128))
    make_file "$work/A/a/$source" "$size"

    key A 1
    wait_seen 10 "A:4=:Transmit file to IBM PC" "A:6=:Enter name of file(s) to transmit: ?"
    type_line A "$typed"
    wait_seen 10 "A:6=:File $typed open .... ready to transmit"

    local older=no
    [[ -e $work/B/a/$copy ]] && older=yes
    key B 2
    wait_seen 10 "B:4=:Receive file from IBM PC" "B:6=:Enter name for receive file(s): ?"
    type_line B "$copy"
    if [[ $older == yes ]]; then
        wait_seen 10 "B:9=:File $copy already exists - overwrite (Y/N): "
        local rung
        rung=$(bells B)
        key B X
        wait_bells B $((rung + 1))
        key B Y
    fi

    local -a sender=("A:6=:Transmitting file $typed to IBM PC" "A:20=:File $typed transmitted")
    local -a receiver=("B:20=:File $copy received")
    if ((blocks > 0)); then
        sender+=("A:10=:$(counter_row "Blocks transmitted : " "$blocks")"
            "A:12=:$(counter_row "Blocks repeated : " 0)")
        receiver+=("B:6=:Receiving file $copy from IBM PC"
            "B:10=:$(counter_row "Blocks received: " "$blocks")"
            "B:12=:$(counter_row "Blocks repeated : " 0)")
    else
        # EOT answers the first NAK: the labels stand without numbers, and no frame ever
        # reached the receiver's first-frame set-up.
        sender+=("A:10=:$(pad 20 "Blocks transmitted :")" "A:12=:$(pad 20 "Blocks repeated :")")
        receiver+=("B:6=:Ready to receive file ....." "B:10=:" "B:12=:")
    fi
    wait_seen 30 "${sender[@]}" "${receiver[@]}"
    at_machine_menu 10 A B
    same_padded "$work/A/a/$source" "$work/B/a/$copy"
}

send_one ONE.BIN 1000 ONE.BIN COPY.BIN
# 313 blocks: numbers 1 to 255, then 0, 1, ...
send_one WRAP.BIN 40000 WRAP.BIN WRAP.OUT
send_one EMPTY.DAT 0 EMPTY.DAT EMPTY.OUT
# Typed in lower case and shown as typed; three blocks, the last 44 bytes and 84 bytes 00h.
send_one NOTE.TXT 300 note.txt NOTE.CPY
# Over the older, longer COPY.BIN: the overwrite question, a bad key's bell, then Y; nothing
# of the old contents survives.
send_one SHORT.TXT 200 SHORT.TXT COPY.BIN

exit_station A
exit_station B
finish "$script_name"
