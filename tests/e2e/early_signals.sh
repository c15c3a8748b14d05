#!/usr/bin/env bash
# A signal that comes before the program has set up anything: SIGTERM sent while it is blocked
# (as a starting program may hold it) stands for one that arrives at the program's first
# instruction. The menus end with 143 and the commands as a local abort (4), by their own exit,
# never by the signal's default action and without touching the terminal or the line: the
# line's settings stay as they were, and a pty link is never made.
set -euo pipefail

build=${1:?usage: early_signals.sh BUILD_DIR}
# shellcheck source=../../scripts/lib/stations.sh
source "$(dirname "$0")/../../scripts/lib/stations.sh"
# shellcheck source=../../scripts/lib/checks.sh
source "$(dirname "$0")/../../scripts/lib/checks.sh"
e2e_init "$build" early_signals

# signalled_first FILE COMMAND...: COMMAND with SIGTERM already sent to it, held blocked until the
# program unblocks it, and SIGALRM due in 10 s for a program that never takes it. Writes
# "exit N" to FILE, or "signal N" when a signal's default action ended it.
signalled_first() {
    perl -MPOSIX -e '
        my $file = shift @ARGV;
        my $pid = fork // die "fork: $!";
        if ($pid == 0) {
            sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM)) or die "sigprocmask: $!";
            kill TERM => $$;
            alarm 10;
            exec @ARGV or die "exec: $!";
        }
        waitpid $pid, 0;
        open my $out, ">", $file or die "$file: $!";
        print $out WIFSIGNALED($?) ? "signal " . WTERMSIG($?) : "exit " . WEXITSTATUS($?), "\n";
    ' "$@"
}

start_line --bps 9600
dir=$work/menus
mkdir -p "$dir"
settings_file "$dir"
stty -g -F "$line_a" >"$dir/line-before"
tm new-session -d -x 80 -y 25 -s menus -c "$dir" \
    "stty -g >'$dir/before'; $(declare -f signalled_first);
     signalled_first '$dir/status' '$binary' --com1 '$line_a' --pause-step-us 10 2>'$dir/err';
     stty -g >'$dir/after'; exec sleep 600"
for _ in $(seq 200); do
    [[ -s $dir/after ]] && break
    sleep 0.05
done
[[ $(cat "$dir/status" 2>/dev/null) == "exit 143" ]] ||
    fail "menus: '$(cat "$dir/status" 2>/dev/null)', expected 'exit 143': $(cat "$dir/err")"
cmp -s "$dir/before" "$dir/after" || fail "menus: terminal settings changed"
stty -g -F "$line_a" >"$dir/line-after"
cmp -s "$dir/line-before" "$dir/line-after" || fail "menus: line settings changed"

cd "$work"
for command in send receive; do
    link=$work/$command-link
    : >"$work/FILE.TXT"
    signalled_first "$work/$command.status" "$binary" "$command" --machine ibm \
        --com1 "pty:$link" FILE.TXT 2>"$work/$command.err"
    got=$(cat "$work/$command.status")
    [[ $got == "exit 4" ]] || fail "$command: '$got', expected 'exit 4': $(cat "$work/$command.err")"
    [[ ! -e $link && ! -L $link ]] || fail "$command: the line was opened (its link was made)"
done

finish "$script_name"
