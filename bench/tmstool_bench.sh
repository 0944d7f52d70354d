#!/usr/bin/env bash
# tmstool pack against `tar -cf` (bare, and with its file flushed to disk as tmstool does), and
# tmstool unpack against `tar -xf`, on the same 200 files (50 MB); tmstool list and check against
# `tar -tf` of the same files; tmstool export (--mms of messages of 180 JPEGs, 50 and 200 MB;
# --mime of a message holding one 50 MB text) against `cat` of the package into a file flushed to
# disk as the export's file is; the --mime export also against the same work done by Debian's
# tools (the text converted to UTF-8 by iconv and base64 encoded in lines of 76, into a file
# flushed to disk), as its output is nearly twice the text. Each as a whole process: the two
# commands run alternately, A B A B ..., and the script prints the median of the per-pair ratios
# (A/B) of wall and of CPU time with their spread, and each command's largest peak memory.
# Measure a Release build: bench/tmstool_bench.sh build-rel/bin/tmstool [pairs] [export]
# ("export" runs only the export rows).
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/tmstool [pairs] [export]}")
pairs=${2:-9}
only=${3:-}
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
    local ratios=() cpus=() peakA=0 peakB=0
    eval "$prepA"; bash -c "$cmdA" >/dev/null 2>&1; eval "$prepB"; bash -c "$cmdB" >/dev/null 2>&1  # warm-up
    for _ in $(seq "$pairs"); do
        eval "$prepA"; read -r ta ca ma < <(measure bash -c "$cmdA")
        eval "$prepB"; read -r tb cb mb < <(measure bash -c "$cmdB")
        ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
        cpus+=("$(awk -v a="$ca" -v b="$cb" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
        ((ma > peakA)) && peakA=$ma
        ((mb > peakB)) && peakB=$mb
    done
    printf '%-12s median time ratio %s (min %s, max %s; %s pairs: %s); peak memory %d KB vs %d KB\n' \
        "$name" "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)" \
        "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)" "$pairs" "${ratios[*]}" "$peakA" "$peakB"
    printf '%-12s median CPU ratio %s (min %s, max %s: %s)\n' \
        "" "$(printf '%s\n' "${cpus[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | sort -g | head -1)" \
        "$(printf '%s\n' "${cpus[@]}" | sort -g | tail -1)" "${cpus[*]}"
}

cd "$work/files"
if [ "$only" != export ]; then
compare pack "rm -f $work/p.tms" "exec '$tool' pack $work/p.tms \$(cat $work/list)" \
    "rm -f $work/p.tar" "exec tar -cf $work/p.tar -T $work/list"
# tmstool puts the package on disk before it replaces the old one (a crash never leaves half a
# package); tar does not. The same tar with its file flushed the same way, for the fair share.
compare pack+sync "rm -f $work/p.tms" "exec '$tool' pack $work/p.tms \$(cat $work/list)" \
    "rm -f $work/p.tar" "tar -cf $work/p.tar -T $work/list && exec sync -d $work/p.tar"
compare unpack "rm -rf $work/u1" "exec '$tool' unpack $work/p.tms $work/u1" \
    "rm -rf $work/u2 && mkdir $work/u2" "exec tar -xf $work/p.tar -C $work/u2"
# list reads the entries' heads and tar -tf the members' headers, both passing over the contents.
compare list "" "exec '$tool' list $work/p.tms" "" "exec tar -tf $work/p.tar"
fi

# Messages of 180 JPEGs (a small picture padded with random bytes to the size) of 50 and 200 MB,
# one frame each, and a message of one 50 MB text in code page 936.
message() {  # NAME BYTES-PER-PICTURE
    local dir=$work/$1
    mkdir -p "$dir"
    convert -size 64x48 xc:orange "$work/small.jpg"
    {
        echo '<smil><head><layout><root-layout width="240" height="320"/>'
        echo '<region id="p" left="0" top="0" width="240" height="320"/></layout></head><body>'
        for i in $(seq -w 1 180); do echo "<par dur=\"2s\"><img src=\"p$i.jpg\" region=\"p\"/></par>"; done
        echo '</body></smil>'
    } >"$dir/smil.smil"
    for i in $(seq -w 1 180); do
        { cat "$work/small.jpg"; head -c $(($2 - $(stat -c %s "$work/small.jpg"))) /dev/urandom; } >"$dir/p$i.jpg"
    done
    (cd "$dir" && "$tool" pack "$work/$1.tms" smil.smil p*.jpg && tar -cf "$work/$1.tar" smil.smil p*.jpg)
    rm -rf "$dir"
}
message m50 $((50 * 1048576 / 180))
message m200 $((200 * 1048576 / 180))
mkdir -p "$work/text"
printf '<smil><head><layout><root-layout width="240" height="320"/><region id="t" left="0" top="0" width="240" height="320"/></layout></head><body><par dur="5s"><text src="t.txt" region="t"/></par></body></smil>' >"$work/text/smil.smil"
python3 -c 'import sys; line = "第%d行：今日天气晴，气温二十五度。 The weather = fine.\r\n"
out = open(sys.argv[1], "wb"); n = 0; i = 0
while n < 50 * 1048576:
    b = (line % i).encode("gbk"); out.write(b); n += len(b); i += 1' "$work/text/t.txt"
(cd "$work/text" && "$tool" pack "$work/t50.tms" smil.smil t.txt)

# check reads the document and each picture's head; the reference lists the same files' tar.
[ "$only" = export ] || compare check "" "'$tool' check $work/m50.tms; true" "" "exec tar -tf $work/m50.tar"
# The export's file reaches the disk before it takes its name; cat's is flushed the same way.
for m in m50 m200; do
    compare "export $m" "rm -f $work/o.mms" "exec '$tool' export $work/$m.tms --mms $work/o.mms" \
        "rm -f $work/c.out" "cat $work/$m.tms >$work/c.out && exec sync -d $work/c.out"
done
compare "mime text" "rm -f $work/o.eml" "exec '$tool' export $work/t50.tms --mime $work/o.eml" \
    "rm -f $work/c.out" "cat $work/t50.tms >$work/c.out && exec sync -d $work/c.out"
# The same work by Debian's tools: GB18030 to UTF-8, base64 in lines of 76, flushed; its output is
# within a few percent of the export's (its lines end in LF, the export's in CRLF).
compare "mime equal" "rm -f $work/o.eml" "exec '$tool' export $work/t50.tms --mime $work/o.eml" \
    "rm -f $work/q.out" "iconv -f GB18030 -t UTF-8 $work/text/t.txt | base64 -w 76 >$work/q.out && exec sync -d $work/q.out"
echo "sizes: $(stat -c '%n %s' "$work"/m50.tms "$work"/m200.tms "$work"/t50.tms "$work"/o.mms "$work"/o.eml \
    $(ls "$work"/q.out 2>/dev/null) | tr '\n' ' ')"
