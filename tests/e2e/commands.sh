#!/usr/bin/env bash
# tavren send and tavren receive over the line simulator: against a menu station in tmux (a
# single file and a batch each way, a refused overwrite, a remote abort, Ctrl-C, a faulty
# line), command to command with a 1 MB file, and the statuses of a time-out, a file too large
# to send, a line that cannot be opened and bad usage. Files, exit statuses, standard output
# (--list) and the messages on standard error are checked; the menu station's screens show the
# same transfer a second menu station would have caused.
set -euo pipefail

build=${1:?usage: commands.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" commands

cmd_dir=$work/C
mkdir -p "$cmd_dir"
settings_file "$cmd_dir"
cmd_pid=
cmd_pids=()
# A command still running at the end is stopped before the stations and the line go.
commands_cleanup() {
    local pid
    for pid in $(own_children "${cmd_pids[@]}"); do
        pkill -KILL -P "$pid" 2>/dev/null || true
    done
    e2e_cleanup
}
trap commands_cleanup EXIT

# command NAME COMMAND-ARGS...: a command in the background in $cmd_dir, its standard output in
# $work/NAME.out, its standard error in $work/NAME.err and its status in $work/NAME.status.
command_start() {
    local name=$1
    shift
    rm -f "$work/$name.status"
    (
        cd "$cmd_dir"
        set +e
        "$binary" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
        echo $? >"$work/$name.status"
    ) &
    cmd_pid=$!
    cmd_pids+=("$cmd_pid")
}

# command_status NAME SECONDS: waits for the command to end and prints its status.
command_status() {
    local name=$1 deadline=$(($(now_ms) + $2 * 1000))
    while [[ ! -s $work/$name.status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
    if [[ ! -s $work/$name.status ]]; then
        fail "$name did not end in $2 s: $(cat "$work/$name.err")"
        kill -TERM "$cmd_pid" 2>/dev/null || true
        echo none
        return
    fi
    cat "$work/$name.status"
}

# expect_status NAME SECONDS WANT
expect_status() {
    local got
    got=$(command_status "$1" "$2")
    [[ $got == "$3" ]] || fail "$1: exit status $got, expected $3 ($(tr '\n' '|' <"$work/$1.err"))"
}

expect_output() {
    local got
    got=$(cat "$work/$1.out")
    [[ $got == "$2" ]] || fail "$1: standard output '$got', expected '$2'"
}

# expect_error_line NAME TEXT: TEXT on standard error, read across the breaks of its wrapping
# (a long path may be broken after a slash), blanks left out of the comparison.
expect_error_line() {
    local want
    want=$(tr -d ' ' <<<"$2")
    unwrapped "$work/$1.err" | tr -d ' ' | grep -qF -- "$want" ||
        fail "$1: no '$2' on standard error: $(cat "$work/$1.err")"
}

# Every line on standard error within 80 columns, wrapped at words.
expect_narrow() {
    local wide
    wide=$(awk 'length > 80' "$work/$1.err")
    [[ -z $wide ]] || fail "$1: lines over 80 columns on standard error: $wide"
}

# ---- against a menu station on machine 3, over a clean unpaced line
start_line --bps 0
start_station M "$work/M/a" "$line_b" --pause-step-us 10 --poll-budget-ms 1000
machine_menu M 3

# menu_receive ENTRY: the menu station asks for a file or a batch.
menu_receive() {
    key M 2
    wait_seen 10 "M:6=:Enter name for receive file(s): ?"
    type_line M "$1"
}

# menu_transmit ENTRY: the menu station sends; a pattern's selection is confirmed.
menu_transmit() {
    key M 1
    wait_seen 10 "M:6=:Enter name of file(s) to transmit: ?"
    type_line M "$1"
    if [[ $1 == *[*?]* ]]; then
        wait_seen 10 "M:0:Is this selection correct(Y/N):"
        key M Y
    fi
}

# Single file, command to menu.
make_file "$cmd_dir/ONE.BIN" 1000
menu_receive ONE.OUT
command_start send1 send --com1 "$line_a" --machine 3 --list ONE.BIN
expect_status send1 30 0
wait_seen 10 "M:20=:File ONE.OUT received"
at_machine_menu 10 M
same_padded "$cmd_dir/ONE.BIN" "$work/M/a/ONE.OUT"
expect_output send1 "ONE.BIN"
# Not a terminal: one line per file, at its end.
expect_error_line send1 "ONE.BIN  sent: blocks 8  repeats 0  1000 bytes"

# Batch of several names, command to menu, under the machine's name.
make_file "$cmd_dir/ALPHA.TXT" 300
make_file "$cmd_dir/BRAVO.BIN" 5000
menu_receive "*.*"
command_start send2 send --com1 "$line_a" --machine ibm --list ALPHA.TXT BRAVO.BIN
expect_status send2 30 0
at_machine_menu 20 M
same_padded "$cmd_dir/ALPHA.TXT" "$work/M/a/ALPHA.TXT"
same_padded "$cmd_dir/BRAVO.BIN" "$work/M/a/BRAVO.BIN"
expect_output send2 $'ALPHA.TXT\nBRAVO.BIN'

# A pattern and a list file, command to menu, renamed by the menu's receive pattern.
# A list file whose lines end in CR LF and in LF alone.
printf 'ALPHA.TXT\r\nONE.BIN\n' >"$cmd_dir/FILES.LST"
menu_receive "*.PAT"
command_start send3 send --com1 "$line_a" --machine 3 --list "*.TXT"
expect_status send3 30 0
at_machine_menu 20 M
same_padded "$cmd_dir/ALPHA.TXT" "$work/M/a/ALPHA.PAT"
expect_output send3 "ALPHA.TXT"
menu_receive "*.LST"
command_start send4 send --com1 "$line_a" --machine 3 @FILES.LST
expect_status send4 30 0
at_machine_menu 20 M
same_padded "$cmd_dir/ALPHA.TXT" "$work/M/a/ALPHA.LST"
same_padded "$cmd_dir/ONE.BIN" "$work/M/a/ONE.LST"

# Single file, menu to command.
make_file "$work/M/a/NOTE.TXT" 700
command_start recv1 receive --com1 "$line_a" --machine 3 --list NOTE.IN
menu_transmit NOTE.TXT
expect_status recv1 30 0
at_machine_menu 20 M
same_padded "$work/M/a/NOTE.TXT" "$cmd_dir/NOTE.IN"
expect_output recv1 "NOTE.IN"

# Batch, menu to command, the names shaped by the command's pattern.
make_file "$work/M/a/PART1.DAT" 2000
make_file "$work/M/a/PART2.DAT" 0
command_start recv2 receive --com1 "$line_a" --machine 3 --list "*.CPY"
menu_transmit "PART?.DAT"
expect_status recv2 30 0
at_machine_menu 20 M
same_padded "$work/M/a/PART1.DAT" "$cmd_dir/PART1.CPY"
same_padded "$work/M/a/PART2.DAT" "$cmd_dir/PART2.CPY"
expect_output recv2 $'PART1.CPY\nPART2.CPY'

# A refused overwrite: the second file's name exists. The command ends with a local abort and
# names the file; the menu station sees the remote abort; the existing file is untouched and
# the first file arrived.
rm -f "$cmd_dir/PART1.CPY"
echo "keep me" >"$cmd_dir/PART2.CPY"
command_start recv3 receive --com1 "$line_a" --machine 3 --list "*.CPY"
menu_transmit "PART?.DAT"
expect_status recv3 30 4
wait_seen 10 "M:20=:Remote ABORT detected"
at_machine_menu 20 M
same_padded "$work/M/a/PART1.DAT" "$cmd_dir/PART1.CPY"
[[ $(cat "$cmd_dir/PART2.CPY") == "keep me" ]] || fail "the refused file was changed"
expect_error_line recv3 "PART2.CPY exists and was left as it was"
expect_output recv3 "PART1.CPY"

# The same with --overwrite: replaced.
command_start recv4 receive --com1 "$line_a" --machine 3 --overwrite "*.CPY"
menu_transmit "PART?.DAT"
expect_status recv4 30 0
at_machine_menu 20 M
same_padded "$work/M/a/PART2.DAT" "$cmd_dir/PART2.CPY"

# A single file whose name exists: refused before a block moves, the waiting menu sender
# cancelled.
cp "$cmd_dir/NOTE.IN" "$work/NOTE.KEPT"
menu_transmit NOTE.TXT
wait_seen 10 "M:6=:File NOTE.TXT open .... ready to transmit"
command_start recv5 receive --com1 "$line_a" --machine 3 NOTE.IN
expect_status recv5 10 4
wait_seen 10 "M:20=:Remote ABORT detected"
expect_error_line recv5 "NOTE.IN exists and was left as it was"
at_machine_menu 20 M
cmp -s "$cmd_dir/NOTE.IN" "$work/NOTE.KEPT" || fail "the refused single file was changed"

# ---- a line paced at 9600 bit/s: cancels in the middle of a file
exit_station M
tm kill-session -t M
start_line --bps 9600
start_station M "$work/M/a" "$line_b" --pause-step-us 10 --poll-budget-ms 1000
machine_menu M 3
make_file "$cmd_dir/BIG.BIN" 60000


# Escape at the menu receiver: the command sees the remote abort.
menu_receive CUT.BIN
command_start abort1 send --com1 "$line_a" --machine 3 BIG.BIN
wait_blocks M 5 20
key M Escape
expect_status abort1 20 3
wait_seen 10 "M:20=:Local ABORT detected"
at_machine_menu 20 M
expect_error_line abort1 "BIG.BIN  the partner aborted"

# Ctrl-C (SIGINT) at the command: CAN first, the menu receiver sees the remote abort.
menu_receive CUT2.BIN
command_start abort2 send --com1 "$line_a" --machine 3 BIG.BIN
wait_blocks M 5 20
pkill -INT -P "$cmd_pid" -x tavren || fail "no command to interrupt"
expect_status abort2 10 4
wait_seen 10 "M:20=:Remote ABORT detected"
at_machine_menu 20 M
prefix_blocks "$cmd_dir/BIG.BIN" "$work/M/a/CUT2.BIN"
# The sender's figures are those of the moment it was stopped: the blocks the partner stored,
# but for one whose ACK may still have been on its way.
sent_blocks=$(sed -n 's/^BIG.BIN  aborted here: blocks \([0-9]*\) .*/\1/p' "$work/abort2.err")
stored_blocks=$(($(stat -c %s "$work/M/a/CUT2.BIN") / 128))
if [[ -z $sent_blocks ]] || ((sent_blocks < 5 || stored_blocks - sent_blocks > 1 ||
    sent_blocks > stored_blocks)); then
    fail "Ctrl-C after $stored_blocks blocks stored: $(cat "$work/abort2.err")"
fi

# ---- a faulty line: lost, flipped and doubled bytes, which the protocol repairs (no garbage:
# a random CAN where a reply or frame begins would cancel the transfer, as it must)
exit_station M
tm kill-session -t M
start_line --bps 19200 --drop 0.0003 --flip 0.0003 --dup 0.0003 --seed 7
start_station M "$work/M/a" "$line_b" --pause-step-us 10 --poll-budget-ms 300
machine_menu M 3
make_file "$cmd_dir/NOISY.BIN" 20000
make_file "$cmd_dir/NOISY.TXT" 3000
menu_receive "*.*"
command_start noisy send --com1 "$line_a" --machine 3 --poll-budget-ms 300 NOISY.BIN NOISY.TXT
expect_status noisy 120 0
at_machine_menu 30 M
same_padded "$cmd_dir/NOISY.BIN" "$work/M/a/NOISY.BIN"
same_padded "$cmd_dir/NOISY.TXT" "$work/M/a/NOISY.TXT"
grep -q "repeats [1-9]" "$work/noisy.err" || fail "the faulty line caused no repeat: $(cat "$work/noisy.err")"
exit_station M

# ---- command to command, 1 MB, unpaced: a single-file transfer, so the receiver names it
start_line --bps 0
rcv_dir=$work/R
mkdir -p "$rcv_dir"
head -c 1000000 /dev/urandom >"$cmd_dir/MEGA.BIN"
rm -f "$work/pair.status"
(
    cd "$rcv_dir"
    set +e
    "$binary" receive --com1 "$line_b" --machine 3 --list MEGA.BIN >"$work/pair.out" 2>"$work/pair.err"
    echo $? >"$work/pair.status"
) &
cmd_pids+=($!)
command_start mega send --com1 "$line_a" --machine 3 --list MEGA.BIN
expect_status mega 60 0
expect_status pair 20 0
same_padded "$cmd_dir/MEGA.BIN" "$rcv_dir/MEGA.BIN"
expect_output pair "MEGA.BIN"
# Both ends name the same CRC-32 of the blocks as they travelled, and it is the crc32 tool's of
# the stored copy (the padded file).
crc_tx=$(unwrapped "$work/mega.err" | sed -n 's/^MEGA\.BIN sent: .* crc32 \([0-9a-f]\{8\}\)$/\1/p')
crc_rx=$(unwrapped "$work/pair.err" | sed -n 's/^MEGA\.BIN received: .* crc32 \([0-9a-f]\{8\}\)$/\1/p')
[[ -n $crc_tx && $crc_tx == "$crc_rx" ]] ||
    fail "the ends' CRC-32: '$crc_tx' and '$crc_rx' ($(cat "$work/mega.err" "$work/pair.err"))"
[[ $crc_rx == "$(crc32 "$rcv_dir/MEGA.BIN")" ]] ||
    fail "CRC-32 $crc_rx, the crc32 tool's of the copy $(crc32 "$rcv_dir/MEGA.BIN")"

# Both ends on standard input and output, as terminal programs hand their ports over: 64 KiB
# crosses in well under a second when each answer wakes its wait, and in minutes when the wait
# for it leaves descriptor 0 out.
head -c 65536 /dev/urandom >"$cmd_dir/STDIO.BIN"
rm -f "$rcv_dir/STDIO.BIN"
stdio_pids=()
for end in rx tx; do
    (
        set +e
        case $end in
            rx) cd "$rcv_dir" && "$binary" receive --com1 - --machine 3 STDIO.BIN <>"$line_b" >&0 ;;
            tx) cd "$cmd_dir" && "$binary" send --com1 - --machine 3 STDIO.BIN <>"$line_a" >&0 ;;
        esac 2>"$work/stdio-$end.err"
        echo $? >"$work/stdio-$end.status"
    ) &
    stdio_pids+=($!)
    cmd_pids+=($!)
done
expect_status stdio-tx 20 0
expect_status stdio-rx 10 0
# Ends that did not finish are stopped, so that the next transfers have the line to themselves.
for pid in $(own_children "${stdio_pids[@]}"); do pkill -TERM -P "$pid" 2>/dev/null || true; done
same_padded "$cmd_dir/STDIO.BIN" "$rcv_dir/STDIO.BIN"

# Names of --list that cannot be written (a full disk, standard output closed, a reader that
# has gone) make a failure with one line on standard error, though the file arrived.
head -c 3000 /dev/urandom >"$cmd_dir/SMALL.BIN"
for sink in full closed pipe; do
    rm -f "$rcv_dir/SMALL.BIN" "$work/$sink.status"
    (
        cd "$rcv_dir"
        set +e
        receive=("$binary" receive --com1 "$line_b" --machine 3 --list SMALL.BIN)
        case $sink in
            full) "${receive[@]}" >/dev/full 2>"$work/$sink.err" ;;
            closed) "${receive[@]}" >&- 2>"$work/$sink.err" ;;
            pipe) "${receive[@]}" 2>"$work/$sink.err" | head -c 0 ;;
        esac
        echo "${PIPESTATUS[0]}" >"$work/$sink.status"
    ) &
    cmd_pids+=($!)
    command_start "small-$sink" send --com1 "$line_a" --machine 3 SMALL.BIN
    expect_status "small-$sink" 30 0
    expect_status "$sink" 20 1
    same_padded "$cmd_dir/SMALL.BIN" "$rcv_dir/SMALL.BIN"
    expect_error_line "$sink" "tavren: cannot write standard output: "
    [[ $(grep -c "cannot write" "$work/$sink.err") == 1 ]] ||
        fail "$sink: not one line: $(cat "$work/$sink.err")"
