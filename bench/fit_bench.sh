#!/usr/bin/env bash
# Fitting a message of 20 photos of 12 MP (4000×3000, one per frame in a 240×240 region) to 300K
# with `tmstool fit`, against ImageMagick doing the same scale and quality work: one
#   convert -define jpeg:size=WxH IN -resize WxH -quality Q OUT
# per photo, with each photo's final W×H and Q as tmstool fit chose them (the size hint, which
# convert takes only BEFORE the input, lets it decode by the JPEG decoder's own scaling as tmstool
# does). tmstool also reads the package, tries the qualities it passes on the way and writes the
# package; the reference reads and writes 20 files.
# The two run alternately, A B A B ..., each as a whole process; prints the median of the per-pair
# time ratios (A/B) with their min and max, each side's median time and largest peak memory
# (maximum resident set). The reference is checked first: the same output sizes as tmstool's, and
# byte counts within 25% of them in all.
# Needs imagemagick and GNU time (/usr/bin/time). Measure a Release build:
#   cmake --build build-rel --target tmstool
#   bench/fit_bench.sh build-rel/bin/tmstool [pairs, default 7]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/tmstool [pairs]}")
pairs=${2:-7}
# ImageMagick's own program, whatever else is called convert on the PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "needs ImageMagick's $convert: apt-get install imagemagick" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos" "$work/ref"

# Twenty different photos: smooth noise compresses like a photo (about 1.2 MB each at quality 92),
# with the chroma halved both ways as cameras store it. convert keeps its input's sampling, and
# tmstool writes 4:2:0: so both write the same kind of JPEG.
seq -w 1 20 | xargs -P 2 -I{} "$convert" -size 400x300 xc: -seed {} +noise Random -blur 0x1 \
    -resize 4000x3000! -sampling-factor 2x2 -quality 92 "$work/photos/p{}.jpg"

# The message: the document, then the photos, entries laid out as the package format has them.
pars=""
for f in "$work"/photos/*.jpg; do
    pars+="<par dur=\"5000ms\"><img src=\"$(basename "$f")\" region=\"Image\"/></par>"
done
printf '%s' "<smil><head><layout><root-layout width=\"240\" height=\"320\"/><region id=\"Image\" left=\"0\" top=\"0\" width=\"240\" height=\"240\" fit=\"meet\"/></layout></head><body>$pars</body></smil>" >"$work/smil.smil"
"$tool" pack "$work/in.tms" "$work/smil.smil" "$work"/photos/*.jpg

# What tmstool chose for each photo, from its report lines "  NAME  4000x3000 -> WxH qQ  ...".
"$tool" fit --budget 300K "$work/in.tms" "$work/out.tms" >"$work/report" || true
head -1 "$work/report"
grep -E '^  p[0-9]+\.jpg ' "$work/report" | awk '{ print $1, $4, substr($5, 2) }' >"$work/chosen"
[ "$(wc -l <"$work/chosen")" = 20 ] || { echo "tmstool fit did not re-encode all 20 photos:" >&2; cat "$work/report" >&2; exit 1; }
{
    echo "set -e"
    while read -r name size q; do
        echo "$convert -define jpeg:size=$size $work/photos/$name -resize $size -quality $q $work/ref/$name"
    done <"$work/chosen"
} >"$work/reference.sh"

. "$(dirname "$0")/measure.sh"

# The reference does the same work: the same output sizes, and about the same bytes.
bash "$work/reference.sh"
"$tool" unpack "$work/out.tms" "$work/fitted"
ours=0 theirs=0
while read -r name size q; do
    got=$(identify -format '%wx%h' "$work/ref/$name")
    mine=$(identify -format '%wx%h' "$work/fitted/$name")
    [ "$got" = "$size" ] && [ "$mine" = "$size" ] ||
        { echo "$name: tmstool wrote $mine, convert $got, chosen $size" >&2; exit 1; }
    ours=$((ours + $(stat -c %s "$work/fitted/$name")))
    theirs=$((theirs + $(stat -c %s "$work/ref/$name")))
done <"$work/chosen"
echo "outputs: 20 photos of the same sizes ($(cut -d' ' -f2,3 "$work/chosen" | sort | uniq -c | awk '{ printf "%s at %s q%s; ", $1, $2, $3 }')); $ours bytes by tmstool, $theirs by convert"
awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a < 1.25 * b && b < 1.25 * a) }' ||
    { echo "byte counts differ by more than 25%: not the same work" >&2; exit 1; }

fit=(bash -c "exec '$tool' fit --budget 300K '$work/in.tms' '$work/out.tms'")
reference=(bash "$work/reference.sh")
alternate fit reference "$pairs"
sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
printf 'fit 20×12MP to 300K: median time ratio tmstool/convert %s (min %s, max %s; %s pairs: %s)\n' \
    "$(echo "$sorted" | median)" "$(echo "$sorted" | head -1)" "$(echo "$sorted" | tail -1)" "$pairs" "${ratios[*]}"
printf 'median wall %ss vs %ss; peak memory %d KB vs %d KB (convert: the largest of its processes)\n' \
    "$(printf '%s\n' "${walls_a[@]}" | median)" "$(printf '%s\n' "${walls_b[@]}" | median)" "$peak_a" "$peak_b"
