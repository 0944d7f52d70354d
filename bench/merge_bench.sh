#!/usr/bin/env bash
# `tmstool merge` as whole processes, each against the work it stands in for:
#  1. 10,000 rows without per-row pictures (two placeholders filled in, each message a package of
#     the template's size) against copying the template 10,000 times with cp, as many at once as
#     there are cores (xargs -P);
#  2. 200 rows, each with its own 12 MP photo (4000x3000) shrunk into a 240x160 region, against
#     ImageMagick shrinking the same photos to the same sizes at the same quality, as many at once
#     as there are cores:  convert -define jpeg:size=WxH IN -resize WxH -quality 70 OUT
#     (the size hint only counts BEFORE the input: it lets the JPEG decoder scale as tmstool does).
# The reference is checked first: the same picture sizes as tmstool's, bytes within 25% in all, and
# the hinted decode's peak memory below the unhinted one's. Then peak memory at 1,000 rows against
# 10,000, and at 50 photo rows against 200: flat in the number of rows.
# The two run alternately, A B A B ...; prints the median of the per-pair time ratios (A/B) with
# their min and max, each side's median time and largest peak memory (maximum resident set).
# Needs imagemagick and GNU time (/usr/bin/time). Measure a Release build:
#   cmake --build build-rel --target tmstool tmstool_merge
#   bench/merge_bench.sh build-rel/bin/tmstool [pairs, default 7]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/tmstool [pairs]}")
pairs=${2:-7}
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "needs ImageMagick's $convert: apt-get install imagemagick" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
. "$(dirname "$0")/measure.sh"

# The template: three frames of 240x320, a greeting over a picture, a code, a picture over a text;
# pictures of some 20 KB as a provider's would be.
mkdir "$work/t" "$work/photos"
"$convert" -size 240x160 plasma:red-blue -quality 85 "$work/t/id1_img1.jpg"
"$convert" -size 240x160 plasma:green-yellow -quality 85 "$work/t/id3_img1.jpg"
printf '亲爱的{{name}}，您好！' >"$work/t/id1_text.txt"
printf '您的优惠码: {{code}}\r\n谢谢' >"$work/t/id2_text.txt"
printf '欢迎光临' >"$work/t/id3_text.txt"
region() { echo "<region id=\"$1\" left=\"0%\" top=\"$2\" width=\"100%\" height=\"$3\" fit=\"meet\"/>"; }
printf '%s' "<smil><head><layout><root-layout width=\"240\" height=\"320\"/>$(region id1_text 0% 50%)$(region id1_img1 50% 50%)$(region id2_text 0% 100%)$(region id3_img1 0% 50%)$(region id3_text 50% 50%)</layout></head><body><par dur=\"5s\"><text src=\"id1_text.txt\" region=\"id1_text\"/><img src=\"id1_img1.jpg\" region=\"id1_img1\"/></par><par dur=\"5s\"><text src=\"id2_text.txt\" region=\"id2_text\"/></par><par dur=\"5s\"><img src=\"id3_img1.jpg\" region=\"id3_img1\"/><text src=\"id3_text.txt\" region=\"id3_text\"/></par></body></smil>" >"$work/t/smil.smil"
(cd "$work/t" && "$tool" pack "$work/template.tms" smil.smil id1_text.txt id1_img1.jpg id2_text.txt id3_img1.jpg id3_text.txt)

# Tables: names and codes; the photo table names one of 20 photos a row.
table() {  # rows photos
    awk -v n="$1" -v photos="$2" 'BEGIN {
        printf "name,code%s\r\n", photos ? ",id1_img1.jpg" : ""
        for (i = 1; i <= n; i++)
            printf "\"客户%d, 先生\",C%06d%s\r\n", i, i * 7919 % 1000000, photos ? sprintf(",photos/p%02d.jpg", (i - 1) % 20 + 1) : ""
    }'
}
table 10000 0 >"$work/texts.csv"
table 1000 0 >"$work/texts1000.csv"
table 200 1 >"$work/photos.csv"
table 50 1 >"$work/photos50.csv"
# Twenty different photos: smooth noise compresses like a photo, the chroma halved both ways as
# cameras store it.
seq -w 1 20 | xargs -P "$cores" -I{} "$convert" -size 400x300 xc: -seed {} +noise Random -blur 0x1 \
    -resize 4000x3000! -sampling-factor 2x2 -quality 92 "$work/photos/p{}.jpg"

