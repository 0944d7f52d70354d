#!/usr/bin/env bash
# The viewer's start against the floor of any Qt program: `Lumaret --render 0` of a 20-frame
# message (every layout twice) and a bare Qt program that shows an empty window, run in turn,
# A B A B ..., after one warm-up each. Prints the median wall time of each, the median of the
# pair-by-pair ratios and each one's peak memory (maximum resident set).
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel
#   bench/viewer_start.sh [build folder, default build-rel] [pairs, default 9]
# Timing and report: bench/against_floor.sh. Needs GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel}/bin
pairs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

"$bin/bench_make_message" "$work/message.tms"
viewer=("$bin/Lumaret" --render 0 "$work/frame.png" "$work/message.tms")
. bench/against_floor.sh
against_floor "$bin" "$pairs" empty "Lumaret --render 0 (20 frames)" "${viewer[@]}"
