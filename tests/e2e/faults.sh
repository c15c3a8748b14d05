#!/usr/bin/env bash
# Two stations over a faulty line, a batch of files by pattern to a batch receive, several runs
# side by side: light faults (dropped bytes, a few flipped bits) and the full mix (dropped,
# flipped and duplicated bytes and bursts of garbage), unpaced and paced, each with a fixed
# seed. Every file is either stored identical to its source (up to the 00h bytes that complete
# its last block) or the transfer ends with an abort or an error shown on both screens; no
# file is stored with a block the check byte would have refused, and nothing waits for ever:
# where the protocol leaves an end waiting (a receiver that lost block sync sends nothing), its
# operator steps in, as the user would, within a bounded time.
set -euo pipefail

build=${1:?usage: faults.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" faults

declare -A mixes=(
    [light]="--drop 0.001 --flip 0.0005"
    [full]="--drop 0.002 --flip 0.002 --dup 0.001 --garbage 0.5:8"
)
# MIX:SEED:BIT-RATE, all run at once.
read -ra runs <<<"${E2E_FAULT_RUNS:-light:1:0 light:2:0 light:3:19200 full:11:0 full:41:19200}"
sizes=(1500 4000 9000)
# Seconds without a change on the receiver's screen before its operator takes the pair for
# stuck.
patience=8

at_menu() {
    [[ $(sed -n 4p <<<"$1") == *" Communications" ]] && grep -qF "Enter Selection _" <<<"$1"
}

# What a screen tells of a cancel or a failure.
troubles() {
    grep -oE "Local ABORT detected|Remote ABORT detected|Block synchronization lost|ERROR : .*" \
        <<<"$1" | sort -u | paste -sd ';' || true
}

# The numbers of the blocks of COPY that differ from SOURCE's but have the same sum of bytes:
# damage that the additive check byte cannot see. Fails when a block differs otherwise.
unseen_damage() {
    python3 - "$1" "$2" <<'PY'
import sys
source, copy = (open(p, "rb").read() for p in sys.argv[1:3])
source += bytes(-len(source) % 128)
unseen = []
for k in range(0, min(len(source), len(copy)), 128):
    a, b = source[k:k + 128], copy[k:k + 128]
    if a != b:
        if sum(a) % 256 != sum(b) % 256:
            sys.exit(1)
        unseen.append(str(k // 128 + 1))
print(" ".join(unseen))
PY
}

# watch_pair SENDER RECEIVER LABEL: both screens watched until both stand at their machine
# menu again. Where the pair cannot end by itself, the operators step in as they would: a
# receiver sent back to a question gets an empty answer, or N at an overwrite question; an end
# still busy 3 s after its partner has finished, or the receiver of a pair that is still busy
# but whose screen has not changed for the patience, gets Escape. A sender waiting for a reply
# takes Escape only after 10 s of silence, so the cable is pulled for it first, and no garbage
# breaks that silence. Sets trouble_snd, trouble_rcv and steps.
watch_pair() {
    local snd=$1 rcv=$2 label=$3
    trouble_snd="" trouble_rcv="" steps=""
    local started changed one_done_since=0 escaped=0 pulled=no
    local shot_snd shot_rcv="" t snd_done rcv_done left name
    started=$(now_ms)
    changed=$started
    while :; do
        shot_snd=$(screen "$snd")
        t=$(screen "$rcv")
        [[ $t == "$shot_rcv" ]] || changed=$(now_ms)
        shot_rcv=$t
        t=$(troubles "$shot_snd")
        [[ -n $t && $trouble_snd != *"$t"* ]] && trouble_snd+="${trouble_snd:+, }$t"
        t=$(troubles "$shot_rcv")
        [[ -n $t && $trouble_rcv != *"$t"* ]] && trouble_rcv+="${trouble_rcv:+, }$t"
        snd_done=no rcv_done=no
        at_menu "$shot_snd" && snd_done=yes
        at_menu "$shot_rcv" && rcv_done=yes
        [[ $snd_done == yes && $rcv_done == yes ]] && return 0
        for name in "$snd" "$rcv"; do
            [[ -z $(station_status "$name") ]] || { fail "$label: $name ended"; return 1; }
        done
        if (($(now_ms) - started > 90000)); then
            fail "$label: no end within 90 s"
            printf '%s\n%s\n' "$shot_snd" "$shot_rcv" >&2
            return 1
        fi
        left=""
        if grep -qE "Enter name for receive file(\(s\))?: \?" <<<"$shot_rcv"; then
            steps+="${steps:+, }empty answer at the receive question"
            key "$rcv" Enter
        elif grep -qF "already exists - overwrite" <<<"$shot_rcv"; then
            steps+="${steps:+, }N at the overwrite question"
            key "$rcv" N
        elif [[ $snd_done != "$rcv_done" ]]; then
            ((one_done_since > 0)) || one_done_since=$(now_ms)
            if (($(now_ms) - one_done_since > 3000)); then
                left=$snd
                [[ $rcv_done == no ]] && left=$rcv
            fi
        elif (($(now_ms) - changed > patience * 1000)); then
            left=$rcv
        fi
        # Escape at most twice a second, and the screens still watched in between: the abort
        # message stands only for the pause.
        if [[ -n $left ]] && (($(now_ms) - escaped > 500)); then
            [[ $steps == *"Escape at $left"* ]] || steps+="${steps:+, }Escape at $left"
            if [[ $left == "$snd" && $pulled == no ]]; then
                pull_line b
                pulled=yes
            fi
            key "$left" Escape
            escaped=$(now_ms)
        fi
        sleep 0.05
    done
}

# one_run INDEX MIX:SEED:BIT-RATE: one pair, one cable, one batch; prints what became of it.
one_run() {
    local snd=A$1 rcv=B$1
    local mix=${2%%:*} seed=${2#*:}
    local bps=${seed#*:}
    seed=${seed%%:*}
    local label="$mix faults, seed $seed, $bps bit/s"
    stop_line
    local -a mix_options
    read -ra mix_options <<<"${mixes[$mix]}"
    start_line --bps "$bps" "${mix_options[@]}" --seed "$seed"
    start_station "$snd" "$work/$snd/a" "$line_a" --pause-step-us 10 --poll-budget-ms 100
    start_station "$rcv" "$work/$rcv/a" "$line_b" --pause-step-us 10 --poll-budget-ms 100
    local -a names=()
    local i
    for i in "${!sizes[@]}"; do
        names+=("F$1-$i.BIN")
        make_file "$work/$snd/a/${names[i]}" "${sizes[i]}"
    done

    machine_menu "$snd" 3
    key "$snd" 1
    wait_seen 10 "$snd:6=:Enter name of file(s) to transmit: ?"
    type_line "$snd" "*.BIN"
    wait_seen 10 "$snd:0:Is this selection correct(Y/N):"
    key "$snd" Y
    machine_menu "$rcv" 3
    key "$rcv" 2
    wait_seen 10 "$rcv:6=:Enter name for receive file(s): ?"
    type_line "$rcv" "*.*"
    local started
    started=$(now_ms)
    watch_pair "$snd" "$rcv" "$label" || return 1
    local took=$((($(now_ms) - started) / 1000))

    # Each source is found stored whole, under its name or, when the name frame was damaged
    # on the line (the receiver does not look at its check byte), under another; or cut short
    # by a cancel, as whole blocks of its start. A block stored different from the source's
    # passes only where its sum is the same: damage the additive check byte cannot see.
    local -a others=()
    local other
    for other in "$work/$rcv/a"/*; do
        name=$(basename "$other")
        [[ $name == BAUDRATE.DAT || " ${names[*]} " == *" $name "* ]] ||
            others+=("$name")
    done
    local delivered=0 cut=0 missing=0 name copy source unseen
    for name in "${names[@]}"; do
        source=$work/$snd/a/$name
        copy=$work/$rcv/a/$name
        if is_padded_copy "$source" "$copy"; then
            delivered=$((delivered + 1))
            continue
        fi
        for other in "${others[@]}"; do
            if is_padded_copy "$source" "$work/$rcv/a/$other"; then
                echo "NOTE: $label: $name stored as $other, its name damaged on the line"
                copy=""
                delivered=$((delivered + 1))
                others=("${others[@]/#$other/}")
                break
            fi
        done
        if [[ -z $copy ]]; then
            :
        elif [[ ! -f $copy ]]; then
            missing=$((missing + 1))
        elif (($(stat -c %s "$copy") < $(stat -c %s "$source"))); then
            prefix_blocks "$source" "$copy"
            cut=$((cut + 1))
        elif unseen=$(unseen_damage "$source" "$copy") && [[ -n $unseen ]]; then
            echo "NOTE: $label: $name, blocks $unseen: damage the additive check byte cannot see"
            delivered=$((delivered + 1))
        else
            fail "$label: $name stored with a block that is not its source's"
        fi
    done
    for other in "${others[@]}"; do
        [[ -n $other ]] || continue
        local start=no
        for name in "${names[@]}"; do
            cmp -s -n "$(stat -c %s "$work/$rcv/a/$other")" "$work/$snd/a/$name" "$work/$rcv/a/$other" &&
                start=yes
        done
        [[ $start == yes ]] || fail "$label: $other stored, and it is the start of no source"
        echo "NOTE: $label: the start of a file stored as $other, its name damaged on the line"
    done
    if ((delivered < ${#names[@]})) && [[ -z $trouble_snd || -z $trouble_rcv ]]; then
        fail "$label: $delivered of ${#names[@]} delivered, yet the sender showed" \
            "'$trouble_snd' and the receiver '$trouble_rcv'"
    fi
    stop_line
    grep -qE '^ab_(dropped|flipped)=[1-9]' "$line_stats" || fail "$label: the line made no fault"
    echo "$label, ${took} s: $delivered delivered, $cut cut short, $missing not sent;" \
        "sender: ${trouble_snd:-no trouble}; receiver: ${trouble_rcv:-no trouble}${steps:+;}" \
        "${steps:+operators: $steps}"
    local faults
    faults=$(grep -E '^(ab|ba)_(dropped|flipped|duplicated|garbage)=' "$line_stats" | tr '\n' ' ')
    echo "  line: $faults"
}

pids=()
for i in "${!runs[@]}"; do
    (
        trap stop_line EXIT
        trap 'exit 1' TERM
        one_run "$i" "${runs[i]}"
        exit $((failures > 0))
    ) >"$work/run.$i" 2>&1 &
    pids+=($!)
done
# shellcheck disable=SC2046 # one pid a word
trap 'kill -TERM $(own_children "${pids[@]}") 2>/dev/null || true; e2e_cleanup' EXIT
for i in "${!runs[@]}"; do
    wait "${pids[i]}" || fail "run ${runs[i]}"
    cat "$work/run.$i"
done
finish "$script_name"
