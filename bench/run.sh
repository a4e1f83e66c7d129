#!/bin/sh
# Builds quirno for speed (Release, in build-release/) and measures it beside the line's limit and
# its peers. Options go to bench/compare, for example:
#   bench/run.sh --markdown bench-results.md
#   bench/run.sh --size 2 --runs 1          (a quick look)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRNO_TESTS=ON >/dev/null
cmake --build "$build" --target quirno ymodem_receive_tool >/dev/null
exec python3 "$here/compare" --quirno "$build/app/quirno" \
    --relay-tool "$build/tests/e2e/ymodem_receive_tool" "$@"
