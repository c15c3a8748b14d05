#!/usr/bin/env bash
# What each make command installs: the build and make run only what they need, the tests the
# rest. Read from make's dry runs and the install script's own lists; nothing is installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The install step a dry run of a make command would take (make runs its sub-makes even then).
installs() {
    make -n --no-print-directory "$@" 2>/dev/null | grep -o 'scripts/install-deps.*' | sort -u
}
for target in build "run COM1=/dev/null"; do
    # shellcheck disable=SC2086 # the target's words
    got=$(installs $target)
    [[ $got == "scripts/install-deps run" ]] || fail "make $target installs: ${got//$'\n'/, }"
done
got=$(installs test)
grep -qx 'scripts/install-deps test' <<<"$got" || fail "make test installs: ${got//$'\n'/, }"

mapfile -t run < <(scripts/install-deps --list run)
mapfile -t everything < <(scripts/install-deps --list test)
for tool in qemu-system-x86 busybox-static lintian picocom minicom ser2net clang shellcheck \
    lrzsz clang-format; do
    printf '%s\n' "${run[@]}" | grep -qx "$tool" && fail "make run installs $tool"
    printf '%s\n' "${everything[@]}" | grep -qx "$tool" || fail "make test does not install $tool"
done
for p in "${run[@]}"; do
    printf '%s\n' "${everything[@]}" | grep -qx "$p" || fail "make test does not install $p"
done
((${#run[@]} < ${#everything[@]})) || fail "make run installs as much as make test"

((failures == 0)) || exit 1
echo "set-up: make run installs ${#run[@]} packages, make test ${#everything[@]}"
