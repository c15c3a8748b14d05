#!/usr/bin/env bash
# tavren trace-view in a real browser: a faulty rehearsal transfer (two commands over linesim
# --bps follow with drops and flipped bits, a trace at each end and the cable's), its page of
# both ends lined up and its page of both ends and the cable loaded in headless Chromium. The page's own summary,
# read from the DOM after its script ran, must give the counts of block frames, repeats and
# damaged frames that the traces' own "=" rows give; the page writes nothing to the console
# and reports no error of its own; a screenshot is taken. Bad usage and a file that is no
# trace end with their statuses.
set -euo pipefail

build=${1:?usage: trace_view.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" trace_view

browser=${TAVREN_BROWSER:-$(command -v chromium-headless-shell || command -v chromium || true)}
[[ -n $browser ]] || { echo "no chromium-headless-shell or chromium (scripts/install-deps)" >&2; exit 1; }

# browse PAGE OUT MODE: the page in a fresh headless browser; MODE --dump-dom (the DOM after
# the scripts ran, to OUT) or --screenshot=OUT. Its log goes to OUT.log.
browse() {
    local page=$1 out=$2 mode=$3
    local -a flags=(--headless --disable-gpu --disable-quic --no-first-run
        --disable-background-networking --disable-component-update --disable-sync
        --user-data-dir="$(mktemp -d "$work/profile.XXXXXX")" "--window-size=1200,1000"
        --enable-logging=stderr --v=0 --virtual-time-budget=5000)
    [[ $(id -u) != 0 ]] || flags+=(--no-sandbox)
    if [[ $mode == --dump-dom ]]; then
        timeout 60 "$browser" "${flags[@]}" --dump-dom "file://$page" >"$out" 2>"$out.log"
    else
        timeout 60 "$browser" "${flags[@]}" "$mode" "file://$page" >/dev/null 2>"$out.log"
    fi
}

# counts TRACE: "BLOCK-FRAMES REPEATS DAMAGED" from the trace's "=" rows, each direction's
# blocks followed on their own.
counts() {
    awk '
        $1 ~ /^[0-9]+$/ && $2 ~ /^(TX|RX|A>B|B>A)$/ { dir = $2 }
        $1 == "=" {
            sub(/^ *= /, "")
            n = split($0, names, /; /)
            for (i = 1; i <= n; i++) {
                if (names[i] ~ /^block [0-9]+:/) {
                    split(names[i], w, /[ :]/)
                    frames++
                    if ((dir in last) && last[dir] == w[2]) repeats++
                    last[dir] = w[2]
                }
                if (names[i] ~ /wrong|cut short/) damaged++
            }
        }
        END { print frames + 0, repeats + 0, damaged + 0 }' "$1"
}

# cell DOM KEY TRACE: the summary's cell, as the page's script wrote it.
cell() { grep -oE "id=\"sum-$2-$3\"[^>]*>[^<]*<" "$1" | sed -E 's/.*>([^<]*)</\1/'; }

# check_page DOM TRACE-FILE... : the summary of each trace against its "=" rows.
check_page() {
    local dom=$1 i=0 trace frames repeats damaged
    shift
    grep -q 'data-state="drawn"' "$dom" || fail "$dom: the page was not drawn"
    grep -q 'data-errors=' "$dom" && fail "$dom: the page reports an error: $(grep -o 'error in the page[^<]*' "$dom")"
    if grep -q 'CONSOLE' "$dom.log"; then
        fail "$dom: the page wrote to the console: $(grep CONSOLE "$dom.log" | head -3)"
    fi
    for trace in "$@"; do
        read -r frames repeats damaged < <(counts "$trace")
        ((frames > 0)) || fail "$trace: no block frame in it"
        [[ $(cell "$dom" blockFrames "$i") == "$frames" ]] ||
            fail "$(basename "$trace"): block frames $(cell "$dom" blockFrames "$i"), the trace has $frames"
        [[ $(cell "$dom" repeats "$i") == "$repeats" ]] ||
            fail "$(basename "$trace"): repeats $(cell "$dom" repeats "$i"), the trace has $repeats"
        [[ $(cell "$dom" damaged "$i") == "$damaged" ]] ||
            fail "$(basename "$trace"): damaged frames $(cell "$dom" damaged "$i"), the trace has $damaged"
        i=$((i + 1))
    done
}

# ---- a faulty rehearsal transfer, traced at both ends and on the cable
mkdir -p "$work/tx" "$work/rx"
make_file "$work/tx/DATA.BIN" $((40 * 128))
start_line --bps follow --drop 0.0015 --flip 0.0015 --seed 11 --trace "$work/line.trace"
(cd "$work/rx" && exec "$binary" receive --com1 "$line_b" --machine 3 --speed 9600 \
    --poll-budget-ms 500 --trace "$work/rx.trace" OUT.BIN 2>"$work/rx.err") &
receiver=$!
(cd "$work/tx" && exec "$binary" send --com1 "$line_a" --machine 3 --speed 9600 --timeout 30 \
    --trace "$work/tx.trace" DATA.BIN 2>"$work/tx.err") ||
    fail "send: exit status $?: $(cat "$work/tx.err")"
wait "$receiver" || fail "receive: exit status $?: $(cat "$work/rx.err")"
stop_line
same_padded "$work/tx/DATA.BIN" "$work/rx/OUT.BIN"
read -r _ _ damaged < <(counts "$work/rx.trace")
((damaged > 0)) || fail "the line damaged no frame: no faulty transfer to look at"

"$binary" trace-view "$work/tx.trace" "$work/rx.trace" -o "$work/both.html" ||
    fail "trace-view of both ends: exit status $?"
"$binary" trace-view "$work/tx.trace" "$work/rx.trace" "$work/line.trace" -o "$work/all.html" ||
    fail "trace-view of both ends and the cable: exit status $?"
grep -qE 'https?://|src=|<link' "$work/both.html" && fail "the page refers to something outside it"

browse "$work/both.html" "$work/both.dom" --dump-dom
check_page "$work/both.dom" "$work/tx.trace" "$work/rx.trace"
grep -q 'Lined up on [0-9]* frames' "$work/both.dom" || fail "both ends are not lined up"
browse "$work/all.html" "$work/all.dom" --dump-dom
check_page "$work/all.dom" "$work/tx.trace" "$work/rx.trace" "$work/line.trace"
[[ $(cell "$work/all.dom" lineFaults 2) != "none marked" ]] ||
    fail "the page shows none of the cable's faults"
[[ $(grep -o 'Lined up on [0-9]* frames' "$work/all.dom" | wc -l) == 2 ]] ||
    fail "both ends and the cable are not all lined up"

shot=$build/trace-view-faulty.png
browse "$work/all.html" "$shot" --screenshot="$shot"
[[ $(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
    fail "no screenshot of the page: $(tail -3 "$shot.log")"

# ---- what the command refuses
set +e
"$binary" trace-view "$work/tx.trace" 2>"$work/usage.err"
status=$?
"$binary" trace-view "$work/a" "$work/b" "$work/c" "$work/d" -o "$work/x.html" 2>>"$work/usage.err"
status+=" $?"
"$binary" trace-view "$work/none.trace" -o "$work/x.html" 2>>"$work/usage.err"
status+=" $?"
printf 'no trace\nat all\n' >"$work/text.txt"
"$binary" trace-view "$work/text.txt" -o "$work/x.html" 2>>"$work/usage.err"
status+=" $?"
"$binary" trace-view "$work/tx.trace" -o "$work/no/such/dir/x.html" 2>>"$work/usage.err"
status+=" $?"
: >"$work/empty.trace"
"$binary" trace-view "$work/empty.trace" -o "$work/x.html" 2>>"$work/usage.err"
status+=" $?"
"$binary" trace-view "$work" -o "$work/x.html" 2>>"$work/usage.err"
status+=" $?"
set -e
[[ $status == "2 2 6 1 6 1 6" ]] ||
    fail "statuses $status, expected 2 2 6 1 6 1 6: $(cat "$work/usage.err")"
# Read across the breaks of the messages' wrapping, blanks left out.
unwrapped "$work/usage.err" | tr -d ' ' >"$work/usage.joined"
grep -qF "none.trace:Nosuchfileordirectory" "$work/usage.joined" ||
    fail "the missing trace is not named: $(cat "$work/usage.err")"
grep -qF "text.txt:norowofawiretraceinit(line1isnone)" "$work/usage.joined" ||
    fail "a file that is no trace is not told: $(cat "$work/usage.err")"
finish "$script_name"
