#!/bin/sh
# Runs a command in a private Xvfb screen of the given size and exits with the
# command's status. Xvfb picks a free display itself (-displayfd) and tells it
# once it takes connections, so window tests run side by side never race for a
# display number, and nothing but the command's own status decides the exit.
# usage: with_xvfb.sh WIDTHxHEIGHT COMMAND [ARG...]
set -u
size=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/pc-xvfb-XXXXXX") || exit 70
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
until [ -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with_xvfb.sh: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    rm -rf "$dir"
    exit 70
  fi
  sleep 0.02
done
DISPLAY=:$(cat "$dir/display") "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
