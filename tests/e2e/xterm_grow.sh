#!/usr/bin/env bash
# The program in a real xterm of 80 x 24, on a virtual X display: with xterm's allowWindowOps
# the window grows to 25 rows when the program asks, and gets its 24 rows back when the program
# ends (here by SIGTERM); without it, as xterm comes, the window keeps its 24 rows and the
# program waits under its notice.
set -euo pipefail

build=${1:?usage: xterm_grow.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" xterm_grow

for tool in xterm Xvfb; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps)" >&2; exit 1; }
done

# wait_file FILE: until FILE has something in it, at most 10 s.
wait_file() {
    local _
    for _ in $(seq 200); do
        [[ -s $1 ]] && return 0
        sleep 0.05
    done
    return 1
}

# A display of its own: Xvfb picks a free number and writes it to the descriptor given.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; e2e_cleanup' EXIT
wait_file "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY

# The program in an xterm, through a shell that notes its terminal, the sizes before and after
# (xterm takes the size given back in its own time: up to 5 s), and its status.
cat >"$work/run" <<EOF
#!/bin/sh
tty >tty
stty size >before
'$binary' --com1 pty --pause-step-us 0
echo \$? >status
for _ in \$(seq 100); do
    [ "\$(stty size)" = "\$(cat before)" ] && break
    sleep 0.05
done
stty size >after
EOF
chmod +x "$work/run"
settings_file "$work"

# in_xterm ALLOW GROWN-ROWS: the program in an xterm of 80 x 24 with allowWindowOps ALLOW; the
# window must have GROWN-ROWS rows while the program runs, and 24 again after it.
in_xterm() {
    local allow=$1 rows=$2
    rm -f "$work/tty" "$work/before" "$work/after" "$work/status"
    (cd "$work" && exec xterm -xrm "XTerm*allowWindowOps: $allow" -geometry 80x24 -e ./run) \
        >/dev/null 2>&1 &
    local terminal=$!
    wait_file "$work/before" || { fail "$allow: the xterm did not start"; return; }
    local tty program="" _
    tty=$(cat "$work/tty")
    for _ in $(seq 100); do
        program=$(ps -o pid=,args= -t "${tty#/dev/}" | awk -v b="$binary" '$2 == b { print $1 }')
        [[ -n $program ]] && break
        sleep 0.05
    done
    [[ -n $program ]] || { fail "$allow: the program did not start"; return; }
    # Grown within 5 s (xterm takes its time on a busy machine), or still 24 rows after 1.5 s,
    # twice the time the program waits for it.
    for _ in $(seq $((rows == 25 ? 100 : 30))); do
        [[ $(stty -F "$tty" size) == "25 80" ]] && break
        sleep 0.05
    done
    [[ $(stty -F "$tty" size) == "$rows 80" ]] ||
        fail "allowWindowOps $allow: the window has $(stty -F "$tty" size) while the program runs"
    kill -0 "$program" 2>/dev/null || fail "allowWindowOps $allow: the program ended by itself"
    kill -TERM "$program"
    wait_file "$work/status" || fail "allowWindowOps $allow: the program did not end"
    wait_file "$work/after" || fail "allowWindowOps $allow: its shell did not end"
    [[ $(cat "$work/status") == 143 ]] || fail "allowWindowOps $allow: status $(cat "$work/status")"
    [[ $(cat "$work/before") == "24 80" && $(cat "$work/after") == "24 80" ]] ||
        fail "allowWindowOps $allow: $(cat "$work/before") before, $(cat "$work/after") after"
    wait "$terminal" 2>/dev/null || true
}

in_xterm true 25
in_xterm false 24

finish xterm_grow
