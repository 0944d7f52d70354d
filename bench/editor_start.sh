#!/usr/bin/env bash
# The editor's start against the floor of any Qt program: bench_editor_start (the editor's window
# shown, then it quits) and a bare Qt program that shows an empty window, run in turn, A B A B ...,
# after one warm-up each. Prints the median wall time of each, the ratio of the medians, the median
# of the pair-by-pair ratios and each one's peak memory (maximum resident set). Then the same for
# a window showing one Chinese caption (the floor of any window with Chinese text) against the
# empty window, and for the editor against that caption.
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
#   cmake --build build-rel --target bench_editor_start bench_empty_window
#   bench/editor_start.sh [build folder, default build-rel] [pairs, default 9]
# Timing and report: bench/against_floor.sh. Needs GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel}/bin
pairs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

editor=("$bin/bench_editor_start")
. bench/against_floor.sh
against_floor "$bin" "$pairs" empty "editor start" "${editor[@]}"
echo
against_floor "$bin" "$pairs" empty "one Chinese caption" "$bin/bench_empty_window" --label
echo
against_floor "$bin" "$pairs" caption "editor start" "${editor[@]}"
