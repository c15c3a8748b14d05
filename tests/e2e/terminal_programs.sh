#!/usr/bin/env bash
# tavren send and tavren receive started from inside the terminal programs people talk to the
# partner with, by the README's own recipe: picocom (--send-cmd, --receive-cmd) and minicom (its
# protocol entries in a minirc of its own), each in a tmux pane on a pseudo-terminal whose other
# end is a tavren command, both directions. The files are binary and end in 00h bytes, which
# the recipe keeps: each arrives as its source completed to whole blocks. picocom reads and
# writes in the folder it was started from; minicom, started in another, reads from its upload
# directory and writes into its download directory. The terminal program's tty settings are as
# it set them when the command ends, and a command killed by a signal gives the line back as it
# found it.
set -euo pipefail

build=${1:?usage: terminal_programs.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" terminal_programs

for tool in picocom minicom; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps)" >&2; exit 1; }
done

here=$work/H  # the terminal program's working directory
there=$work/T # the partner's
up=$work/U    # minicom's upload directory
down=$work/D  # and its download directory
mkdir -p "$here" "$there" "$up" "$down"
settings_file "$here"
settings_file "$there"
partner_pids=()
# A partner still running at the end is stopped before the cable goes.
programs_cleanup() {
    local pid
    for pid in $(own_children "${partner_pids[@]}"); do
        pkill -KILL -P "$pid" 2>/dev/null || true
        kill -KILL "$pid" 2>/dev/null || true
    done
    e2e_cleanup
}
trap programs_cleanup EXIT

# The command a terminal program runs, through a wrapper that keeps the line's tty settings
# before and after it, and its status.
wrap=$work/wrap
cat >"$wrap" <<EOF
#!/bin/sh
stty -g >"$work/stty.before" 2>/dev/null
"\$@"
status=\$?
stty -g >"$work/stty.after" 2>/dev/null
echo \$status >"$work/cmd.status"
exit \$status
EOF
chmod +x "$wrap"
# The commands as the README's recipe gives them, run through the wrapper.
readme=$(dirname "$0")/../../README.md
recipe_send=$(sed -n "s/.*--send-cmd '\([^']*\)'.*/\1/p" "$readme")
recipe_receive=$(sed -n "s/.*--receive-cmd '\([^']*\)'.*/\1/p" "$readme")
[[ $recipe_send == "tavren send "* && $recipe_receive == "tavren receive "* ]] ||
    { echo "the README's picocom recipe was not found: '$recipe_send' '$recipe_receive'" >&2; exit 1; }
for entry in 10 11; do
    grep -q "^pu pprog$entry tavren " "$readme" ||
        { echo "the README's minicom recipe has no entry $entry" >&2; exit 1; }
done
[[ $(sed -n 's/^pu pprog10 //p' "$readme") == "$recipe_send" &&
    $(sed -n 's/^pu pprog11 //p' "$readme") == "$recipe_receive" ]] ||
    { echo "the README's picocom and minicom recipes run other commands" >&2; exit 1; }
send_cmd="$wrap $binary ${recipe_send#tavren }"
receive_cmd="$wrap $binary ${recipe_receive#tavren }"

# binary_file PATH SIZE: random bytes whose last 40 are 00h, as many a binary file ends.
binary_file() {
    { head -c $(($2 - 40)) /dev/urandom; head -c 40 /dev/zero; } >"$1"
}

# partner NAME TAVREN-COMMAND-ARGS...: a fresh cable, the partner command at its end b, in
# $there; its standard error in $work/NAME.err, its status in $work/NAME.status. The terminal
# program takes end a: the cable stays when the partner has ended, as a machine that stays on.
partner() {
    local name=$1
    shift
    rm -f "$work/$name.status" "$work/cmd.status" "$work/stty.before" "$work/stty.after"
    start_line --bps 0
    (
        cd "$there"
        set +e
        "$binary" "$@" --com1 "$line_b" --machine 3 --timeout 60 >/dev/null 2>"$work/$name.err" \
            </dev/null
        echo $? >"$work/$name.status"
    ) &
    partner_pids+=($!)
}

# wait_file FILE SECONDS: until FILE has something in it.
wait_file() {
    local deadline=$(($(now_ms) + $2 * 1000))
    while [[ ! -s $1 ]] && (($(now_ms) < deadline)); do sleep 0.05; done
    [[ -s $1 ]]
}

# ended NAME SOURCE COPY: the partner and the command the terminal program ran both ended with
# 0, the file SOURCE arrived as COPY, its bytes completed with 00h to whole blocks, and the
# terminal program's settings were given back.
ended() {
    local name=$1 source=$2 copy=$3
    wait_file "$work/$name.status" 60 || fail "$name: the partner did not end: $(cat "$work/$name.err")"
    wait_file "$work/cmd.status" 20 || fail_showing "$name" "$name: the command did not end"
    [[ $(cat "$work/$name.status" 2>/dev/null) == 0 ]] ||
        fail "$name: partner status $(cat "$work/$name.status" 2>/dev/null): $(cat "$work/$name.err")"
    [[ $(cat "$work/cmd.status" 2>/dev/null) == 0 ]] ||
        fail_showing "$name" "$name: command status $(cat "$work/cmd.status" 2>/dev/null)"
    is_padded_copy "$source" "$copy" || fail "$name: $mismatch"
    [[ -s $work/stty.before && $(cat "$work/stty.before") == "$(cat "$work/stty.after" 2>/dev/null)" ]] ||
        fail "$name: the line's settings were not given back to the terminal program:" \
            "$(cat "$work/stty.before" 2>/dev/null) before, $(cat "$work/stty.after" 2>/dev/null) after"
    tm kill-session -t "$name" 2>/dev/null || true
}

