#!/bin/sh
# The options --help lists are the ones the README's synopsis, the usage
# page's and the man page's show, each with the same values to choose from
# (a placeholder such as FILE or SEGUNDOS is left out: the help speaks
# Portuguese), and the man page describes each of them.
# Usage: synopsis.sh CHATO README.md USAGE.md chato.6.in
set -eu
chato=$1 readme=$2 usage=$3 man=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One option a line, its placeholder dropped: "--record ARQUIVO" and
# "--idle-limit=SEGUNDOS" become "--record" and "--idle-limit".
normal() { sed -e 's/[ =][A-Z][A-Z|]*$//' | sort; }

# --help: the first column of each line that starts with an option
# ("-h, --help" as two).
"$chato" --help | sed 's/^\(  -[a-z]\), /\1\n  /' |
  sed -n 's/^  \(-[^ ]*\( [A-Z][A-Z|]*\)\{0,1\}\).*/\1/p' | normal >"$work/help"

# A synopsis written out: each [...] that holds an option, "-h|--help" as
# two options, "--blink=soft|native|off" as one.
brackets() {
  grep -o '\[[^]]*\]' | tr -d '[]' | grep '^-' | sed 's/|-/\n-/g' | normal
}
synopsis_block() {  # the fenced block that begins with "chato ["
  awk '/^```/ { if (inside) exit; next } /^chato \[/ { inside = 1 } inside' "$1"
}
synopsis_block "$readme" | brackets >"$work/readme"
synopsis_block "$usage" | brackets >"$work/usage"

# The man page's synopsis: its requests' words run together as troff sets
# them (".RB [ \-\-mute ]" is "[--mute]", "\c" joins the next line).
sed -n '/^\.SH SYNOPSIS/,/^\.SH /{/^\.SH/d;p}' "$man" |
  sed -e 's/^\.[A-Z]* *//' -e 's/\\-/-/g' -e 's/ //g' |
  awk '{ if (sub(/\\c$/, "")) printf "%s", $0; else printf "%s ", $0 } END { print "" }' |
  brackets >"$work/man"
# And its OPTIONS section: the option each .TP entry begins with.
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man" | sed -n '/^\.TP/{n;p}' |
  sed -e 's/\\-/-/g' -e 's/\\f[A-Z]//g' | grep -o -- '--*[a-z-]*\|--' | sort -u >"$work/man-options"
sed 's/=.*//' "$work/help" | sort -u >"$work/help-names"

status=0
for doc in readme usage man; do
  if ! diff -u "$work/help" "$work/$doc" >"$work/diff"; then
    echo "$doc's synopsis differs from --help (- --help, + $doc):"
    cat "$work/diff"
    status=1
  fi
done
if ! diff -u "$work/help-names" "$work/man-options" >"$work/diff"; then
  echo "the man page's OPTIONS differ from --help (- --help, + the man page):"
  cat "$work/diff"
  status=1
fi
[ "$status" = 0 ] && echo "$(wc -l <"$work/help") options, the same in --help, README.md, USAGE.md and chato(6)"
exit "$status"