done

# A receiver ended (SIGTERM) in its linger after the last ACK has delivered the file: it says
# so with status 0, as the sender does, instead of an abort that never happened.
start_line --bps 600
head -c 100 /dev/urandom >"$cmd_dir/LINGER.BIN"
command_start linger-rx receive --com1 "$line_b" --machine 3 --speed 600 "$rcv_dir/LINGER.BIN"
linger_rx=$cmd_pid
command_start linger-tx send --com1 "$line_a" --machine 3 --speed 600 LINGER.BIN
expect_status linger-tx 20 0
pkill -TERM -P "$linger_rx" -x tavren || fail "the receiver ended before its linger was over"
expect_status linger-rx 10 0
same_padded "$cmd_dir/LINGER.BIN" "$rcv_dir/LINGER.BIN"
start_line --bps 0

# Both ends chose other kinds of transfer: the receiver refuses every frame, nothing gets on,
# and its time-out ends it; the sender sees the remote abort.
command_start kinds receive --com1 "$line_b" --machine 3 --timeout 6 "*.*"
rm -f "$work/other.status"
(
    cd "$cmd_dir"
    set +e
    "$binary" send --com1 "$line_a" --machine 3 ALPHA.TXT >"$work/other.out" 2>"$work/other.err"
    echo $? >"$work/other.status"
) &
cmd_pids+=($!)
expect_status kinds 20 5
expect_status other 10 3
# The sender is told once why the partner refuses, and names the file the partner aborted; the
# receiver names its time-out and its likely causes.
(($(unwrapped "$work/other.err" | grep -c "both ends must choose single file or batch") == 1)) ||
    fail "the refusal notice not given once: $(cat "$work/other.err")"
