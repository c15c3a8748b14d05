#!/usr/bin/env bash
# The picocom and minicom recipe, one and the same in the README, the user's guide and the
# manual page: the picocom command (its continued lines joined) and minicom's protocol entries.
# The recipe is safe for any file, so its commands never strip the padding of the last block.
set -euo pipefail
cd "$(dirname "$0")/../.."
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# recipe FILE: the recipe's lines as plain text, each with its blanks squeezed; the manual's
# man escapes read as the characters they stand for.
recipe() {
    sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' "$1" |
        awk '
            /^picocom -/ { joining = 1 }
            joining { line = line " " $0; if ($0 !~ /\\$/) { print line; line = ""; joining = 0 }; next }
            /^pu p(name|prog)[0-9]+ / { print }
        ' | sed -e 's/\\//g' -e 's/  */ /g' -e 's/^ //' -e 's/ $//'
}

readme=$(recipe README.md)
[[ $readme == *"picocom "* && $readme == *"pu pprog"* ]] ||
    fail "the README has no picocom and minicom recipe"
for doc in docs/user-guide.md man/tavren.1.in; do
    [[ $(recipe "$doc") == "$readme" ]] ||
        fail "$doc's recipe is not the README's:" $'\n'"$(diff <(echo "$readme") <(recipe "$doc"))"
done
grep -q -- --strip-padding <<<"$readme" && fail "the recipe strips the padding: $readme"

((failures == 0)) || exit 1
echo "recipes: the README, the user's guide and the manual give one recipe"
