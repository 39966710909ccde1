#!/bin/sh
# The rules of the code the documentation states, held against the code: the
# count and the names of the fuzz targets, the files of tests/data/, the
# PC's colours kept out of the JavaScript, and the page deciding no key.
# Usage: claims.sh SOURCE_DIR
set -eu
cd "$1"
status=0
fail() { echo "$*"; status=1; }

# The fuzz targets: as many as TESTING.md counts, each named in the tests'
# README.
targets=$(cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s/_fuzz\.cpp$//')
count=$(echo "$targets" | wc -l)
words="zero one two three four five six seven eight nine ten"
word=$(echo "$words" | cut -d' ' -f$((count + 1)))
grep -q "the $word fuzz targets" docs/TESTING.md ||
  fail "docs/TESTING.md does not say \"the $word fuzz targets\": tests/fuzz/ holds $count"
fuzz_row=$(grep '^| `fuzz/`' tests/README.md)
for target in $targets; do
  case "$fuzz_row" in *"\`$target\`"*) ;; *) fail "tests/README.md's fuzz/ row does not name \`$target\`" ;; esac
done

# tests/data/: each file and folder named in the tests' README.
data_row=$(grep '^| `data/`' tests/README.md)
for entry in $(ls tests/data); do
  [ -d "tests/data/$entry" ] && entry=$entry/
  case "$data_row" in *"\`$entry\`"*) ;; *) fail "tests/README.md's data/ row does not name \`$entry\`" ;; esac
done

# The PC's colours live in pc_facts.h: no JavaScript of the page, its tests
# or its benchmark writes one of them (they read the program's table).
colours=$(sed -n '/kColours = {/,/};/p' src/console/pc_facts.h | grep -o '0x[0-9A-Fa-f]\{6\}' | sed 's/^0x//')
for rgb in $colours; do
  found=$(git ls-files 'src/platform/web/site/*.js' 'tests/web/*.mjs' 'bench/*.mjs' |
    xargs grep -n -i -E "(0x|#)$rgb\b" || true)
  [ -z "$found" ] || fail "the PC's colour $rgb written in JavaScript: $found"
done

# The page (page.js, from site/page/) decides no key: the one key it names
# is a focused button's own Enter or Space, left to the button.
found=$(grep -n -E "\bkey\b *[!=]==|case '|\.code\b *[!=]==" src/platform/web/site/page/*.js |
  grep -v 'HTMLButtonElement' || true)
[ -z "$found" ] || fail "the page's parts (src/platform/web/site/page/) compare keys themselves (the program's PageKeys decides): $found"

[ "$status" = 0 ] && echo "the documentation's rules hold"
exit "$status"
