#!/usr/bin/env bash
# The viewer's video export as a whole process: `Lumaret --video` of a 20-frame, 100-second
# message with a sound clip in every frame, against real time and against ffmpeg encoding the
# same 20 frames (drawn by `Lumaret --render` into PNG files beforehand) and the same sound with
# the same settings: H.264 by x264 at rate factor 20 on its medium preset, at most 2048 kbit/s
# (a 1228 kbit buffer, GStreamer's default cap), 4:2:0, 25 frames a second; AAC at 128 kbit/s,
# 44.1 kHz stereo. Both files carry the same x264 option line. The two run in turn, A B A B ..., after one
# warm-up each. Then the peak memory of the export at 20 and at 200 frames (1000 seconds): it
# should not grow with the length.
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel
#   bench/video_export.sh [build folder, default build-rel] [pairs, default 5]
# Needs GNU time (/usr/bin/time), ffmpeg and sox (scripts/deps installs the last two).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-rel}/bin
pairs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
. bench/measure.sh

sox -n -r 8000 -c 1 -t amr-nb "$work/tone.amr" synth 5 sine 440
"$bin/bench_make_message" "$work/m20.tms" 20 "$work/tone.amr"
"$bin/bench_make_message" "$work/m200.tms" 200 "$work/tone.amr"

# ffmpeg's input: the frames as PNG files, each shown for its 5 seconds (the concat list names
# the last file twice, as its format needs), and the clip once per frame.
for i in $(seq 0 19); do
    "$bin/Lumaret" --render "$i" "$work/f$i.png" "$work/m20.tms" 2>/dev/null
    printf "file 'f%d.png'\nduration 5\n" "$i" >>"$work/frames.txt"
done
echo "file 'f19.png'" >>"$work/frames.txt"

export_video=("$bin/Lumaret" --video "$work/a.mp4" "$work/m20.tms")
reference=(ffmpeg -v error -y -f concat -safe 0 -i "$work/frames.txt" -stream_loop 19 -i "$work/tone.amr"
    -map 0:v -map 1:a -r 25 -c:v libx264 -preset medium -crf 20 -maxrate 2048k -bufsize 1228k -pix_fmt yuv420p
    -c:a aac -b:a 128k -ar 44100 -ac 2 -t 100 "$work/b.mp4")

measure "${export_video[@]}" >/dev/null
measure "${reference[@]}" >/dev/null
for ((i = 0; i < pairs; i++)); do
    echo "$(measure "${export_video[@]}") $(measure "${reference[@]}")"
done >"$work/pairs"
read -r _ _ peak200 < <(measure "$bin/Lumaret" --video "$work/c.mp4" "$work/m200.tms")

awk -v peak200="$peak200" '
function median(a, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
# Each line: wall, CPU and peak memory of the export, then of ffmpeg.
{ ta[NR] = $1; ca[NR] = $2; ma[NR] = $3; tb[NR] = $4; cb[NR] = $5; mb[NR] = $6; r[NR] = $1 / $4; c[NR] = $2 / $5 }
END {
    printf "pairs %d\n", NR
    printf "Lumaret --video (20 frames, 100 s)  median %6.2f s wall, %6.2f s CPU, peak memory %.1f MiB\n", median(ta, NR), median(ca, NR), median(ma, NR) / 1024
    printf "ffmpeg from 20 PNG files            median %6.2f s wall, %6.2f s CPU, peak memory %.1f MiB\n", median(tb, NR), median(cb, NR), median(mb, NR) / 1024
    printf "against real time: %.1f times faster\n", 100 / median(ta, NR)
    printf "pair ratios export/ffmpeg: wall median %.2f, CPU median %.2f\n", median(r, NR), median(c, NR)
    printf "peak memory of the export: 20 frames %.1f MiB, 200 frames %.1f MiB\n", median(ma, NR) / 1024, peak200 / 1024
}
' "$work/pairs"
