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

link=$(mktemp -u "${TMPDIR:-/tmp}/quirno-sim.XXXXXX")
"$sim" --link "$link" >/dev/null &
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

echo "The instrument is on $link. Type ID, READ, LOG 20, DUMP 256 or HELP and Enter; Alt-X ends."
sleep 1
"$app" "/COM1=$link" "$@"