expect_error_line other "ALPHA.TXT  the partner aborted: blocks 0"
expect_error_line kinds "timed out after 6 s with nothing moving"
expect_error_line kinds "likely causes: the two ends chose different kinds of transfer"
for name in kinds other mega pair; do expect_narrow "$name"; done

# Host paths: a single file by any path and name, a batch under the files' 8 + 3 names into
# another directory.
mkdir -p "$work/src dir" "$work/out dir" "$work/into"
make_file "$work/src dir/a long name.tar.gz" 3000
make_file "$work/src dir/hello.txt" 700
make_file "$work/src dir/Other.Bin" 200
command_start hostr receive --com1 "$line_b" --machine 3 "$work/out dir/copy of it.bin"
command_start hosts send --com1 "$line_a" --machine 3 "$work/src dir/a long name.tar.gz"
expect_status hosts 20 0
expect_status hostr 20 0
same_padded "$work/src dir/a long name.tar.gz" "$work/out dir/copy of it.bin"
expect_error_line hosts "$work/src dir/a long name.tar.gz  sent: blocks 24"
command_start batchr receive --com1 "$line_b" --machine 3 --list --into "$work/into"
command_start batchs send --com1 "$line_a" --machine 3 "$work/src dir/hello.txt" \
    "$work/src dir/Other.Bin"
