#!/usr/bin/env bash
# make run's two stations, in a terminal of tmux's: a terminal too small is refused before
# anything is built, with the sizes never broken across lines, one a row short taken for the
# stations' 24-row form; the stations' sample files have names of their own; and Ctrl-B d
# says whether the stations still run or have both ended.
set -euo pipefail

build=${1:?usage: two_stations.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" two_stations

top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" && pwd)
inner=$socket-inner
# The stations' own tmux server goes with the run.
trap 'tmux -L "$inner" kill-server 2>/dev/null || true; e2e_cleanup' EXIT
ti() { tmux -L "$inner" "$@"; }

# Too small: refused at once, before the build, each size whole on its row.
tm new-session -d -x 36 -y 20 -s small -c "$top" \
    "make -s run BUILD=$work/never-built; echo \"make ended \$?\"; sleep 600"
wait_for small "make ended" 20 || true
shot=$(screen small)
[[ -e $work/never-built ]] && fail "make run built before it looked at the terminal"
grep -q "80 x 25" <<<"$shot" || fail "the size needed is broken across rows: $shot"
grep -q "36 x 20\." <<<"$shot" || fail "the terminal's size is broken across rows: $shot"
if grep -qiE 'cmake|configur|--' <<<"$shot"; then fail "make run did more than refuse: $shot"; fi

# A row short, in a terminal that does not grow: taken, the stations offering their 24-row form.
tm new-session -d -x 80 -y 24 -s short -c "$top" \
    "scripts/two-stations --check-terminal; echo \"check ended \$?\"; sleep 600"
wait_for short "check ended" 20 || true
shot=$(screen short)
grep -q "check ended 0" <<<"$shot" || fail "80 x 24 was refused: $shot"
grep -q "24-row form" <<<"$shot" || fail "80 x 24: the 24-row form is not named: $shot"

# Large enough: the two stations, in a tmux of their own inside a pane of this one.
# run_stations SESSION: make run's script in a new 80 x 25 terminal.
run_stations() {
    tm new-session -d -x 80 -y 25 -s "$1" -c "$top" \
        "env -u TMUX TAVREN_RUN_DIR=$work/run TAVREN_RUN_SOCKET=$inner $top/scripts/two-stations $build; sleep 600"
}
run_stations big
for _ in $(seq 200); do
    ti has-session -t tavren 2>/dev/null && [[ -s $work/run/station-b/REPLY.TXT ]] && break
    sleep 0.05
done
common=$(comm -12 <(ls "$work/run/station-a") <(ls "$work/run/station-b") | grep -vx BAUDRATE.DAT || true)
[[ -z $common ]] || fail "both stations hold sample files of the same name: $common"
[[ -s $work/run/station-a/HELLO.TXT ]] || fail "station A has no HELLO.TXT to send"

inner_attached() { [[ -n $(ti list-clients -t tavren 2>/dev/null) ]]; }

# inner_wait WINDOW TEXT: waits for TEXT in one of the stations' windows.
inner_wait() {
    local _
    for _ in $(seq 300); do
        ti capture-pane -p -t "tavren:$1" 2>/dev/null | grep -qF -- "$2" && return 0
        sleep 0.05
    done
    fail "window $1 never showed '$2': $(ti capture-pane -p -t "tavren:$1")"
    return 1
}

inner_wait 1 "Enter Selection _"
for _ in $(seq 100); do inner_attached && break; sleep 0.05; done
ti detach-client -s tavren
wait_for big "The stations are still running." 10 || true

for window in 1 2; do
    ti send-keys -t "tavren:$window" 6
done
inner_wait 1 "Station A has ended."
inner_wait 2 "Station B has ended."
run_stations again
for _ in $(seq 100); do inner_attached && break; sleep 0.05; done
ti detach-client -s tavren
wait_for again "Both stations have ended" 10 || true
if screen again | grep -q "The stations are still running"; then
    fail "after both stations ended: $(screen again)"
fi
finish "$script_name"
