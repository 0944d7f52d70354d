#!/usr/bin/env bash
# The editor's start against the floor of any Qt program: bench_editor_start (the editor's window
# shown, then it quits) and a bare Qt program that shows an empty window, run in turn, A B A B ...,
# after one warm-up each. Prints the median wall time of each, the ratio of the medians, the median
# of the pair-by-pair ratios and each one's peak memory (maximum resident set).
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
#   cmake --build build-rel --target bench_editor_start bench_empty_window
#   bench/editor_start.sh [build folder, default build-rel] [pairs, default 9]
# Needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel}/bin
pairs=${2:-9}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install time" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

editor=("$bin/bench_editor_start")
floor=("$bin/bench_empty_window")

# One run: prints its wall seconds and its peak memory in KiB.
run() {
    local start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/memory" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    local end=$EPOCHREALTIME
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') $(cat "$work/memory")"
}

run "${editor[@]}" >/dev/null
run "${floor[@]}" >/dev/null
for ((i = 0; i < pairs; i++)); do
    echo "$(run "${editor[@]}") $(run "${floor[@]}")"
done >"$work/pairs"

awk '
function median(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ ta[NR] = $1; ma[NR] = $2; tb[NR] = $3; mb[NR] = $4; r[NR] = $1 / $3; m[NR] = $2 / $4 }
END {
    a = median(ta, NR); b = median(tb, NR); pa = median(ma, NR); pb = median(mb, NR)
    printf "pairs                          %d\n", NR
    printf "editor start     median %6.1f ms, peak memory median %.1f MiB\n", a * 1000, pa / 1024
    printf "empty Qt window  median %6.1f ms, peak memory median %.1f MiB\n", b * 1000, pb / 1024
    printf "ratio of the medians: time %.2f, peak memory %.2f\n", a / b, pa / pb
    printf "median of the pair ratios: time %.2f, peak memory %.2f\n", median(r, NR), median(m, NR)
}
' "$work/pairs"
