#!/usr/bin/env bash
# The manual pages as the build makes them: groff and man find nothing to warn about, and each
# page renders with its sections.
set -euo pipefail
build=${1:?usage: man-pages.sh BUILD}
failed=0
for page in "$build"/man/*.1; do
    warnings=$( { groff -ww -z -man "$page" && MANWIDTH=80 man --warnings -l "$page" >/dev/null; } 2>&1)
    if [ -n "$warnings" ]; then
        printf '%s:\n%s\n' "$page" "$warnings" >&2
        failed=1
    fi
    text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    # A break that groff hyphenates right after an opening bracket leaves a stray hyphen.
    if stray=$(grep -nE '[(\[]‐$' <<<"$text"); then
        printf '%s: a stray hyphen at a line break:\n%s\n' "$page" "$stray" >&2
        failed=1
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" SIGNALS EXAMPLES "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || { echo "$page: no $section section" >&2; failed=1; }
    done
done
exit "$failed"
