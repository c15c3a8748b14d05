#!/usr/bin/env bash
# The real program with a settings file of many megabytes (sparse, so it costs no disk): four
# good lines and a gigabyte of 00h load at once; a file of 00h only, which is one endless value,
# is still being read when Ctrl-C or SIGTERM comes, and the program ends at once, the terminal
# given back as it was found.
set -euo pipefail

build=${1:?usage: bigfiles.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" bigfiles

# start NAME SETTINGS-START SIZE: the program in its own directory, whose BAUDRATE.DAT is
# SETTINGS-START made SIZE long with 00h.
start() {
    local name=$1 dir=$work/$1
    mkdir -p "$dir"
    : >"$dir/bells"
    printf '%b' "$2" >"$dir/BAUDRATE.DAT"
    truncate -s "$3" "$dir/BAUDRATE.DAT"
    tm new-session -d -x 80 -y 25 -s "$name" -c "$dir" \
        "stty -g >../$name.before; '$binary' --com1 pty; echo \$? >../$name.status; stty -g >../$name.after; exec sleep 600"
}

# wait_end NAME STATUS SECONDS: the program ended within SECONDS, the terminal as it was found.
wait_end() {
    local name=$1 deadline=$(($(now_ms) + $3 * 1000))
    while [[ ! -s $work/$name.after ]] && (($(now_ms) < deadline)); do
        sleep 0.05
    done
    [[ -s $work/$name.after ]] || { fail "$name: the program did not end within $3 s"; return 1; }
    [[ $(cat "$work/$name.status") == "$2" ]] ||
        fail "$name: exit status $(cat "$work/$name.status"), expected $2"
    cmp -s "$work/$name.before" "$work/$name.after" || fail "$name: terminal settings changed"
}


# Four good lines, then a gigabyte of 00h: the four values are all that is read.
start loaded ' 5 \r\n 6 \r\n 7 \r\n 8 \r\n' 1G
wait_seen 10 "loaded:0:BAUD RATES HAVE BEEN SET FROM DISK AS FOLLOWS:" \
    "loaded:0:KAL TAMBREL Communications =  300 b.p.s" "loaded:0:APPLE ][/][e Communications = 2400 b.p.s"
wait_for loaded "Enter Selection _"
tm send-keys -t loaded C-c
wait_end loaded 130 5

# 00h only, 64 gigabytes of it: still being read when the signal comes.
for signal in INT TERM; do
    start "endless-$signal" '' 64G
    wait_for "endless-$signal" "TAVREN FILE TRANSFER SYSTEM"
    sleep 0.5
    screen "endless-$signal" | grep -q "Communications" &&
        fail "endless-$signal: the file was read to its end already"
    if [[ $signal == INT ]]; then
        tm send-keys -t "endless-$signal" C-c
    else
        kill -TERM "$(program_pid "endless-$signal")"
    fi
    wait_end "endless-$signal" $((128 + $([[ $signal == INT ]] && echo 2 || echo 15))) 3
done

finish bigfiles
