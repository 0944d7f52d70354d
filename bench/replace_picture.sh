#!/usr/bin/env bash
# Replacing a picture with a 4000×3000 photo, answered Yes into a 240×160 region, against
# ImageMagick's convert with and without its size hint, as whole processes run alternately
# (A B C A B C ...). Prints the median ratio to each reference and each command's largest peak
# memory. Needs imagemagick. Measure a Release build:
#   bench/replace_picture.sh build-rel/bin/bench_replace_picture [rounds]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/bench_replace_picture [rounds]}")
rounds=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 4000x3000 gradient:navy-gold -quality 90 "$work/photo.jpg"

. "$(dirname "$0")/measure.sh"
editor=(); hinted=(); plain=(); peakE=0; peakH=0; peakP=0
for _ in $(seq "$rounds"); do
    read -r t _ m < <(measure "$tool" "$work/photo.jpg" "$work/editor.jpg"); editor+=("$t"); ((m > peakE)) && peakE=$m
    read -r t _ m < <(measure convert "$work/photo.jpg" -define jpeg:size=426x320 -resize 213x160 -quality 70 "$work/hinted.jpg")
    hinted+=("$t"); ((m > peakH)) && peakH=$m
    read -r t _ m < <(measure convert "$work/photo.jpg" -resize 213x160 -quality 70 "$work/plain.jpg")
    plain+=("$t"); ((m > peakP)) && peakP=$m
done
ratio() {  # median of the pairwise ratios of two lists of times
    local -n a=$1 b=$2
    for i in "${!a[@]}"; do awk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN { printf "%.3f\n", (y > 0 ? x / y : 0) }'; done |
        median
}
echo "editor vs convert with the size hint: median ratio $(ratio editor hinted); peak $peakE KB vs $peakH KB"
echo "editor vs plain convert:             median ratio $(ratio editor plain); peak $peakE KB vs $peakP KB"
identify "$work/editor.jpg" "$work/hinted.jpg" "$work/plain.jpg"
