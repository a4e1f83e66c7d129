#!/usr/bin/env bash
# YMODEM receive throughput against lrzsz: the same sb sends the same 20 MB file to our receive
# and to lrzsz's rb, in the same run, with 1K blocks (sb -k) and with 128-byte blocks.
#
#   bench/ymodem_bench.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR holds tests/e2e/ymodem_receive_tool (default: build). Each receiver is measured
# ROUNDS times (default 3), alternating, and the median of sb's own figure (bytes per second of
# the file, start-up and the pause between files left out) is reported.
#
# Line: every receiver sits on a pseudo-terminal slave of its own, sb on another, and the tool
# relays bytes between the two masters, as a cable between two machines would. Ours runs on a
# ComPort through this machine's serial service. "direct" rows run our engine on the master of
# sb's own pseudo-terminal instead, without the serial service and without the relay.
set -euo pipefail

build=${1:-build}
rounds=${2:-3}
tool=$build/tests/e2e/ymodem_receive_tool
[ -x "$tool" ] || { echo "no $tool: build the project first" >&2; exit 2; }
command -v sb >/dev/null && command -v rb >/dev/null || { echo "install lrzsz" >&2; exit 2; }
tool=$(realpath "$tool")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
head -c $((20 * 1024 * 1024)) /dev/urandom >"$work/src/big.bin"

# One transfer: prints sb's bytes per second, checks the received file.
transfer() { # name, tool options..., then -- and the sender
    local name=$1
    shift
    rm -rf "$work/out" && mkdir -p "$work/out"
    "$tool" --dir "$work/out" --sender-log "$work/sender.log" "$@" >"$work/tool.log"
    cmp -s "$work/src/big.bin" "$work/out/big.bin" || { echo "$name: file differs" >&2; exit 1; }
    grep -a -o 'BPS:[0-9]*' "$work/sender.log" | tail -1 | cut -d: -f2
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A results
receivers=(ours rb ours-direct)
for blocks in 1k 128; do
    sender=(sb "$work/src/big.bin")
    [ "$blocks" = 1k ] && sender=(sb -k "$work/src/big.bin")
    for ((round = 0; round < rounds; round++)); do
        results[$blocks,ours]+="$(transfer ours -- "${sender[@]}") "
        results[$blocks,rb]+="$(transfer rb --receiver-command "rb -q" -- "${sender[@]}") "
        results[$blocks,ours-direct]+="$(transfer ours-direct --direct -- "${sender[@]}") "
    done
done

printf '%-7s %-12s %12s %8s\n' blocks receiver "bytes/s" "vs rb"
for blocks in 1k 128; do
    rb=$(tr ' ' '\n' <<<"${results[$blocks,rb]}" | grep . | median)
    for receiver in "${receivers[@]}"; do
        value=$(tr ' ' '\n' <<<"${results[$blocks,$receiver]}" | grep . | median)
        printf '%-7s %-12s %12d %8.2f\n' "$blocks" "$receiver" "$value" \
            "$(awk -v a="$value" -v b="$rb" 'BEGIN {print a / b}')"
    done
done
