#!/usr/bin/env bash
# YMODEM throughput against lrzsz. Receive: the same sb sends the same 20 MB file to our receive
# and to lrzsz's rb, in the same run, with 1K blocks (sb -k) and with 128-byte blocks. Send: our
# send and sb -k each send that file to the same rb.
#
#   bench/ymodem_bench.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR holds tests/e2e/ymodem_receive_tool and ymodem_send_tool (default: build). Each receiver is measured
# ROUNDS times (default 3), alternating, and the median of sb's own figure (bytes per second of
# the file, start-up and the pause between files left out) is reported.
#
# Line: every receiver sits on a pseudo-terminal slave of its own, sb on another, and the tool
# relays bytes between the two masters, as a cable between two machines would. Ours runs on a
# ComPort through this machine's serial service. "direct" rows run our engine on the master of
# sb's own pseudo-terminal instead, without the serial service and without the relay. "ack-only"
# is a receiver on the relay that answers every block at once and keeps nothing: the line's own
# limit, which the last column compares with.
set -euo pipefail

build=${1:-build}
rounds=${2:-3}
tool=$build/tests/e2e/ymodem_receive_tool
send_tool=$build/tests/e2e/ymodem_send_tool
[ -x "$tool" ] && [ -x "$send_tool" ] || { echo "no $tool: build the project first" >&2; exit 2; }
send_tool=$(realpath "$send_tool")
command -v sb >/dev/null && command -v rb >/dev/null || { echo "install lrzsz" >&2; exit 2; }
tool=$(realpath "$tool")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
head -c $((20 * 1024 * 1024)) /dev/urandom >"$work/src/big.bin"

# One transfer: prints the sender's own bytes per second (sb's figure; ours from its first header
# to its last EOT, start-up and the end of the batch left out, as sb leaves them out), checks the
# received file. wall_bps gets the file's bytes per second over the whole run of the tool.
transfer() { # name, tool options..., then -- and the sender
    local name=$1
    shift
    rm -rf "$work/out" && mkdir -p "$work/out"
    local start end
    start=$(date +%s.%N)
    "$tool" --dir "$work/out" --sender-log "$work/sender.log" "$@" >"$work/tool.log"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v n="$(stat -c %s "$work/src/big.bin")" \
        'BEGIN {printf "%d\n", n / (e - s)}' >"$work/wall"
    if [ "$name" != ack-only ]; then
        cmp -s "$work/src/big.bin" "$work/out/big.bin" || { echo "$name: file differs" >&2; exit 1; }
    fi
    grep -a -o 'BPS:[0-9]*' "$work/sender.log" | tail -1 | cut -d: -f2
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A results
receivers=(ours rb ours-direct ack-only)
for blocks in 1k 128; do
    sender=(sb "$work/src/big.bin")
    [ "$blocks" = 1k ] && sender=(sb -k "$work/src/big.bin")
    for ((round = 0; round < rounds; round++)); do
        results[$blocks,ours]+="$(transfer ours -- "${sender[@]}") "
        results[$blocks,rb]+="$(transfer rb --receiver-command "rb -q" -- "${sender[@]}") "
        results[$blocks,ours-direct]+="$(transfer ours-direct --direct -- "${sender[@]}") "
        results[$blocks,ack-only]+="$(transfer ack-only --ack-only -- "${sender[@]}") "
    done
done

printf '%-7s %-12s %12s %8s %13s\n' blocks receiver "bytes/s" "vs rb" "vs ack-only"
for blocks in 1k 128; do
    rb=$(tr ' ' '\n' <<<"${results[$blocks,rb]}" | grep . | median)
    limit=$(tr ' ' '\n' <<<"${results[$blocks,ack-only]}" | grep . | median)
    for receiver in "${receivers[@]}"; do
        value=$(tr ' ' '\n' <<<"${results[$blocks,$receiver]}" | grep . | median)
        printf '%-7s %-12s %12d %8.2f %13.2f\n' "$blocks" "$receiver" "$value" \
            "$(awk -v a="$value" -v b="$rb" 'BEGIN {print a / b}')" \
            "$(awk -v a="$value" -v b="$limit" 'BEGIN {print a / b}')"
    done
done

# Send: rb receives from sb -k and from our send, alternating.
for ((round = 0; round < rounds; round++)); do
    results[send,sb]+="$(transfer sb --receiver-command "rb -q" -- sb -k "$work/src/big.bin") "
    results[wall,sb]+="$(cat "$work/wall") "
    results[send,ours]+="$(transfer ours --receiver-command "rb -q" -- "$send_tool" \
        "$work/src/big.bin") "
    results[wall,ours]+="$(cat "$work/wall") "
done
printf '\n%-7s %-12s %12s %8s %14s %8s\n' send sender "bytes/s" "vs sb" "wall bytes/s" "vs sb"
sb=$(tr ' ' '\n' <<<"${results[send,sb]}" | grep . | median)
sb_wall=$(tr ' ' '\n' <<<"${results[wall,sb]}" | grep . | median)
for sender in sb ours; do
    value=$(tr ' ' '\n' <<<"${results[send,$sender]}" | grep . | median)
    wall=$(tr ' ' '\n' <<<"${results[wall,$sender]}" | grep . | median)
    printf '%-7s %-12s %12d %8.2f %14d %8.2f\n' "to rb" "$sender" "$value" \
        "$(awk -v a="$value" -v b="$sb" 'BEGIN {print a / b}')" "$wall" \
        "$(awk -v a="$wall" -v b="$sb_wall" 'BEGIN {print a / b}')"
done