expect_status batchs 20 0
expect_status batchr 20 0
same_padded "$work/src dir/hello.txt" "$work/into/HELLO.TXT"
same_padded "$work/src dir/Other.Bin" "$work/into/OTHER.BIN"
expect_output batchr $'HELLO.TXT\nOTHER.BIN'

# ---- statuses without a partner
# Nobody answers: the time-out is a local abort of its own status, within its seconds.
start=$(now_ms)
command_start lonely receive --com1 "$line_a" --machine 3 --timeout 2 ALONE.BIN
expect_status lonely 15 5
(($(now_ms) - start < 10000)) || fail "the 2 s time-out took $(($(now_ms) - start)) ms"
# Before anything else, one line says what the command waits on, and when it gives up.
expect_error_line lonely "tavren: receive over $line_a at 9600 bit/s from the IBM PC (machine 3): asking the partner for the first block; gives up after 2 s with nothing moving"
# A batch receive that timed out had no block to time: no "0.0 s".
command_start lonelybatch receive --com1 "$line_a" --machine 3 --timeout 1 '*.*'
expect_status lonelybatch 15 5
expect_error_line lonelybatch "first name of a batch; gives up after 1 s"
! grep -q " s  " "$work/lonelybatch.err" || fail "a time for no block: $(cat "$work/lonelybatch.err")"
# Without --com1 the line is /dev/ttyS0, and the command says so whether it opens or not.
command_start nocom1 send --machine 3 --timeout 1 ALPHA.TXT
command_status nocom1 15 >/dev/null
expect_error_line nocom1 "(no --com1 given"
command_start lonely2 send --com1 "$line_a" --machine 3 --timeout 1 ALPHA.TXT
expect_status lonely2 15 5
# A missing file is a file error; a line that cannot be opened and bad usage have theirs.
command_start missing send --com1 "$line_a" --machine 3 NOSUCH.BIN
expect_status missing 10 6
expect_error_line missing "NOSUCH.BIN  cannot be read: No such file or directory"
command_start noline send --com1 "$work/no-such-line" --machine 3 ALPHA.TXT
expect_status noline 10 7
# A file of more blocks than a transfer can number is refused before the line is opened.
truncate -s $((32767 * 128 + 1)) "$cmd_dir/HUGE.BIN"
command_start huge send --com1 "$work/no-such-line" --machine 3 HUGE.BIN
expect_status huge 10 6
expect_error_line huge "HUGE.BIN has more than 32,767 blocks: too large to send (error 6)"
command_start apple send --com1 "$line_a" --machine apple ALPHA.TXT
expect_status apple 10 2
expect_error_line apple "machine 4 (apple): the APPLE ][/][e only sends to this machine; use tavren receive"
command_start badspeed receive --com1 "$line_a" --machine 1 --speed 1000
expect_status badspeed 10 2
# Refused before the line is opened, at once, naming the cause.
command_start nodrive receive --com1 "$line_a" --machine 3 'C:*.*'
expect_status nodrive 5 2
expect_error_line nodrive "drive C: is not given"
command_start longname receive --com1 "$line_a" --machine 3 --drive "A=$cmd_dir" toolongname.bin
expect_status longname 5 2
expect_error_line longname "'toolongname.bin' is no DOS 8 + 3 name"
command_start nobatchname send --com1 "$line_a" --machine 3 ALPHA.TXT "$work/src dir/a long name.tar.gz"
expect_status nobatchname 5 2
expect_error_line nobatchname "has no DOS 8 + 3 name to go on the line"
command_start nointo receive --com1 "$line_a" --machine 3 --into "$work/no-such-dir"
expect_status nointo 5 2
mkdir -p "$work/folder.bin"
command_start unreadable send --com1 "$line_a" --machine 3 "$work/folder.bin"
expect_status unreadable 5 6
expect_error_line unreadable "$work/folder.bin  cannot be read: not a plain file"
# A receive that stores nothing leaves nothing: the same command ends the same way again.
for run in 1 2; do
    command_start "junk$run" receive --com1 "$line_a" --machine 3 --timeout 1 JUNK.BIN
    expect_status "junk$run" 15 5
    [[ ! -e $cmd_dir/JUNK.BIN ]] || fail "a receive that timed out left JUNK.BIN behind"
