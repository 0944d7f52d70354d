#!/usr/bin/env bash
# Photos drawn at the size they are shown, as whole processes against the floors bench/against_floor.sh
# knows, run in turn, A B A B ..., after one warm-up each:
#   - the editor opening 50 frames of 1600x1200 photos, up to its last tile in view drawn, against
#     the empty editor's start, and the longest the window did not answer meanwhile; the same with
#     20 photos of 12 megapixels;
#   - `Lumaret --render 0` of a frame with a 12-megapixel photo against a bare Qt window.
# Peak memory shows the photos decoded at a scale: a 12-megapixel photo decoded whole takes 46 MiB.
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF && cmake --build build-rel
#   bench/photos.sh [build folder, default build-rel] [pairs, default 9]
# Needs GNU time (/usr/bin/time) and ImageMagick (/usr/bin/convert).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel}/bin
pairs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# A package of FRAMES frames as the editor makes them, each a photo of SIZE over a text: one photo
# with detail, as a camera's, its copies decoded each on its own.
photos() {
    local out=$1 frames=$2 size=$3
    /usr/bin/convert -size "$size" plasma:fractal -quality 90 "$work/$size.jpg"
    "$bin/bench_make_message" "$out" "$frames" --photo "$work/$size.jpg"
}

photos "$work/photos50.tms" 50 1600x1200
photos "$work/photos20.tms" 20 4000x3000
photos "$work/photo1.tms" 1 4000x3000

# Work an earlier run left unsaved would be offered back, and the question would wait forever.
rm -rf "$bin/Editor" "$bin/Editor.lock" "$bin/Editor.unsaved"
. bench/against_floor.sh
editor=("$bin/bench_editor_start")
# The empty editor's start as the floor of the editor's own runs.
floor_editor() {
    local label=$1
    shift
    measure "$@" >/dev/null
    measure "${editor[@]}" >/dev/null
    for ((i = 0; i < pairs; i++)); do
        echo "$(measure "$@") $(measure "${editor[@]}")"
    done >"$work/pairs"
    awk -v label="$label" '
function median(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ ta[NR] = $1; ma[NR] = $3; tb[NR] = $4; mb[NR] = $6; r[NR] = $1 / $4 }
END {
    lo = hi = r[1]; for (i = 2; i <= NR; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
    printf "pairs %d\n", NR
    printf "%-32s median %6.1f ms, peak memory median %.1f MiB\n", label, median(ta, NR) * 1000, median(ma, NR) / 1024
    printf "%-32s median %6.1f ms, peak memory median %.1f MiB\n", "empty editor start", median(tb, NR) * 1000, median(mb, NR) / 1024
    printf "pair ratios of time: median %.2f (least %.2f, greatest %.2f)\n", median(r, NR), lo, hi
}' "$work/pairs"
}
floor_editor "editor, 50 photos of 1600x1200" "$bin/bench_editor_open" "$work/photos50.tms" 50
"$bin/bench_editor_open" "$work/photos50.tms" 50 2>&1 | grep unanswered
echo
floor_editor "editor, 20 photos of 12 MP" "$bin/bench_editor_open" "$work/photos20.tms" 20
"$bin/bench_editor_open" "$work/photos20.tms" 20 2>&1 | grep unanswered
echo
against_floor "$bin" "$pairs" empty "Lumaret --render 0 (12 MP photo)" \
    "$bin/Lumaret" --render 0 "$work/frame.png" "$work/photo1.tms"
