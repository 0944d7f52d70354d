#!/usr/bin/env bash
# Received messages as whole processes, each pair of commands run in turn, A B A B ..., after one
# warm-up each; prints for each row the median, least and greatest ratio of the pairs' wall
# times, the median CPU ratio and the median peak memory (maximum resident set) of both:
#   - tmstool import of a MIME message of 180 photos (about 50 MB, as `export --mime` writes it)
#     and of 720 (about 200 MB), and of a PDU of 720 larger photos (about 200 MB), against cat of
#     the same bytes into a file and sync of it: the import reads the file and writes a package of
#     the same size, which it puts on disk before it replaces the old one;
#   - Lumaret --info of a received message of 40,000 parts (a MIME message and a PDU) against
#     tmstool import of it: both read the message, one shows it, the other packs it.
# Each reference is checked to do the same work: cat's copy is the message, the import's package
# holds every photo byte for byte, --info lists every part.
# Measure a Release build: bench/import_bench.sh build-rel/bin [pairs, default 9] [rows]
# where rows, by default all of them, is a comma-separated choice of mime (both MIME messages),
# pdu and info (both --info rows), for instance "mime" while working on the MIME import.
# Needs GNU time (/usr/bin/time) and ImageMagick's convert.
set -euo pipefail
bin=$(realpath "${1:?usage: $0 BUILD/bin [pairs] [rows]}")
runs=${2:-9}
rows=,${3:-mime,pdu,info},
row() { [[ $rows == *,$1,* ]]; }
tool=$bin/tmstool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
. "$(dirname "$0")/measure.sh"

# Runs A and B (each a shell line) alternately `runs` times after one warm-up each and prints the
# pairs' ratios and both median peaks.
pairs() {
    local a=$1 b=$2
    measure sh -c "$a" >/dev/null
    measure sh -c "$b" >/dev/null
    for ((i = 0; i < runs; i++)); do
        read -r aw ac ap < <(measure sh -c "$a")
        read -r bw bc bp < <(measure sh -c "$b")
        echo "$aw $ac $ap $bw $bc $bp"
    done >"$work/pairs"
    awk '{ print $1 / $4 }' "$work/pairs" | median >"$work/wall"
    awk '{ print ($5 > 0 ? $2 / $5 : 0) }' "$work/pairs" | median >"$work/cpu"
    printf '  wall A/B median %.2f (min %.2f, max %.2f, %d pairs); cpu A/B median %.2f; A %.3f s, B %.3f s;' \
        "$(cat "$work/wall")" "$(awk '{ r = $1 / $4; if (NR == 1 || r < m) m = r } END { print m }' "$work/pairs")" \
        "$(awk '{ r = $1 / $4; if (r > m) m = r } END { print m }' "$work/pairs")" "$runs" "$(cat "$work/cpu")" \
        "$(awk '{ print $1 }' "$work/pairs" | median)" "$(awk '{ print $4 }' "$work/pairs" | median)"
    printf ' peak A %s KiB, B %s KiB\n' "$(awk '{ print $3 }' "$work/pairs" | median)" \
        "$(awk '{ print $6 }' "$work/pairs" | median)"
}

# photos FOLDER COUNT SIZE: noise photos p1.jpg ... (nothing compresses them further) and a short
# text for each.
photos() {
    local dir=$1 count=$2 size=$3
    mkdir -p "$dir"
    for ((i = 1; i <= count; i++)); do
        convert -size "$size" -seed "$i" xc: +noise Random -quality 97 "$dir/p$i.jpg"
        printf 'frame %d\r\n' "$i" >"$dir/t$i.txt"
    done
}

