#!/usr/bin/env bash
# Peak memory of choosing an audio clip COUNT times (each 8 MiB, each unlike the one before), set
# against the same run without the choices: the editor's start, a frame, the clips written and
# removed. Rounds alternate the two; prints each one's median peak memory (maximum resident set)
# and the median, least and greatest of the rounds' differences, which is what the choices cost.
# Needs GNU time (/usr/bin/time). Measure a Release build:
#   cmake --build build-rel --target bench_choose_clip
#   bench/choose_clip.sh build-rel/bin/bench_choose_clip [rounds, default 7] [count, default 40]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/bench_choose_clip [rounds] [count]}")
rounds=${2:-7}
count=${3:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/measure.sh"
chosen=() referenced=() diffs=()
for round in $(seq 0 "$rounds"); do  # round 0 warms up
    read -r _ _ a < <(measure "$tool" "$count")
    read -r _ _ b < <(measure "$tool" --reference "$count")
    [ "$round" -eq 0 ] && continue
    chosen+=("$a") referenced+=("$b") diffs+=("$((a - b))")
done
mib() { awk '{ printf "%.1f", $1 / 1024 }'; }
echo "rounds $rounds, $count choices of 8 MiB"
echo "peak with choices    $(printf '%s\n' "${chosen[@]}" | median | mib) MiB"
echo "peak without         $(printf '%s\n' "${referenced[@]}" | median | mib) MiB"
echo "choices cost         $(printf '%s\n' "${diffs[@]}" | median | mib) MiB" \
    "(min $(printf '%s\n' "${diffs[@]}" | sort -g | head -1 | mib), max $(printf '%s\n' "${diffs[@]}" | sort -g | tail -1 | mib))"
