#!/usr/bin/env bash
# The bash completion of tavren, through bash's own completion machinery: the script is
# sourced, must register itself for tavren, and each command line of the table, split into
# words as readline splits it (at blanks and at "="), must complete to exactly the words given.
# The serial devices are looked for in a made-up /dev and /sys (TAVREN_COMPLETION_ROOT): two
# adapters by id, their ttyUSB nodes, an ACM modem, ttyS0 with a UART and ttyS1 without, and
# the virtual consoles, which are never offered.
set -euo pipefail

script=${1:?usage: completion.sh COMPLETION-SCRIPT}
# shellcheck source=../../completion/tavren
source "$script"
complete -p tavren | grep -q -- "-F _tavren" || { echo "FAIL: not registered for tavren" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/here"
cd "$work/here"
mkdir DAYS DRIVE_B
touch DATA.TXT DATE.BIN OTHER.TXT

root=$work/root
dev=$root/dev
mkdir -p "$dev/serial/by-id" "$dev/pts" "$root/sys/class/tty/ttyS0" "$root/sys/class/tty/ttyS1"
touch "$dev/ttyUSB0" "$dev/ttyUSB1" "$dev/ttyUSB10" "$dev/ttyACM0" "$dev/ttyS0" "$dev/ttyS1" \
    "$dev/tty" "$dev/pts/3" "$dev/null"
for n in $(seq 0 63); do touch "$dev/tty$n"; done
echo 4 >"$root/sys/class/tty/ttyS0/type"
echo 0 >"$root/sys/class/tty/ttyS1/type"
ln -s ../../ttyUSB0 "$dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"
ln -s ../../ttyUSB1 "$dev/serial/by-id/usb-Prolific_PL2303-if00-port0"
export TAVREN_COMPLETION_ROOT=$root
byid_ftdi=$dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0
byid_pl2303=$dev/serial/by-id/usb-Prolific_PL2303-if00-port0

# compopt works only inside a completion that readline runs: here its options are kept, so
# that an order the completion asks bash to keep can be seen.
compopts=""
compopt() { compopts+=" $*"; }

failures=0

# completes LINE WANT...: the words that completing the end of LINE offers, in any order.
completes() {
    local line=$1
    shift
    # Readline's split: blanks, and "=" as a word of its own.
    local -a words=()
    read -r -a words <<<"${line//=/ = }"
    # A line that ends in a blank completes an empty word; one that ends in "=" completes the
    # "=" itself, as readline gives it.
    [[ $line == *" " ]] && words+=("")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    compopts=""
    # As in an interactive shell, which runs completions without errexit.
    set +e
    _tavren tavren "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    set -e
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
    want=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
    if [[ -v in_order ]]; then
        got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | tr '\n' ' ')
        want=$(printf '%s\n' "$@" | sed '/^$/d' | tr '\n' ' ')
        [[ $compopts == *"-o nosort"* ]] || got+="(bash would sort them) "
    fi
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' completes to '$got', expected '$want'" >&2
        failures=$((failures + 1))
    fi
}

host_options=(--com1 --drive --pause-step-us --poll-budget-ms --trace --paced-line -h --help -V
    --version)
completes "tavren " send receive trace-view check-line "${host_options[@]}"
completes "tavren re" receive
completes "tavren --com1 /dev/ttyUSB0 " "${host_options[@]}"
completes "tavren ch" check-line
completes "tavren check-line --" --com1 --drive --pause-step-us --poll-budget-ms --trace \
    --paced-line --help --version --machine --speed
completes "tavren check-line --machine a" apple
completes "tavren check-line --speed 2" 2400
completes "tavren check-line D"
completes "tavren --c" --com1
completes "tavren -" --com1 --drive --pause-step-us --poll-budget-ms --trace --paced-line -h --help -V --version
completes "tavren send --m" --machine
completes "tavren send --machine " 1 2 3 tambrel volant ibm
completes "tavren receive --machine a" apple
completes "tavren send --machine=v" volant
completes "tavren receive --st" --strip-padding
completes "tavren send --st"
completes "tavren send --o"
completes "tavren receive --o" --overwrite
completes "tavren receive --i" --into
completes "tavren receive --into DR" DRIVE_B
completes "tavren send --speed 96" 9600
completes "tavren send --speed 1" 110 150 1200
completes "tavren send --timeout "
completes "tavren --com1 t" tcp: tcp-listen:
completes "tavren --com1 u" unix:
completes "tavren send --com1 ./D" ./DATA.TXT ./DATE.BIN ./DAYS ./DRIVE_B
completes "tavren send --com1 u" unix:
# In the order offered: the speeds by number, the devices before the other kinds of line.
in_order=1
completes "tavren send --speed " 50 75 110 150 300 600 1200 2400 4800 9600
completes "tavren receive --speed=1" 110 150 1200
devices=("$byid_ftdi" "$byid_pl2303" "$dev/ttyUSB0" "$dev/ttyUSB1" "$dev/ttyUSB10" "$dev/ttyACM0"
    "$dev/ttyS0")
completes "tavren send --com1 " "${devices[@]}" - pty pty: tcp: tcp-listen: rfc2217:// unix:
completes "tavren --com1 " "${devices[@]}" pty pty: tcp: tcp-listen: rfc2217:// unix:
completes "tavren check-line --com1 " "${devices[@]}" pty pty: tcp: tcp-listen: rfc2217:// unix:
completes "tavren receive --com1=" "${devices[@]}" - pty pty: tcp: tcp-listen: rfc2217:// unix:
completes "tavren send --com1 $dev/serial/by-id/usb-F" "$byid_ftdi"
completes "tavren --com1 $dev/tty" "$dev/ttyUSB0" "$dev/ttyUSB1" "$dev/ttyUSB10" "$dev/ttyACM0" \
    "$dev/ttyS0"
completes "tavren --com1 $dev/p" "$dev/pts"
unset in_order
completes "tavren --drive B=" DAYS DRIVE_B
completes "tavren receive --drive B=DR" DRIVE_B
completes "tavren send --machine 3 DA" DATA.TXT DATE.BIN DAYS
completes "tavren receive --machine 3 O" OTHER.TXT
completes "tavren send --trace O" OTHER.TXT
completes "tavren tr" trace-view
completes "tavren trace-view -" -o --output -h --help -V --version
completes "tavren trace-view O" OTHER.TXT
completes "tavren trace-view OTHER.TXT -o DA" DATA.TXT DATE.BIN DAYS

if ((failures > 0)); then
    echo "$failures completion(s) wrong" >&2
    exit 1
fi
echo "completion: all cases complete as expected"
