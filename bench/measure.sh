# Sourced by the whole-process benchmarks: one run of a command, timed from outside.
# Needs GNU time (/usr/bin/time, Debian package "time") and a scratch folder in $work.

# Runs the command once and prints its wall seconds (to the microsecond), its CPU seconds (user and
# system, its own children included, to the millisecond) and its peak memory (maximum resident set)
# in KiB. GNU time's own times have only hundredths, too coarse for runs of a tenth of a second.
# A command that fails ends the benchmark.
measure() {
    [ -x /usr/bin/time ] || { echo "needs /usr/bin/time: apt-get install time" >&2; exit 2; }
    times >"$work/cpu.before"
    local start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    local end=$EPOCHREALTIME
    times >"$work/cpu.after"
    # The second line of `times` holds the children's user and system time, as 0m0.123s.
    awk -v a="$start" -v b="$end" -v peak="$(cat "$work/peak")" '
function seconds(t, m) { split(t, m, "m"); sub(/s$/, "", m[2]); return m[1] * 60 + m[2] }
FNR == 2 { cpu += (FILENAME ~ /after$/ ? 1 : -1) * (seconds($1) + seconds($2)) }
END { printf "%.6f %.3f %s\n", b - a, cpu, peak }' "$work/cpu.before" "$work/cpu.after"
}

# The median of the numbers on standard input, one per line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the commands in the arrays named $1 (A) and $2 (B) once each as a warm-up, then
# alternately, A B A B ..., $3 pairs; sets `ratios` (A/B wall time of each pair), `walls_a` and
# `walls_b` (seconds) and `peak_a` and `peak_b` (the largest peak memory of each, KiB).
alternate() {
    local -n cmd_a=$1 cmd_b=$2
    local ta tb ma mb
    ratios=() walls_a=() walls_b=() peak_a=0 peak_b=0
    measure "${cmd_a[@]}" >/dev/null
    measure "${cmd_b[@]}" >/dev/null
    for _ in $(seq "$3"); do
        read -r ta _ ma < <(measure "${cmd_a[@]}")
        read -r tb _ mb < <(measure "${cmd_b[@]}")
        ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", a / b }')")
        walls_a+=("$ta") walls_b+=("$tb")
        if ((ma > peak_a)); then peak_a=$ma; fi
        if ((mb > peak_b)); then peak_b=$mb; fi
    done
}