done
# A trace to a FIFO that no program reads is refused at once, by the menu program too.
mkfifo "$work/unread.fifo"
command_start fifo send --com1 "$line_a" --machine 3 --trace "$work/unread.fifo" ALPHA.TXT
expect_status fifo 10 2
expect_error_line fifo "--trace $work/unread.fifo: a FIFO that no program reads"
set +e
timeout 10 "$binary" --com1 pty --trace "$work/unread.fifo" </dev/null >/dev/null 2>"$work/menu-fifo.err"
menu_status=$?
set -e
[[ $menu_status == 2 ]] || fail "menu program with an unread FIFO: status $menu_status"
expect_error_line menu-fifo "--trace $work/unread.fifo: a FIFO that no program reads"
# The bytes of a transfer go to its user alone: the line itself is never its trace, a link is
# never followed, another user's file never written.
command_start selftrace send --com1 "$line_a" --machine 3 --trace "$(readlink -f "$line_a")" \
    ALPHA.TXT
expect_status selftrace 10 2
expect_error_line selftrace ": the serial line itself, not a trace file"
echo precious >"$work/kept"
ln -s "$work/kept" "$work/trace.link"
command_start linktrace send --com1 "$line_a" --machine 3 --trace "$work/trace.link" ALPHA.TXT
expect_status linktrace 10 2
expect_error_line linktrace "--trace $work/trace.link: a symbolic link, not followed"
if (($(id -u) == 0)); then
    chown 65534:65534 "$work/kept"
    chmod 666 "$work/kept"
    command_start theirs send --com1 "$line_a" --machine 3 --trace "$work/kept" ALPHA.TXT
    expect_status theirs 10 2
    expect_error_line theirs "--trace $work/kept: a file of another user, not written"
