#!/usr/bin/env bash
# Every shell script of the project, read by shellcheck (settings in .shellcheckrc).
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t scripts < <(git ls-files | while read -r f; do
    [[ -f $f ]] && head -1 "$f" | grep -qE '^#!.*\b(bash|sh)\b|^# shellcheck shell=' && echo "$f"
done)
((${#scripts[@]} > 0)) || { echo "no shell scripts found" >&2; exit 1; }
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"
