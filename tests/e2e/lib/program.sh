# shellcheck shell=bash
# Shared by the scripts that run the program on its own, one tmux session per run. The
# sourcing script sets `build` and then calls program_init with its name.

source "$(dirname "${BASH_SOURCE[0]}")/tmux.sh"

# program_init NAME: the program from $build, a fresh $work and a socket of the run's own, all
# removed at exit.
program_init() {
    binary=$(cd "$build" && pwd)/tavren
    [[ -x $binary ]] || { echo "no program at $binary" >&2; exit 1; }
    command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
    work=$(mktemp -d)
    socket=tavren-$1-$$-$RANDOM
    trap program_cleanup EXIT
}

program_cleanup() {
    stop_tmux_server
    rm -rf "$work"
}
