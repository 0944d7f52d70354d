#!/usr/bin/env bash
# tmstool import of a 50 MB and a 200 MB PDU (an m-send-req with one video part, exported by
# tmstool itself) against `cat` of the same PDU into a file, each as a whole process, alternated
# pair by pair; prints for each size the median, least and greatest ratio of the pairs' wall and
# CPU times and the median peak memory of both. tmstool puts the package on disk before it replaces the old one;
# cat does not, so the same cat with its file flushed (sync -d) runs too, for the fair share.
# The import maps the PDU and copies the video from the file through a fixed buffer, so its peak
# memory must not grow with the PDU: the last line compares the medians of the two sizes.
# Measure a Release build: bench/import_bench.sh build-rel/bin/tmstool [runs]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/tmstool [runs]}")
runs=${2:-7}
work=$(mktemp -d)
declare -A peak
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/measure.sh"

# Runs A (tmstool import) and B (a shell line) alternately `runs` times after one warm-up each and
# prints the pairs' ratios and both peaks; leaves A's median peak in $work/peakA.
pairs() {
    local pdu=$1 reference=$2
    measure "$tool" import "$pdu" "$work/i.tms" >/dev/null
    measure sh -c "$reference" >/dev/null
    for ((i = 0; i < runs; i++)); do
        read -r aw ac ap < <(measure "$tool" import "$pdu" "$work/i.tms")
        read -r bw bc bp < <(measure sh -c "$reference")
        echo "$aw $ac $ap $bw $bc $bp"
    done >"$work/pairs"
    awk '{ print $1 / $4 }' "$work/pairs" | median >"$work/wall"
    awk '{ print ($5 > 0 ? $2 / $5 : 0) }' "$work/pairs" | median >"$work/cpu"
    awk '{ print $3 }' "$work/pairs" | median >"$work/peakA"
    awk '{ print $6 }' "$work/pairs" | median >"$work/peakB"
    printf '  wall A/B median %.2f (min %.2f, max %.2f); cpu A/B median %.2f; peak %s KiB against %s KiB\n' \
        "$(cat "$work/wall")" "$(awk '{ r = $1 / $4; if (NR == 1 || r < m) m = r } END { print m }' "$work/pairs")" \
        "$(awk '{ r = $1 / $4; if (r > m) m = r } END { print m }' "$work/pairs")" "$(cat "$work/cpu")" \
        "$(cat "$work/peakA")" "$(cat "$work/peakB")"
}

cat >"$work/smil.smil" <<'SMIL'
<smil><head><layout><root-layout width="240" height="320"/><region id="v" left="0" top="0" width="240" height="320"/></layout></head><body><par dur="10s"><video src="v.3gp" region="v"/></par></body></smil>
SMIL
for mb in 50 200; do
    # A 3GP: its file-type box, then a media data box of random bytes (nothing compresses).
    {
        printf '\0\0\0\x18ftyp3gp4\0\0\0\0003gp4isom'
        size=$((mb * 1048576 - 24))
        printf "\\x$(printf %02x $((size >> 24 & 255)))\\x$(printf %02x $((size >> 16 & 255)))"
        printf "\\x$(printf %02x $((size >> 8 & 255)))\\x$(printf %02x $((size & 255)))mdat"
        head -c $((size - 8)) /dev/urandom
    } >"$work/v.3gp"
    (cd "$work" && "$tool" pack m.tms smil.smil v.3gp && "$tool" export m.tms --mms "m$mb.mms")
    rm -f "$work/v.3gp" "$work/m.tms"
    echo "== $mb MB PDU ($(stat -c %s "$work/m$mb.mms") bytes): tmstool import (A) against cat (B)"
    for reference in "cat $work/m$mb.mms >$work/c.out" "cat $work/m$mb.mms >$work/c.out && sync -d $work/c.out"; do
        echo " against: $reference"
        pairs "$work/m$mb.mms" "$reference"
    done
    # The import's median peak, for the comparison of the sizes.
    peak[$mb]=$(cat "$work/peakA")
    cmp -s <(tail -c 4096 "$work/m$mb.mms") <(tail -c 4096 "$work/i.tms") || echo "import lost the video's last bytes" >&2
    rm -f "$work/m$mb.mms" "$work/i.tms" "$work/c.out"
done
echo "== import's median peak: ${peak[50]} KiB at 50 MB, ${peak[200]} KiB at 200 MB" \
    "(ratio $(awk -v a="${peak[200]}" -v b="${peak[50]}" 'BEGIN { printf "%.2f", a / b }'))"
