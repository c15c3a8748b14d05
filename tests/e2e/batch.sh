#!/usr/bin/env bash
# Two stations over a clean, unpaced line, batch transfers: a pattern confirmed on the listing
# screen, a list file, receive patterns that keep or change the names, a drive prefix at either
# end, and the batch overwrite question. Each file's transfer screens at both ends, both
# stations back at their machine menu, and every copy identical to its source up to the 00h
# bytes that complete the last block.
set -euo pipefail

build=${1:?usage: batch.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" batch

start_line --bps 0
mkdir -p "$work/B-drive"
start_station A "$work/A/a" "$line_a" --pause-step-us 10 --poll-budget-ms 1000
start_station B "$work/B/a" "$line_b" --pause-step-us 10 --poll-budget-ms 1000 --drive "B=$work/B-drive"

make_file "$work/A/a/ALPHA.TXT" 1000
make_file "$work/A/a/BRAVO.TXT" 129
make_file "$work/A/a/CHARLIE.TXT" 5000
make_file "$work/A/a/DATA.BIN" 2000

# transmit_from SENDER-MACHINE ENTRY: the transmit question answered with ENTRY.
transmit_from() {
    machine_menu A "$1"
    key A 1
    wait_seen 10 "A:4=:Transmit file to ${machine_names[$1]}" \
        "A:6=:Enter name of file(s) to transmit: ?"
    type_line A "$2"
}

# receive_as RECEIVER-MACHINE ENTRY: the receive question answered with a pattern.
receive_as() {
    machine_menu B "$1"
    key B "$([[ $1 == 4 ]] && echo 1 || echo 2)"
    wait_seen 10 "B:4=:Receive file from ${machine_names[$1]}" \
        "B:6=:Enter name for receive file(s): ?"
    type_line B "$2"
}

# one_file SENT-NAME STORED-NAME SOURCE COPY [last | SENDER-TEXT]: one file of a batch as both
# screens show it during the receiver's pause after the file. Meanwhile the sender shows its
# transfer screen only after the last file; after any other it has gone on to the next name
# stage, or shows SENDER-TEXT (the report on an entry that failed to open).
one_file() {
    local sent=$1 stored=$2 source=$3 copy=$4 meanwhile=${5:-"A:6=:Sending filename ...."}
    local blocks=$((($(stat -c %s "$source") + 127) / 128))
    local -a sender=("$meanwhile")
    if [[ $meanwhile == last ]]; then
        sender=("A:6=:Transmitting file $sent to ${machine_names[$sender_machine]}"
            "A:10=:$(counter_row "Blocks transmitted : " "$blocks")"
            "A:12=:$(counter_row "Blocks repeated : " 0)"
            "A:20=:File $sent transmitted")
    fi
    wait_seen 30 "A:4=:Transmit file to ${machine_names[$sender_machine]}" "${sender[@]}" \
        "B:4=:Receive file from ${machine_names[$receiver_machine]}" \
        "B:6=:Receiving file $stored from ${machine_names[$receiver_machine]}" \
        "B:10=:$(counter_row "Blocks received: " "$blocks")" \
        "B:12=:$(counter_row "Blocks repeated : " 0)" \
        "B:20=:File $stored received"
    pending_copies+=("$source" "$copy")
}

# end_batch: both back at their machine menus, then the copies are compared.
end_batch() {
    at_machine_menu 15 A B
    local i
    for ((i = 0; i < ${#pending_copies[@]}; i += 2)); do
        same_padded "${pending_copies[i]}" "${pending_copies[i + 1]}"
    done
    pending_copies=()
    key A 3
    key B "$([[ $receiver_machine == 4 ]] && echo 2 || echo 3)"
    wait_seen 10 "A:0:Exit to system" "B:0:Exit to system"
}
pending_copies=()

# By pattern: the listing, a key that is no answer (ignored), Y; names kept by "*.*".
sender_machine=3 receiver_machine=3
transmit_from 3 "*.TXT"
wait_seen 10 "A:3=:The following files have been selected:" "A:4=:" \
    "A:5=:ALPHA   .TXT BRAVO   .TXT CHARLIE .TXT" "A:6=:" \
    "A:7=:Is this selection correct(Y/N): "
rung=$(bells A)
key A X
sleep 0.2
expect_row A 7 "Is this selection correct(Y/N):"
[[ $(bells A) == "$rung" ]] || fail "a key that is no answer to the selection question rang"
receive_as 3 "*.*"
wait_seen 10 "B:4=:Receive file from IBM PC" "B:6=:Waiting for filename ....."
key A y
one_file "ALPHA   .TXT" "ALPHA   .TXT" "$work/A/a/ALPHA.TXT" "$work/B/a/ALPHA.TXT"
one_file "BRAVO   .TXT" "BRAVO   .TXT" "$work/A/a/BRAVO.TXT" "$work/B/a/BRAVO.TXT"
one_file "CHARLIE .TXT" "CHARLIE .TXT" "$work/A/a/CHARLIE.TXT" "$work/B/a/CHARLIE.TXT" last
end_batch
[[ ! -e $work/B/a/DATA.BIN ]] || fail "DATA.BIN was sent, though *.TXT does not match it"

# By list file, from the KAL TAMBREL menu to the KAL VOLANT 1 menu, stored on drive B: the
# missing entry is reported on the sender's screen and skipped, the batch goes on; an item in
# lower case travels and is stored as it was written.
printf 'DATA.BIN, CHARLIE.TXT\r\nMISSING.TXT\r\nbravo.txt\r\n' >"$work/A/a/LIST.LST"
sender_machine=1 receiver_machine=2
transmit_from 1 "@LIST.LST"
wait_seen 10 "A:6:Sending filename ...."
receive_as 2 "B:*.*"
one_file "DATA    .BIN" "B:DATA    .BIN" "$work/A/a/DATA.BIN" "$work/B-drive/DATA.BIN"
one_file "CHARLIE .TXT" "B:CHARLIE .TXT" "$work/A/a/CHARLIE.TXT" "$work/B-drive/CHARLIE.TXT" \
    "A:6=:ERROR : SPECIFIED FILE DOES NOT EXIST (MISSING .TXT)"
one_file "bravo   .txt" "B:bravo   .txt" "$work/A/a/BRAVO.TXT" "$work/B-drive/bravo.txt" last
end_batch

# A receive pattern that changes the names: "*.OUT"; the sender's pattern names drive A:.
sender_machine=2 receiver_machine=4
transmit_from 2 "A:*.TXT"
wait_seen 10 "A:5=:ALPHA   .TXT BRAVO   .TXT CHARLIE .TXT" "A:7=:Is this selection correct(Y/N): "
key A Y
receive_as 4 "*.OUT"
one_file "A:ALPHA   .TXT" "ALPHA   .OUT" "$work/A/a/ALPHA.TXT" "$work/B/a/ALPHA.OUT"
one_file "A:BRAVO   .TXT" "BRAVO   .OUT" "$work/A/a/BRAVO.TXT" "$work/B/a/BRAVO.OUT"
one_file "A:CHARLIE .TXT" "CHARLIE .OUT" "$work/A/a/CHARLIE.TXT" "$work/B/a/CHARLIE.OUT" last
end_batch

# The same batch again into names that exist: Y replaces ALPHA.TXT, N and a replacement name
# store BRAVO.TXT as NEWNAME.TXT, Y replaces CHARLIE.TXT. The old files are first made
# longer than the new ones, so a tail left behind would show.
make_file "$work/B/a/ALPHA.TXT" 3000
make_file "$work/B/a/BRAVO.TXT" 3000
sender_machine=3 receiver_machine=3
transmit_from 3 "*.TXT"
wait_seen 10 "A:7=:Is this selection correct(Y/N): "
key A Y
receive_as 3 "*.*"
wait_seen 10 "B:6=:File ALPHA   .TXT already exists - overwrite (Y/N) : "
key B Y
one_file "ALPHA   .TXT" "ALPHA   .TXT" "$work/A/a/ALPHA.TXT" "$work/B/a/ALPHA.TXT"
wait_seen 10 "B:6=:File BRAVO   .TXT already exists - overwrite (Y/N) : "
key B n
wait_seen 10 "B:7=:Enter name for receive file: ?"
type_line B NEWNAME.TXT
one_file "BRAVO   .TXT" "NEWNAME.TXT" "$work/A/a/BRAVO.TXT" "$work/B/a/NEWNAME.TXT"
wait_seen 10 "B:6=:File CHARLIE .TXT already exists - overwrite (Y/N) : "
key B Y
one_file "CHARLIE .TXT" "CHARLIE .TXT" "$work/A/a/CHARLIE.TXT" "$work/B/a/CHARLIE.TXT" last
end_batch
[[ $(stat -c %s "$work/B/a/BRAVO.TXT") == 3000 ]] || fail "the refused BRAVO.TXT was changed"

key A 6
key B 6
wait_exit A
wait_exit B
finish "$script_name"
