#!/usr/bin/env bash
# tmstool import of a 50 MB and a 200 MB PDU (an m-send-req with one video part, exported by
# tmstool itself) against `cat` of the same PDU into a file, each as a whole process, alternated
# by farm-bench --vs; prints farm-bench's report for each size: the median time ratio and the
# peak memory of both commands. tmstool puts the package on disk before it replaces the old one;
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
        farm-bench -n "$runs" --timeout 1200 --vs "sh -c '$reference'" -- "$tool" import "$work/m$mb.mms" "$work/i.tms" |
            tee "$work/report"
    done
    # The import's median peak, for the comparison of the sizes.
    peak[$mb]=$(awk '/^A peak MiB/ { print $5 }' "$work/report")
    cmp -s <(tail -c 4096 "$work/m$mb.mms") <(tail -c 4096 "$work/i.tms") || echo "import lost the video's last bytes" >&2
    rm -f "$work/m$mb.mms" "$work/i.tms" "$work/c.out"
done
echo "== import's median peak: ${peak[50]} MiB at 50 MB, ${peak[200]} MiB at 200 MB" \
    "(ratio $(awk -v a="${peak[200]}" -v b="${peak[50]}" 'BEGIN { printf "%.2f", a / b }'))"
