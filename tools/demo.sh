#!/usr/bin/env bash
# The terminal against the simulated instrument:  tools/demo.sh BUILD_DIR [terminal arguments]
# Starts quirno-sim on a pseudo-terminal, runs BUILD_DIR/app/quirno on it as COM1, and stops
# the instrument when the terminal ends.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [terminal arguments]" >&2
  exit 2
fi
build=$1
shift
sim="$build/tools/quirno-sim"
app="$build/app/quirno"

if [ ! -x "$sim" ]; then
  echo "demo: $sim is not built; run: cmake --build $build --target quirno-sim" >&2
  exit 1
fi
if [ ! -x "$app" ]; then
  echo "demo: the terminal $app is not built yet; run: cmake --build $build" >&2
  exit 1
fi

# The demo works in a folder of its own: logs and received files land there.
work=$(mktemp -d "${TMPDIR:-/tmp}/quirno-demo.XXXXXX")
link=$work/instrument
seq 1 500 | sed 's/$/,+1.2345E+00 V/' >"$work/RUN01.CSV"
head -c 65536 /dev/urandom >"$work/TRACE.BIN"
mkdir "$work/received"
"$sim" --link "$link" --ymodem "$work/RUN01.CSV" --ymodem "$work/TRACE.BIN" >/dev/null &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT

for _ in $(seq 50); do
  [ -L "$link" ] && break
  sleep 0.1
done
if [ ! -L "$link" ]; then
  echo "demo: quirno-sim did not start" >&2
  exit 1
fi

echo "The instrument is on $link. Type ID, READ, LOG 20, DUMP 256 or HELP and Enter;"
echo "SEND then Ctrl-PgDn (or Alt-Y) receives two files; logs and files go to $work/received."
echo "Alt-X ends."
sleep 1
app=$(realpath "$app")
cd "$work/received"
"$app" "/COM1=$link" "$@"
