# Sourced by the start benchmarks: a program against a floor, run in turn as whole processes,
# A B A B ..., after one warm-up each. The floor is bench_empty_window: a bare Qt program that
# shows an empty window (FLOOR "empty", the floor of any Qt program) or a window showing one
# Chinese caption (FLOOR "caption", the floor of any window with Chinese text), or the editor's
# start without a message (FLOOR "editor", bench_editor_start). Prints the median
# wall time and peak memory (maximum resident set) of each, the ratio of the medians, and the
# median, least and greatest of the pair-by-pair time ratios.
#   against_floor BIN PAIRS FLOOR LABEL COMMAND...
# Needs GNU time (/usr/bin/time, Debian package "time") and a scratch folder in $work.
. "$(dirname "${BASH_SOURCE[0]}")/measure.sh"

against_floor() {
    local bin=$1 pairs=$2 kind=$3 label=$4
    shift 4
    local floor=("$bin/bench_empty_window") floorLabel="empty Qt window"
    if [ "$kind" = caption ]; then floor+=(--label); floorLabel="one Chinese caption"; fi
    if [ "$kind" = editor ]; then floor=("$bin/bench_editor_start"); floorLabel="empty editor start"; fi
    measure "$@" >/dev/null
    measure "${floor[@]}" >/dev/null
    for ((i = 0; i < pairs; i++)); do
        echo "$(measure "$@") $(measure "${floor[@]}")"
    done >"$work/pairs"

    awk -v label="$label" -v floorLabel="$floorLabel" '
function median(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
# Each line: wall, CPU and peak memory of the program, then of the floor.
{ ta[NR] = $1; ma[NR] = $3; tb[NR] = $4; mb[NR] = $6; r[NR] = $1 / $4; m[NR] = $3 / $6 }
END {
    a = median(ta, NR); b = median(tb, NR); pa = median(ma, NR); pb = median(mb, NR)
    lo = hi = r[1]; for (i = 2; i <= NR; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
    printf "pairs %d\n", NR
    printf "%-32s median %6.1f ms, peak memory median %.1f MiB\n", label, a * 1000, pa / 1024
    printf "%-32s median %6.1f ms, peak memory median %.1f MiB\n", floorLabel, b * 1000, pb / 1024
    printf "ratio of the medians: time %.2f, peak memory %.2f\n", a / b, pa / pb
    printf "pair ratios of time: median %.2f (least %.2f, greatest %.2f); of peak memory: median %.2f\n", median(r, NR), lo, hi, median(m, NR)
}
' "$work/pairs"
}
