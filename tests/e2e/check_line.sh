#!/usr/bin/env bash
# tavren check-line over the line simulator's loopback plug (its echo end): a clean line, a
# path that changes and swallows values (--map), a speed the line does not keep, a line where
# nothing comes back; statuses, the report's words, its width. And the word the commands say
# on standard error about a BAUDRATE.DAT they could not take (LF line ends, a directory in its
# place), and none about a missing one or when --speed is given.
set -euo pipefail

build=${1:?usage: check_line.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" check_line

dir=$work/C
mkdir -p "$dir"

# run NAME ARGS...: tavren in $dir, its output in $work/NAME.out and .err; prints its status.
run() {
    local name=$1 status=0
    shift
    (cd "$dir" && exec timeout 60 "$binary" "$@" >"$work/$name.out" 2>"$work/$name.err") ||
        status=$?
    echo "$status"
}
expect_status() { [[ $2 == "$3" ]] || fail "$1: status $2, not $3: $(cat "$work/$1.err")"; }
# has NAME FILE TEXT: the output file holds the text (grep -F, a line of it).
has() { grep -qF -- "$3" "$work/$1.$2" || fail "$1: no '$3' in its $2: $(cat "$work/$1.$2")"; }
# says NAME TEXT: TEXT on standard error, read across the breaks of its wrapping.
says() {
    unwrapped "$work/$1.err" | grep -qF -- "$2" || fail "$1: no '$2' on standard error: $(cat "$work/$1.err")"
}
lacks() { ! grep -qF -- "$3" "$work/$1.$2" || fail "$1: '$3' in its $2"; }
within_80() {
    local long
    long=$(awk 'length > 80' "$work/$1.out" "$work/$1.err")
    [[ -z $long ]] || fail "$1: lines over 80 columns: $long"
}

# A loopback plug on a line paced at 9600 bit/s.
start_line_between "pty:$work/plug" echo --bps 9600
status=$(run clean check-line --com1 "$work/plug" --speed 9600)
expect_status clean "$status" 0
has clean out "9600 bit/s: all 256 values came back unchanged"
has clean out "  Turnaround of one byte: "
has clean out "beyond the byte's own"
has clean out "so the file gets at"
# The table's row for the speed measured, and one projected from it.
grep -qE '^ +9600 +[0-9.]+ ms +9[0-9.]+% ' "$work/clean.out" || fail "clean: no 9600 row"
grep -qE '^ +50 +[0-9.]+ ms\* ' "$work/clean.out" || fail "clean: no projected 50 row"
within_80 clean

# A program in the middle turns LF into CR and swallows XON; at 2400 bit/s over a line
# paced at 9600 the values come back too soon for the speed.
start_line_between "pty:$work/plug" echo --bps 9600 --map 0A:0D,11:
status=$(run mapped check-line --com1 "$work/plug" --speed 9600 --speed 2400)
expect_status mapped "$status" 9
has mapped out "9600 bit/s: 2 values of the 256 came back otherwise: 0Ah as 0Dh, 11h vanished."
has mapped out "2400 bit/s: 2 values of the 256 came back otherwise"
has mapped out "this line"
has mapped out "does not run at the speed"
within_80 mapped

# A plug on a cable that runs at the speed the program sets: every speed kept, and the delay
# beyond each byte's time small (the plug's echo takes no byte time of its own).
start_line_between "pty:$work/plug" echo --bps follow
status=$(run follow check-line --com1 "$work/plug" --speed 9600 --speed 1200)
expect_status follow "$status" 0
has follow out "9600 bit/s: all 256 values came back unchanged"
has follow out "1200 bit/s: all 256 values came back unchanged"
lacks follow out "does not run at the speed"
if ! grep -qE '^ +1200 +[0-4]\.[0-9] ms +9[0-9.]+% ' "$work/follow.out"; then
    fail "follow: the delay at 1200 bit/s is not under 5 ms: $(cat "$work/follow.out")"
fi

# Nothing at the far end.
start_line_between "pty:$work/dead" pty
status=$(run dead check-line --com1 "$work/dead" --speed 9600 --speed 4800)
expect_status dead "$status" 10
has dead out "9600 bit/s: nothing came back within 1.0 s: no loopback plug on the line, no"
has dead out "4800 bit/s: nothing came back"
lacks dead out "Turnaround"
within_80 dead

start_line_between "pty:$work/plug" echo --bps 9600
# --machine takes the machine's speed from BAUDRATE.DAT: IBM PC at 2400 bit/s.
printf ' 10 \r\n 10 \r\n 8 \r\n 10 \r\n\032' >"$dir/BAUDRATE.DAT"
status=$(run machine check-line --com1 "$work/plug" --machine ibm)
has machine out "2400 bit/s: all 256 values"
lacks machine out "9600 bit/s:"
lacks machine err "BAUDRATE.DAT"

# Written with LF line ends: not read, and said; the default speed then.
printf '8\n8\n8\n8\n' >"$dir/BAUDRATE.DAT"
lf_word="tavren: BAUDRATE.DAT was not read: its lines end in LF alone, where each wants CR LF; the line speed is the default, 9600 bit/s"
status=$(run lf_check check-line --com1 "$work/plug" --machine ibm)
expect_status lf_check "$status" 0
says lf_check "$lf_word"
has lf_check out "9600 bit/s: all 256 values"
within_80 lf_check
echo hello >"$dir/HELLO.TXT"
status=$(run lf_send send --com1 "$work/plug" --machine ibm --timeout 1 HELLO.TXT)
expect_status lf_send "$status" 5
says lf_send "$lf_word"
status=$(run lf_speed send --com1 "$work/plug" --machine ibm --speed 9600 --timeout 1 HELLO.TXT)
expect_status lf_speed "$status" 5
lacks lf_speed err "BAUDRATE.DAT"

# One that may not be read. Root reads any file, so as root the command runs as nobody,
# over a TCP line, which needs no device's permission.
settings_file "$dir"
chmod 000 "$dir/BAUDRATE.DAT"
as_user=()
if ((EUID == 0)); then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 711 "$work"
    chmod 777 "$dir"
fi
start_line_between tcp-listen:0 echo
status=0
(cd "$dir" && exec timeout 60 "${as_user[@]}" "$binary" receive --com1 "$line_a" --machine ibm \
    --timeout 1 IN.BIN >"$work/refused.out" 2>"$work/refused.err") || status=$?
expect_status refused "$status" 5
says refused "tavren: BAUDRATE.DAT was not read: it cannot be read (file access refused"
rm -f "$dir/BAUDRATE.DAT"

# A missing one is the quiet default.
start_line_between "pty:$work/plug" echo --bps 9600
status=$(run missing receive --com1 "$work/plug" --machine ibm --timeout 1 IN.BIN)
expect_status missing "$status" 5
lacks missing err "BAUDRATE.DAT"

finish check_line