fi
[[ $(cat "$work/kept") == precious ]] || fail "a refused trace file was written"
# A port beyond 16 bits is refused, not wrapped round to another port.
command_start bigport receive --com1 tcp-listen:99999 --machine 3 ALONE.BIN
expect_status bigport 10 2
expect_error_line bigport "tcp-listen:99999: the port must be 0 to 65535"

# Standard input and output as the line, as a terminal program hands it over. A partner whose
# last word was a cancel and that asks no more has gone: the send ends after two poll budgets
# with status 3, instead of waiting for a NAK that never comes. A line that its terminal program
# closed is gone for good: status 7.
for stdio in cancel closed; do
    case $stdio in
        cancel) left='\x15\x18' hold=12 want=3 words="ALPHA.TXT  the partner aborted" ;;
        closed) left='\x15' hold=0 want=7 words="standard input or output was closed: the line is gone" ;;
    esac
    started=$(now_ms)
    (
        cd "$cmd_dir"
        set +e
        { printf '%b' "$left"; sleep "$hold" 2>/dev/null; } | "$binary" send --com1 - --machine 3 ALPHA.TXT \
            >/dev/null 2>"$work/stdio-$stdio.err"
        echo "${PIPESTATUS[1]} $(($(now_ms) - started))" >"$work/stdio-$stdio.status"
    ) &
    cmd_pids+=($!)
    deadline=$(($(now_ms) + 15000))
    while [[ ! -s $work/stdio-$stdio.status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
    read -r got took <"$work/stdio-$stdio.status" 2>/dev/null || got="none after 15 s"
    [[ $got == "$want" ]] || fail "stdio $stdio: status $got, expected $want"
    expect_error_line "stdio-$stdio" "$words"
    [[ $stdio != cancel ]] || ((took >= 6000)) || fail "stdio cancel: ended after $took ms"
done

# A quick run of blocks and then a partner that pauses: the blocks held back to be written
# together are on the disk a moment later, not only when the file ends.
frames() {
    python3 -c '
import sys
for n in range(1, 4):
    data = bytes((n * 7 + i) % 256 for i in range(128))
    sys.stdout.buffer.write(bytes([1, n, 255 - n]) + data + bytes([sum(data) % 256, 0x15]))'
}
mkdir -p "$work/held"
(
    cd "$work/held"
    set +e
    { sleep 1; frames; sleep 3; printf '\x04'; sleep 1; } |
        "$binary" receive --com1 - --machine 3 HELD.BIN >/dev/null 2>"$work/held.err"
    echo "${PIPESTATUS[1]}" >"$work/held.status"
) &
cmd_pids+=($!)
sleep 2.5
held_size=$(stat -c %s "$work/held/HELD.BIN" 2>/dev/null || echo none)
[[ $held_size == 384 ]] || fail "a pause after three quick blocks: $held_size bytes on the disk, not 384"
deadline=$(($(now_ms) + 10000))
while [[ ! -s $work/held.status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
[[ $(cat "$work/held.status" 2>/dev/null) == 0 ]] ||
    fail "the paused receive ended with $(cat "$work/held.status" 2>/dev/null): $(cat "$work/held.err")"

# A partner's name frame through standard input and output as the line: 11 name bytes given in
# hex, the frame built around them.
name_frame() {
    python3 -c '
import sys
name = bytes.fromhex(sys.argv[1])
sys.stdout.buffer.write(bytes([2, 0x24]) + name + bytes([sum(name) % 256, 4]))' "$1"
}

# line_receive NAME DIR BYTES-HEX AFTER RECEIVE-ARGS...: a receive in DIR whose partner sends one
# name frame, then what AFTER prints (a shell function, or true); the line's bytes from the
# receive in $work/NAME.line, its standard error in $work/NAME.err, its status in
# $work/NAME.status.
line_receive() {
    local name=$1 dir=$2 hex=$3 after=$4
    shift 4
    (
        cd "$dir"
        set +e
        # The partner's bytes after a refusal find the line gone: that is no fault of theirs.
        { sleep 1; name_frame "$hex"; sleep 0.5; "$after"; sleep 1; } 2>/dev/null |
            timeout 20 "$binary" receive --com1 - --machine ibm "$@" >"$work/$name.line" \
                2>"$work/$name.err"
        echo "${PIPESTATUS[1]}" >"$work/$name.status"
    )
}

# The name bytes from the line are a DOS name and nothing else, as at the menus: one that holds
# anything else is answered with ACK and CAN, written nowhere, in the receiving folder or
# outside it, with or without --into and --overwrite, and named with its bytes escaped.
mkdir -p "$work/names/cwd/into"
printf 'mine' >"$work/names/VICTI.M.X"
chmod 600 "$work/names/VICTI.M.X"
# An absolute path lands outside the test's own directory: looked for only when it was not there.
[[ ! -e /tmp/PWN..ED ]] && pwn=/tmp/PWN..ED || pwn=
hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
# The rest of a batch a partner sends after the name: three blocks, the file's end, the batch's.
whole() {
    frames
    sleep 0.5
    printf '\x04'
    sleep 0.5
    printf '\x02%%\x04'
}
for case in "--into into:../ESC1.ABC" "--overwrite:../VICTIM.X" \
    "--overwrite --into into:/tmp/PWN.ED" $'--into into:\e[2JBAD TXT'; do
    args=${case%%:*} bytes=${case#*:}
    # shellcheck disable=SC2086
    line_receive hostile "$work/names/cwd" "$(hex "$bytes")" whole $args '*.*'
    [[ $(cat "$work/hostile.status") == 6 ]] ||
        fail "name '$bytes' ($args): status $(cat "$work/hostile.status"): $(cat "$work/hostile.err")"
    [[ $(od -An -tx1 "$work/hostile.line" | tr -d ' \n') == *0618 ]] ||
        fail "name '$bytes' ($args): the line did not end in ACK CAN: $(od -An -tx1 "$work/hostile.line")"
    expect_error_line hostile "from the line is no DOS name"
    ! grep -q $'\e' "$work/hostile.err" || fail "name '$bytes': an escape byte on standard error"
    listing=$(cd "$work/names" && find . | sort | tr '\n' ' ')
    [[ $listing == ". ./VICTI.M.X ./cwd ./cwd/into " ]] ||
        fail "name '$bytes' ($args) left: $listing"
    [[ -z $pwn || ! -e $pwn ]] || fail "name '$bytes' ($args) made $pwn"
    [[ $(cat "$work/names/VICTI.M.X") == mine && $(stat -c %a "$work/names/VICTI.M.X") == 600 ]] ||
        fail "name '$bytes' ($args) changed a file outside the folder"
done
expect_error_line hostile 'the name "\x1B[2JBAD .TXT" from the line is no DOS name: '"'"'\x1B'"'"' is a character no DOS name holds (error 64)'

# A link or a FIFO standing at the arriving name: named as what it is, never written through or
# waited on.
printf 'target' >"$work/names/target"
ln -s ../../target "$work/names/cwd/into/LINK.TXT"
mkfifo "$work/names/cwd/into/PIPE.TXT"
for standing in "LINK.TXT:a symbolic link" "PIPE.TXT:a FIFO"; do
    file=${standing%%:*}
    line_receive standing "$work/names/cwd" "$(hex "${file%.TXT}    TXT")" true --overwrite \
        --into into '*.*'
    [[ $(cat "$work/standing.status") == 6 ]] || fail "$file: status $(cat "$work/standing.status")"
    expect_error_line standing "$file is ${standing#*:}, not a plain file (error 72)"
done
[[ $(cat "$work/names/target") == target ]] || fail "a received file was written through a link"
rm -f "$work/names/cwd/into/LINK.TXT" "$work/names/cwd/into/PIPE.TXT"

# A file deleted while it arrives is no delivery; a file whose transfer ended early keeps its
# blocks, and the report says so.
gone() {
    frames
    sleep 0.5
    rm -f "$work/names/cwd/into/GONE.TXT"
    printf '\x04'
    sleep 0.5
    printf '\x02%%\x04'
}
cut() { frames; sleep 0.5; printf '\x18\x18'; }
line_receive gone "$work/names/cwd" "$(hex "GONE    TXT")" gone --into into '*.*'
[[ $(cat "$work/gone.status") == 6 ]] || fail "a deleted file: status $(cat "$work/gone.status")"
expect_error_line gone "GONE.TXT  arrived, but it was deleted or renamed meanwhile"
line_receive cut "$work/names/cwd" "$(hex "CUT     TXT")" cut --into into '*.*'
[[ $(cat "$work/cut.status") == 3 ]] || fail "a cut file: status $(cat "$work/cut.status")"
expect_error_line cut "kept 3 blocks under CUT.TXT, the file is incomplete"
[[ $(stat -c %s "$work/names/cwd/into/CUT.TXT") == 384 ]] || fail "the cut file's blocks were not kept"

# A receive NAME that is a directory, and a list file's name that the menus would shorten, are
# refused before the line is opened.
for dir in . /; do
    command_start dir receive --com1 "$work/no-such-line" --machine 3 "$dir"
    expect_status dir 5 2
    expect_error_line dir "'$dir' is a directory"
done
printf 'ALPHA.TXT\r\nALPHA.TXTX\r\nAAAAAAAAA\r\n' >"$cmd_dir/LONG.LST"
command_start longitem send --com1 "$work/no-such-line" --machine 3 @LONG.LST
expect_status longitem 5 2
expect_error_line longitem "LONG.LST line 2: 'ALPHA.TXTX' is no DOS 8 + 3 name"
expect_error_line longitem "LONG.LST line 3: 'AAAAAAAAA' is no DOS 8 + 3 name"

# A command given the pseudo-terminal itself, not the simulator's link: when that end is
# pulled the line is lost for good (its number may be the next login's), and the command ends
# with status 7 and says so, instead of waiting for a line that never comes back.
start_line --bps 0
bare=$(readlink -f "$line_b")
command_start bare receive --com1 "$bare" --machine 3 BARE.BIN
sleep 1
pull_line b
expect_status bare 10 7
expect_error_line bare "$bare: the line is gone and is not opened again"

finish "$script_name"
