#!/usr/bin/env bash
# Save and unpacking of a 200-file, 50 MB message as whole processes, each run alternately with its
# floor: Save against `cat` of the same files + `sync` of the result, unpacking against `cp` of the
# same files. Both sides of the unpacking write into a new, empty folder; folders are removed
# between runs, outside the timing. Prints the median of the pairwise ratios of wall time and CPU
# time, and each side's median peak memory.
#   bench/package_whole_process.sh <build folder> [pairs, default 9]
set -euo pipefail
build=${1:?build folder}
pairs=${2:-9}
run="$build/bin/bench_package_run"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$run" make "$work"
mkdir -p "$work/out" "$work/runs"

. "$(dirname "$0")/measure.sh"

compare() {
    local name=$1 a=$2 b=$3
    : >"$work/pairs"
    for ((i = 0; i <= pairs; i++)); do
        rm -rf "$work/runs"/*
        sync
        local ra rb
        ra=$(measure bash -c "$a")
        rm -rf "$work/runs"/*
        sync
        rb=$(measure bash -c "$b")
        ((i == 0)) && continue  # warm-up
        echo "$ra $rb" >>"$work/pairs"
    done
    printf '%s: wall ratio %s, cpu ratio %s, peak %s KiB against %s KiB\n' "$name" \
        "$(awk '{ print ($4 > 0) ? $1 / $4 : 0 }' "$work/pairs" | median)" \
        "$(awk '{ print ($5 > 0) ? $2 / $5 : 0 }' "$work/pairs" | median)" \
        "$(awk '{ print $3 }' "$work/pairs" | median)" "$(awk '{ print $6 }' "$work/pairs" | median)"
}

compare "Save" "$run save $work/Editor/ $work/out/saved.tms" \
    "cat $work/Editor/* >$work/out/cat.bin && sync $work/out/cat.bin"
compare "Unpack" "d=\$(mktemp -d -p $work/runs) && $run unpack $work/message.tms \$d/" \
    "d=\$(mktemp -d -p $work/runs) && cp $work/Editor/* \$d/"
