# shellcheck shell=bash
# What scripts/play, web and test share: one line for each stage on
# standard error, the long steps' output kept in a log with a progress count
# instead of silence, and on a failure the part of the log that says why.
# Sourced, never run.

say() { echo "chato: $*" >&2; }

# A progress line that rewrites itself on a terminal and is gone when the
# stage ends. Elsewhere (CI, a pipe) the stage's own line is all, but for a
# line every five minutes a stage runs on, so a CI that ends a job silent
# for ten does not end a slow one.
_progress_tty=0
[ -t 2 ] && _progress_tty=1
_progress_since=$EPOCHSECONDS
progress() {  # LABEL DONE TOTAL
  local label=$1 done=$2 total=$3
  if [ "$_progress_tty" = 1 ]; then
    printf '\rchato: %s [%d/%d]\033[K' "$label" "$done" "$total" >&2
  elif [ $((EPOCHSECONDS - _progress_since)) -ge 300 ]; then
    _progress_since=$EPOCHSECONDS
    printf 'chato: %s [%d/%d]\n' "$label" "$done" "$total" >&2
  fi
}
progress_end() {
  [ "$_progress_tty" = 1 ] && printf '\r\033[K' >&2
  return 0
}

# Runs a build step with its whole output in LOG. Ninja's "[n/total]" lines,
# ctest's "n/total Test" lines and apt's "Setting up" lines become the
# progress count; on a failure the
# compiler's own messages (or the log's end) follow, with the log's path.
logged() {  # LOG LABEL COMMAND...
  local log=$1 label=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  say "$label (log: $log)"
  local total=0 done=0 most=0 line rc
  _progress_since=$EPOCHSECONDS
  set +e
  "$@" </dev/null 2>&1 | tee "$log" | while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] || $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\  ]]; then
      # A build inside the build (the site's tool, built for the machine
      # that builds) counts its own, smaller total: the outer count stays.
      if [ "${BASH_REMATCH[2]}" -ge "$most" ]; then
        most=${BASH_REMATCH[2]}
        progress "$label" "${BASH_REMATCH[1]}" "$most"
      fi
    elif [[ $line =~ ^([0-9]+)\ upgraded,\ ([0-9]+)\ newly\ installed ]]; then
      # Upgraded packages are set up too.
      total=$((BASH_REMATCH[1] + BASH_REMATCH[2]))
    elif [[ $line == "Setting up "* && $total -gt 0 ]]; then
      [ "$done" -lt "$total" ] && done=$((done + 1))
      progress "$label" "$done" "$total"
    fi
  done
  rc=${PIPESTATUS[0]}
  set -e
  progress_end
  if [ "$rc" -ne 0 ]; then
    say "$label failed (exit $rc):"
    if grep -q '^FAILED: ' "$log"; then
      # Ninja's failed edges and what the compiler said about them.
      sed -n '/^FAILED: /,/^\[[0-9]*\/[0-9]*\]\|^ninja: build stopped/p' "$log" | head -n 80 >&2
    else
      tail -n 40 "$log" >&2
    fi
    say "the whole output is in $log"
    return "$rc"
  fi
}

# Configures and builds one preset, each step logged in its build folder.
build_preset() {  # PRESET [TARGET...]
  local preset=$1 dir="build/$1"
  shift
  logged "$dir/configure.log" "configuring the $preset build" cmake --preset "$preset"
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  logged "$dir/build.log" "building ($preset)" cmake --build --preset "$preset" "${targets[@]}"
}