# pack FOLDER COUNT OUT.tms: the first COUNT photos and texts of FOLDER, a frame each.
pack() {
    local dir=$1 count=$2 files=(smil.smil) pars=""
    for ((i = 1; i <= count; i++)); do
        files+=("p$i.jpg" "t$i.txt")
        pars+="<par dur=\"2000ms\"><img src=\"p$i.jpg\" region=\"Image\"/><text src=\"t$i.txt\" region=\"Text\"/></par>"
    done
    echo "<smil><head><layout><root-layout width=\"240\" height=\"320\"/><region id=\"Image\" left=\"0\" top=\"0\" width=\"240\" height=\"240\"/><region id=\"Text\" left=\"0\" top=\"240\" width=\"240\" height=\"80\"/></layout></head><body>$pars</body></smil>" >"$dir/smil.smil"
    (cd "$dir" && "$tool" pack "$3" "${files[@]}" >/dev/null)
}

# The import's package holds every photo of FOLDER byte for byte.
check_photos() {
    local dir=$1 count=$2
    rm -rf "$work/out"
    "$tool" unpack "$work/i.tms" "$work/out" >/dev/null
    for ((i = 1; i <= count; i++)); do
        cmp -s "$dir/p$i.jpg" "$work/out/p$i.jpg" || { echo "the import lost photo $i" >&2; exit 1; }
    done
    rm -rf "$work/out"
}

against_cat() {
    local message=$1 dir=$2 count=$3
    echo "== tmstool import (A) of $(basename "$message") ($(stat -c %s "$message") bytes) against cat + sync (B)"
    pairs "$tool import $message $work/i.tms" "cat $message >$work/c.out && sync -d $work/c.out"
    cmp -s "$message" "$work/c.out" || { echo "cat did not copy the message" >&2; exit 1; }
    check_photos "$dir" "$count"
    rm -f "$work/c.out" "$work/i.tms"
}

if row mime; then
photos "$work/small" 720 330x250
pack "$work/small" 180 "$work/m180.tms"
pack "$work/small" 720 "$work/m720.tms"
"$tool" export "$work/m180.tms" --mime "$work/m50.eml"
"$tool" export "$work/m720.tms" --mime "$work/m200.eml"
rm -f "$work/m180.tms" "$work/m720.tms"
against_cat "$work/m50.eml" "$work/small" 180
against_cat "$work/m200.eml" "$work/small" 720
rm -f "$work/m50.eml" "$work/m200.eml"
rm -rf "$work/small"
fi

if row pdu; then
photos "$work/large" 720 400x300
pack "$work/large" 720 "$work/m720.tms"
"$tool" export "$work/m720.tms" --mms "$work/m200.mms"
rm -f "$work/m720.tms"
against_cat "$work/m200.mms" "$work/large" 720
rm -rf "$work/large" "$work/m200.mms"
fi

row info || exit 0
# One frame of a text and 39,998 texts the document does not show.
mkdir -p "$work/many"
(
    cd "$work/many"
    echo '<smil><head><layout><root-layout width="240" height="320"/><region id="Text" left="0" top="0" width="240" height="320"/></layout></head><body><par dur="2000ms"><text src="a1.txt" region="Text"/></par></body></smil>' >smil.smil
    for ((i = 1; i < 40000; i++)); do echo "part $i" >"a$i.txt"; done
    "$tool" pack m.tms smil.smil a{1..39999}.txt >/dev/null
)
"$tool" export "$work/many/m.tms" --mime "$work/many.eml"
"$tool" export "$work/many/m.tms" --mms "$work/many.mms"
rm -rf "$work/many"
for message in "$work/many.eml" "$work/many.mms"; do
    echo "== Lumaret --info (A) of $(basename "$message") (40,000 parts) against tmstool import (B)"
    pairs "$bin/Lumaret --info $message >$work/info" "$tool import $message $work/i.tms"
    [ "$(grep -c '^attachment: ' "$work/info")" = 39998 ] || { echo "--info did not list every part" >&2; exit 1; }
    [ "$("$tool" list "$work/i.tms" | grep -c 'attachment')" = 39998 ] || { echo "the import lost parts" >&2; exit 1; }
done
