#!/usr/bin/env bash
# Replacing a picture with a 4000×3000 photo, answered Yes into a 240×160 region, against
# ImageMagick doing the same work: decoding the photo by the JPEG decoder's own scaling (the size
# hint, which convert takes only BEFORE the input file), shrinking it to 213×160 and writing it at
# quality 70. Four whole processes run in turn, round after round:
#   editor    bench_replace_picture: the editor's start, a frame, the replacing
#   start     bench_replace_picture --start-only: the same without the replacing
#   hinted    convert -define jpeg:size=426x320 IN -resize 213x160 -quality 70 OUT
#   full      convert IN -resize 213x160 -quality 70 OUT, the photo decoded in full
# Prints, as the median of the round-by-round ratios of wall and of CPU time with their min and
# max: the editor against the hinted convert, the replacing alone (editor - start) against it, and
# the start against it; then each command's median times and largest peak memory (maximum
# resident set). The reference is checked before any ratio is printed: both write a 213×160 JPEG,
# and the hinted convert's peak memory is well below the full decode's (else the hint was ignored).
# Needs imagemagick and GNU time (/usr/bin/time). Measure a Release build:
#   cmake --build build-rel --target bench_replace_picture
#   bench/replace_picture.sh build-rel/bin/bench_replace_picture [rounds, default 9]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/bench_replace_picture [rounds]}")
rounds=${2:-9}
# ImageMagick's own program, whatever else is called convert on the PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "needs ImageMagick's $convert: apt-get install imagemagick" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$convert" -size 4000x3000 gradient:navy-gold -quality 90 "$work/photo.jpg"

. "$(dirname "$0")/measure.sh"
declare -A cmd=(
    [editor]="$tool $work/photo.jpg $work/editor.jpg"
    [start]="$tool --start-only $work/photo.jpg $work/start.jpg"
    [hinted]="$convert -define jpeg:size=426x320 $work/photo.jpg -resize 213x160 -quality 70 $work/hinted.jpg"
    [full]="$convert $work/photo.jpg -resize 213x160 -quality 70 $work/full.jpg"
)
names=(editor start hinted full)
declare -A wall cpu peak
for n in "${names[@]}"; do wall[$n]=""; cpu[$n]=""; peak[$n]=0; done
for round in $(seq 0 "$rounds"); do  # round 0 warms up
    for n in "${names[@]}"; do
        read -r t c m < <(measure ${cmd[$n]})
        ((round == 0)) && continue
        wall[$n]+="$t "
        cpu[$n]+="$c "
        ((m > peak[$n])) && peak[$n]=$m
    done
done

# The reference does the editor's work: the same output size, and a decode scaled by the hint.
sizes=$(identify -format '%wx%h\n' "$work/editor.jpg" "$work/hinted.jpg" "$work/full.jpg" | sort -u)
[ "$sizes" = 213x160 ] || { echo "outputs differ in size: $(echo $sizes)" >&2; exit 1; }
((peak[hinted] * 2 < peak[full])) ||
    { echo "convert's size hint did not shrink its decode: ${peak[hinted]} KB vs ${peak[full]} KB" >&2; exit 1; }
echo "check: every output 213x160; peak of convert with the hint ${peak[hinted]} KB, decoding in full ${peak[full]} KB"

# ratios wall|cpu EXPRESSION: the median, min and max over the rounds of an awk expression of e, s
# and h, the times of editor, start and hinted.
ratios() {
    local -n times=$1
    local -a e=(${times[editor]}) s=(${times[start]}) h=(${times[hinted]})
    for i in "${!e[@]}"; do
        awk -v e="${e[$i]}" -v s="${s[$i]}" -v h="${h[$i]}" "BEGIN { printf \"%.3f\\n\", $2 }"
    done | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "median %.3f (min %.3f, max %.3f, %d rounds)", m, v[1], v[NR], NR }'
}
for t in wall cpu; do
    echo "$t: editor / hinted convert:             $(ratios $t 'e / h')"
    echo "$t: replacing alone / hinted convert:    $(ratios $t '(e - s) / h')"
    echo "$t: editor start alone / hinted convert: $(ratios $t 's / h')"
done
for n in "${names[@]}"; do
    printf '%-7s median wall %.3f s, cpu %.3f s, peak %d KB\n' "$n" "$(tr ' ' '\n' <<<"${wall[$n]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${cpu[$n]}" | grep . | median)" "${peak[$n]}"
done