# ---- picocom: C-a C-s and C-a C-r, the file name at its prompt
binary_file "$here/OUT1.BIN" 3000
partner pico_send receive IN1.BIN
tm new-session -d -x 80 -y 25 -s pico_send -c "$here" \
    "picocom -b 9600 --send-cmd '$send_cmd' --receive-cmd '$receive_cmd' '$line_a'"
wait_for pico_send "Terminal ready" 10
key pico_send C-a
key pico_send C-s
wait_for pico_send "*** file:" 10
type_line pico_send OUT1.BIN
ended pico_send "$here/OUT1.BIN" "$there/IN1.BIN"

binary_file "$there/OUT2.BIN" 1000
partner pico_receive send OUT2.BIN
tm new-session -d -x 80 -y 25 -s pico_receive -c "$here" \
    "picocom -b 9600 --send-cmd '$send_cmd' --receive-cmd '$receive_cmd' '$line_a'"
wait_for pico_receive "Terminal ready" 10
key pico_receive C-a
key pico_receive C-r
wait_for pico_receive "*** file:" 10
type_line pico_receive IN2.BIN
ended pico_receive "$there/OUT2.BIN" "$here/IN2.BIN"

# ---- minicom: its upload and download menus lead with tavren's entries, the recipe's flags
# (name prompt, upload or download, not full screen, standard input and output on the port);
# it runs them in its upload and download directories, not in the folder it was started from
mkdir -p "$work/home"
minirc() {
    cat >"$work/home/.minirc.tavren" <<EOF
pu port             $line_a
pu baudrate         9600
pu bits             8
pu parity           N
pu stopbits         1
pu rtscts           No
pu xonxoff          No
pu updir            $up
pu downdir          $down
pu fselw            No
pu pname1           $(sed -n 's/^pu pname10 //p' "$readme")
pu pprog1           $send_cmd
pu pname2           $(sed -n 's/^pu pname11 //p' "$readme")
pu pprog2           $receive_cmd
EOF
}

# minicom_run NAME MENU-KEY: minicom on the partner's line, the tavren entry of one menu chosen.
minicom_run() {
    minirc
    tm new-session -d -x 80 -y 25 -s "$1" -c "$here" "HOME='$work/home' minicom -o tavren"
    wait_for "$1" "Press CTRL-A Z for help" 10
    key "$1" C-a
    key "$1" "$2"
    wait_for "$1" "tavren" 10
    key "$1" Enter
}

binary_file "$up/OUT3.BIN" 2000
partner mini_send receive IN3.BIN
minicom_run mini_send s
wait_for mini_send "Please enter file names" 10
type_line mini_send OUT3.BIN
ended mini_send "$up/OUT3.BIN" "$there/IN3.BIN"

binary_file "$there/OUT4.BIN" 5000
partner mini_receive send OUT4.BIN
minicom_run mini_receive r
wait_for mini_receive "Please enter file names" 10
type_line mini_receive IN4.BIN
ended mini_receive "$there/OUT4.BIN" "$down/IN4.BIN"
[[ -e $here/IN4.BIN ]] && fail "minicom: the received file went into minicom's working folder"

# ---- a signal mid-wait: the line's settings, cooked as a terminal left them, come back. The
# speed is left as found, or set with --speed.
# signal_case SPEED NAME RECEIVE-OPTION...
signal_case() {
    local speed=$1 name=$2
    shift 2
    start_line --bps 0
    stty -F "$line_a" sane 2400
    local found receiver deadline
    found=$(stty -F "$line_a" -g)
    (
        cd "$here"
        exec "$binary" receive --com1 - --machine 3 "$@" "$name" <>"$line_a" >&0 \
            2>"$work/signal.err"
    ) &
    receiver=$!
    partner_pids+=("$receiver")
    deadline=$(($(now_ms) + 10000))
    while ! stty -F "$line_a" -a | grep -q -- "-icanon" && (($(now_ms) < deadline)); do
        sleep 0.05
    done
    while ! stty -F "$line_a" -a | grep -q "speed $speed baud" && (($(now_ms) < deadline)); do
        sleep 0.05
    done
    sleep 0.5 # the line set up for the machine meanwhile
    stty -F "$line_a" -a | grep -q -- "-icanon" || fail "$*: the line was not raw while the command ran"
    stty -F "$line_a" -a | grep -q "speed $speed baud" ||
        fail "$*: the line's speed was not $speed: $(stty -F "$line_a" speed)"
    kill -TERM "$receiver"
    wait "$receiver" || true
    [[ $(stty -F "$line_a" -g) == "$found" ]] ||
        fail "$*: a signal left the line's settings changed: $found before, $(stty -F "$line_a" -g) after"
}
signal_case 2400 IN5.TXT
signal_case 4800 IN6.TXT --speed 4800

finish terminal_programs
