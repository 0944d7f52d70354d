#!/usr/bin/env bash
# The viewer's start against the floor of any Qt program: `Lumaret --render 0` of a 20-frame
# message (every layout twice) and a bare Qt program that shows an empty window, run in turn,
# A B A B ..., after one warm-up each. Prints the median wall time of each, the median of the
# pair-by-pair ratios and each one's peak memory (maximum resident set).
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel
#   bench/viewer_start.sh [build folder, default build-rel] [pairs, default 9]
# Needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel}/bin
pairs=${2:-9}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install time" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

"$bin/bench_make_message" "$work/message.tms"
viewer=("$bin/Lumaret" --render 0 "$work/frame.png" "$work/message.tms")
floor=("$bin/bench_empty_window")

# One run: prints its wall seconds and its peak memory in KiB.
run() {
    local start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/memory" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    local end=$EPOCHREALTIME
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') $(cat "$work/memory")"
}

run "${viewer[@]}" >/dev/null
run "${floor[@]}" >/dev/null
for ((i = 0; i < pairs; i++)); do
    echo "$(run "${viewer[@]}") $(run "${floor[@]}")"
done >"$work/pairs"

awk -v pairs="$pairs" '
function median(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ va[NR] = $1; ma[NR] = $2; vb[NR] = $3; mb[NR] = $4; r[NR] = $1 / $3 }
END {
    printf "pairs                        %d\n", NR
    printf "Lumaret --render 0 (20 frames) median %.1f ms, peak memory median %.1f MiB\n", median(va, NR) * 1000, median(ma, NR) / 1024
    printf "empty Qt window               median %.1f ms, peak memory median %.1f MiB\n", median(vb, NR) * 1000, median(mb, NR) / 1024
    printf "ratio viewer / empty window   median %.2f (min %.2f, max %.2f)\n", median(r, NR), minr(), maxr()
}
function minr(   i, m) { m = r[1]; for (i = 2; i <= NR; i++) if (r[i] < m) m = r[i]; return m }
function maxr(   i, m) { m = r[1]; for (i = 2; i <= NR; i++) if (r[i] > m) m = r[i]; return m }
' "$work/pairs"
