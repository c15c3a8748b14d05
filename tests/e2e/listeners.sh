#!/usr/bin/env bash
# The listening lines keep serving: tavren receive listens, on tcp-listen: and on unix:, three
# connections that say nothing are made first, then the partner (tavren send, over tcp: or
# through the line simulator's unix: end) gets in and the file arrives. The Unix socket is
# this user's alone (mode 0600; with group= its group's, 0660), another user is refused, and
# the socket is gone at the end.
set -euo pipefail

build=${1:?usage: listeners.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" listeners

pids=()
listeners_cleanup() {
    local pid
    for pid in $(own_children "${pids[@]}"); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    e2e_cleanup
}
trap listeners_cleanup EXIT

# in_background NAME DIR COMMAND...: COMMAND in DIR, its standard error in $work/NAME.err and
# its status in $work/NAME.status.
in_background() {
    local name=$1 dir=$2
    shift 2
    (
        cd "$dir"
        set +e
        "$@" </dev/null >/dev/null 2>"$work/$name.err"
        echo $? >"$work/$name.status"
    ) &
    pids+=($!)
}

# status_of NAME SECONDS: the status once it ended, "none" when it did not in time.
status_of() {
    local deadline=$(($(now_ms) + $2 * 1000))
    while [[ ! -s $work/$1.status ]] && (($(now_ms) < deadline)); do sleep 0.05; done
    cat "$work/$1.status" 2>/dev/null || echo none
}

# hold_silent ADDRESS: three connections to ADDRESS (tcp:HOST:PORT or unix:PATH) that send
# nothing and stay open for a minute, or until stop_silent.
hold_silent() {
    /usr/bin/python3 -c '
import socket, sys, time
kind, _, where = sys.argv[1].partition(":")
held = []
for _ in range(3):
    if kind == "unix":
        s = socket.socket(socket.AF_UNIX)
        s.connect(where)
    else:
        host, _, port = where.rpartition(":")
        s = socket.create_connection((host, int(port)))
    held.append(s)
print("held", flush=True)
time.sleep(60)
' "$1" >"$work/silent.out" 2>&1 &
    silent_pid=$!
    pids+=("$silent_pid")
    local _
    for _ in $(seq 100); do
        grep -q held "$work/silent.out" && return 0
        sleep 0.05
    done
    fail "the silent connections to $1 were not made: $(cat "$work/silent.out")"
}

stop_silent() {
    kill "$silent_pid" 2>/dev/null || true
    wait "$silent_pid" 2>/dev/null || true
}

wait_for_path() {
    local _
    for _ in $(seq 100); do
        [[ -e $1 ]] && return 0
        sleep 0.05
    done
    fail "$1 never appeared"
}

send_dir=$work/send
mkdir -p "$send_dir"
make_file "$send_dir/DATA.BIN" 3000

# ---- tcp-listen: the partner dials after three silent connections
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/tcp"
in_background tcp-receive "$work/tcp" "$binary" receive --machine 3 --poll-budget-ms 500 \
    --com1 "tcp-listen:$port" DATA.BIN
for _ in $(seq 100); do
    /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" \
        2>/dev/null && break
    sleep 0.05
done
hold_silent "tcp:127.0.0.1:$port"
in_background tcp-send "$send_dir" "$binary" send --machine 3 --com1 "tcp:127.0.0.1:$port" \
    DATA.BIN
[[ $(status_of tcp-send 30) == 0 ]] || fail "tcp: send: status $(status_of tcp-send 0): $(cat "$work/tcp-send.err")"
[[ $(status_of tcp-receive 30) == 0 ]] ||
    fail "tcp: receive: status $(status_of tcp-receive 0): $(cat "$work/tcp-receive.err")"
same_padded "$send_dir/DATA.BIN" "$work/tcp/DATA.BIN"
stop_silent

# ---- unix: the same through the line simulator's unix: end; the socket is this user's alone
mkdir -p "$work/unix"
sock=$work/unix/com1.sock
in_background unix-receive "$work/unix" "$binary" receive --machine 3 --poll-budget-ms 500 \
    --com1 "unix:$sock" DATA.BIN
wait_for_path "$sock"
[[ $(stat -c %a "$sock") == 600 ]] || fail "unix: the socket has mode $(stat -c %a "$sock")"
if (($(id -u) == 0)) && command -v setpriv >/dev/null; then
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import socket, sys
try:
    socket.socket(socket.AF_UNIX).connect(sys.argv[1])
except PermissionError:
    sys.exit(0)
sys.exit(1)
' "$sock" || fail "unix: another user could connect to the socket"
fi
hold_silent "unix:$sock"
start_line_between "unix:$sock" "pty:$work/unix/partner"
in_background unix-send "$send_dir" "$binary" send --machine 3 --com1 "$work/unix/partner" \
    DATA.BIN
[[ $(status_of unix-send 30) == 0 ]] ||
    fail "unix: send: status $(status_of unix-send 0): $(cat "$work/unix-send.err")"
[[ $(status_of unix-receive 30) == 0 ]] ||
    fail "unix: receive: status $(status_of unix-receive 0): $(cat "$work/unix-receive.err")"
same_padded "$send_dir/DATA.BIN" "$work/unix/DATA.BIN"
[[ ! -e $sock ]] || fail "unix: the socket was left behind"
stop_silent
stop_line

# With a group, the group may connect too; something else at the path is never replaced.
group=$(id -gn)
in_background unix-group "$work/unix" "$binary" receive --machine 3 --timeout 2 \
    --com1 "unix:$sock,group=$group" GROUP.BIN
wait_for_path "$sock"
[[ $(stat -c '%a %G' "$sock") == "660 $group" ]] ||
    fail "unix with group: the socket is $(stat -c '%a %G' "$sock")"
status_of unix-group 20 >/dev/null
echo precious >"$work/unix/plain"
in_background unix-plain "$work/unix" "$binary" receive --machine 3 --com1 "unix:$work/unix/plain" \
    DATA.BIN
[[ $(status_of unix-plain 10) == 7 ]] || fail "unix over a plain file: status $(status_of unix-plain 0)"
unwrapped "$work/unix-plain.err" | tr -d ' ' |
    grep -qF "cannotlistenonunix:$work/unix/plain:somethingthatisnotasocketisthere,notreplaced" ||
    fail "unix over a plain file: $(cat "$work/unix-plain.err")"
[[ $(cat "$work/unix/plain") == precious ]] || fail "unix: a plain file was replaced"

finish "$script_name"