cat >"$work/copies.sh" <<EOF
seq 10000 | xargs -P $cores -I{} cp "$work/template.tms" "$work/copies/{}.tms"
EOF
mkdir "$work/copies" "$work/shrunk"
# 4000x3000 into 240x160: 213x160, as the editor shrinks it.
cat >"$work/shrink.sh" <<EOF
seq 200 | xargs -P $cores -I{} sh -c 'n=\$(( ({} - 1) % 20 + 1 )); exec $convert -define jpeg:size=213x160 $work/photos/p\$(printf %02d \$n).jpg -resize 213x160! -quality 70 $work/shrunk/{}.jpg'
EOF

# The reference does the same work.
"$tool" merge "$work/template.tms" "$work/texts.csv" "$work/out" >/dev/null 2>&1
bash "$work/copies.sh"
[ "$(ls "$work/out" | wc -l)" = 10000 ] && [ "$(ls "$work/copies" | wc -l)" = 10000 ] ||
    { echo "not 10,000 files on both sides" >&2; exit 1; }
echo "texts: 10,000 packages of $(stat -c %s "$work/out/1.tms") bytes by tmstool, of $(stat -c %s "$work/copies/1.tms") by cp"
"$tool" merge "$work/template.tms" "$work/photos.csv" "$work/pout" >/dev/null 2>&1
bash "$work/shrink.sh"
ours=0 theirs=0
for i in $(seq 200); do
    "$tool" unpack --force "$work/pout/$i.tms" "$work/unpacked" >/dev/null
    mine=$(identify -format '%wx%h' "$work/unpacked/id1_img1.jpg")
    got=$(identify -format '%wx%h' "$work/shrunk/$i.jpg")
    [ "$mine" = 213x160 ] && [ "$got" = 213x160 ] || { echo "row $i: tmstool wrote $mine, convert $got" >&2; exit 1; }
    ours=$((ours + $(stat -c %s "$work/unpacked/id1_img1.jpg")))
    theirs=$((theirs + $(stat -c %s "$work/shrunk/$i.jpg")))
done
echo "photos: 200 pictures of 213x160 on both sides; $ours bytes by tmstool, $theirs by convert"
awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a < 1.25 * b && b < 1.25 * a) }' ||
    { echo "byte counts differ by more than 25%: not the same work" >&2; exit 1; }
read -r _ _ hinted < <(measure "$convert" -define jpeg:size=213x160 "$work/photos/p01.jpg" -resize '213x160!' -quality 70 "$work/one.jpg")
read -r _ _ unhinted < <(measure "$convert" "$work/photos/p01.jpg" -resize '213x160!' -quality 70 "$work/one.jpg")
echo "convert of one photo: peak memory $hinted KB with the size hint before the input, $unhinted KB without"
((hinted < unhinted)) || { echo "the size hint did not take: convert decoded in full" >&2; exit 1; }

pair() {  # label, then the two commands as strings
    local label=$1 a=$2 b=$3 ratios=() ta_all=() tb_all=() peakA=0 peakB=0
    measure bash -c "$a" >/dev/null
    measure bash -c "$b" >/dev/null
    for _ in $(seq "$pairs"); do
        read -r ta _ ma < <(measure bash -c "$a")
        read -r tb _ mb < <(measure bash -c "$b")
        ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", a / b }')")
        ta_all+=("$ta") tb_all+=("$tb")
        ((ma > peakA)) && peakA=$ma
        ((mb > peakB)) && peakB=$mb
    done
    local sorted
    sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
    printf '%s: median time ratio %s (min %s, max %s; %s pairs: %s)\n' "$label" \
        "$(echo "$sorted" | median)" "$(echo "$sorted" | head -1)" "$(echo "$sorted" | tail -1)" "$pairs" "${ratios[*]}"
    printf '  median wall %ss vs %ss; peak memory %d KB vs %d KB\n' \
        "$(printf '%s\n' "${ta_all[@]}" | median)" "$(printf '%s\n' "${tb_all[@]}" | median)" "$peakA" "$peakB"
}
pair "10,000 rows of texts, tmstool merge / parallel cp" \
    "exec '$tool' merge '$work/template.tms' '$work/texts.csv' '$work/out'" "bash '$work/copies.sh'"
pair "200 rows of 12 MP photos, tmstool merge / parallel convert" \
    "exec '$tool' merge '$work/template.tms' '$work/photos.csv' '$work/pout'" "bash '$work/shrink.sh'"

read -r _ _ small < <(measure "$tool" merge "$work/template.tms" "$work/texts1000.csv" "$work/out1000")
read -r _ _ large < <(measure "$tool" merge "$work/template.tms" "$work/texts.csv" "$work/out")
read -r _ _ few < <(measure "$tool" merge "$work/template.tms" "$work/photos50.csv" "$work/pout50")
read -r _ _ many < <(measure "$tool" merge "$work/template.tms" "$work/photos.csv" "$work/pout")
echo "peak memory: $small KB at 1,000 rows, $large KB at 10,000; $few KB at 50 photo rows, $many KB at 200"
