#!/usr/bin/env bash
# tmstool pack against `tar -cf` (bare, and with its file flushed to disk as tmstool does), and
# tmstool unpack against `tar -xf`, on the same 200 files
# (50 MB), each as a whole process. The two commands run alternately, A B A B ..., and the script
# prints the median of the per-pair time ratios (A/B) and each command's largest peak memory.
# Measure a Release build: bench/tmstool_bench.sh build-rel/bin/tmstool [pairs]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/tmstool [pairs]}")
pairs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"
# 200 files of about 256 KB, incompressible, so neither side gains from the data.
for i in $(seq -w 1 200); do head -c 262144 /dev/urandom >"$work/files/f$i.jpg"; done
(cd "$work/files" && ls) >"$work/list"

. "$(dirname "$0")/measure.sh"

# compare NAME PREPARE-A A PREPARE-B B: PREPARE runs before each timed run, untimed.
compare() {
    local name=$1 prepA=$2 cmdA=$3 prepB=$4 cmdB=$5
    local ratios=() peakA=0 peakB=0
    eval "$prepA"; bash -c "$cmdA" >/dev/null 2>&1; eval "$prepB"; bash -c "$cmdB" >/dev/null 2>&1  # warm-up
    for _ in $(seq "$pairs"); do
        eval "$prepA"; read -r ta _ ma < <(measure bash -c "$cmdA")
        eval "$prepB"; read -r tb _ mb < <(measure bash -c "$cmdB")
        ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
        ((ma > peakA)) && peakA=$ma
        ((mb > peakB)) && peakB=$mb
    done
    printf '%-8s median time ratio %s (%s pairs: %s); peak memory %d KB vs %d KB\n' \
        "$name" "$(printf '%s\n' "${ratios[@]}" | median)" "$pairs" "${ratios[*]}" "$peakA" "$peakB"
}

cd "$work/files"
compare pack "rm -f $work/p.tms" "exec '$tool' pack $work/p.tms \$(cat $work/list)" \
    "rm -f $work/p.tar" "exec tar -cf $work/p.tar -T $work/list"
# tmstool puts the package on disk before it replaces the old one (a crash never leaves half a
# package); tar does not. The same tar with its file flushed the same way, for the fair share.
compare pack+sync "rm -f $work/p.tms" "exec '$tool' pack $work/p.tms \$(cat $work/list)" \
    "rm -f $work/p.tar" "tar -cf $work/p.tar -T $work/list && exec sync -d $work/p.tar"
compare unpack "rm -rf $work/u1" "exec '$tool' unpack $work/p.tms $work/u1" \
    "rm -rf $work/u2 && mkdir $work/u2" "exec tar -xf $work/p.tar -C $work/u2"
