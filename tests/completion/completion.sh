#!/usr/bin/env bash
# The bash completion of tavren, through bash's own completion machinery: the script is
# sourced, must register itself for tavren, and each command line of the table, split into
# words as readline splits it (at blanks and at "="), must complete to exactly the words given.
set -euo pipefail

script=${1:?usage: completion.sh COMPLETION-SCRIPT}
# shellcheck source=../../completion/tavren
source "$script"
complete -p tavren | grep -q -- "-F _tavren" || { echo "FAIL: not registered for tavren" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir DAYS DRIVE_B
touch DATA.TXT DATE.BIN OTHER.TXT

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
    # As in an interactive shell, which runs completions without errexit.
    set +e
    _tavren tavren "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    set -e
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
    want=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' completes to '$got', expected '$want'" >&2
        failures=$((failures + 1))
    fi
}

completes "tavren " send receive
completes "tavren re" receive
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
completes "tavren send --speed 96" 9600
completes "tavren send --speed 1" 110 150 1200
completes "tavren send --timeout "
completes "tavren send --com1 " - pty pty: tcp: tcp-listen: rfc2217://
completes "tavren --com1 " pty pty: tcp: tcp-listen: rfc2217://
completes "tavren --com1 t" tcp: tcp-listen:
completes "tavren send --com1 ./D" ./DATA.TXT ./DATE.BIN ./DAYS ./DRIVE_B
completes "tavren --drive B=" DAYS DRIVE_B
completes "tavren receive --drive B=DR" DRIVE_B
completes "tavren send --machine 3 DA" DATA.TXT DATE.BIN DAYS
completes "tavren receive --machine 3 O" OTHER.TXT
completes "tavren send --trace O" OTHER.TXT

if ((failures > 0)); then
    echo "$failures completion(s) wrong" >&2
    exit 1
fi
echo "completion: all cases complete as expected"
