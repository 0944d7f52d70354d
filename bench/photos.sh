#!/usr/bin/env bash
# Photos drawn at the size they are shown, as whole processes against the floors bench/against_floor.sh
# knows, run in turn, A B A B ..., after one warm-up each:
#   - the editor opening 50 frames of 1600x1200 photos, up to its last tile in view drawn, against
#     the empty editor's start, and the longest the window did not answer meanwhile; the same with
#     20 photos of 12 megapixels;
#   - `Lumaret --render 0` of a frame with a 12-megapixel photo against a bare Qt window.
# Peak memory shows the photos decoded at a scale: a 12-megapixel photo decoded whole takes 46 MiB.
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF && cmake --build build-rel
#   bench/photos.sh [build folder, default build-rel] [pairs, default 9] [viewer]
# With "viewer" only the Lumaret row runs.
# Needs GNU time (/usr/bin/time) and ImageMagick (/usr/bin/convert).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel}/bin
pairs=${2:-9}
only=${3:-}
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

photos "$work/photo1.tms" 1 4000x3000
. bench/against_floor.sh

if [ "$only" != viewer ]; then
    photos "$work/photos50.tms" 50 1600x1200
    photos "$work/photos20.tms" 20 4000x3000
    # Work an earlier run left unsaved would be offered back, and the question would wait forever.
    rm -rf "$bin/Editor" "$bin/Editor.lock" "$bin/Editor.unsaved"
    against_floor "$bin" "$pairs" editor "editor, 50 photos of 1600x1200" "$bin/bench_editor_open" "$work/photos50.tms" 50
    "$bin/bench_editor_open" "$work/photos50.tms" 50 2>&1 | grep unanswered
    echo
    against_floor "$bin" "$pairs" editor "editor, 20 photos of 12 MP" "$bin/bench_editor_open" "$work/photos20.tms" 20
    "$bin/bench_editor_open" "$work/photos20.tms" 20 2>&1 | grep unanswered
    echo
fi
against_floor "$bin" "$pairs" empty "Lumaret --render 0 (12 MP photo)" \
    "$bin/Lumaret" --render 0 "$work/frame.png" "$work/photo1.tms"
