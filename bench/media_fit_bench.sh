#!/usr/bin/env bash
# Converting a phone video (H.264 1280x720, 30 fps, in MP4) for a message with `tmstool fit`,
# against ffmpeg doing the same conversion: MPEG-4 Part 2 in 3GP (what a budget over the classes'
# sizes gets) at the size, bit rate and frame rate that tmstool chose, letterboxed the same way:
#   ffmpeg -i IN -vf scale=W:H:force_original_aspect_ratio=decrease,pad=W:H:-1:-1,setsar=1
#          -r FPS -c:v mpeg4 -b:v RATE -g 2*FPS -f 3gp OUT
# The clip is silent: Debian's ffmpeg has no AMR-NB encoder, and sound would make the two do
# different work. tmstool also reads and writes the package and probes the clip first.
# The two run alternately, A B A B ..., each as a whole process; prints the median of the per-pair
# time ratios (A/B) with their min and max, each side's median time and largest peak memory
# (maximum resident set), for clips of 10 s and 60 s: memory should not grow with the length.
# The reference is checked first with ffprobe: the same codec, container, size and frame rate as
# tmstool's output. The byte counts are printed: at the same nominal bit rate ffmpeg's own rate
# control may spend other amounts than gstreamer1.0-libav's on the test picture, so they are
# compared only within a factor of 5.
# Needs ffmpeg and GNU time (/usr/bin/time). Measure a Release build:
#   cmake --build build-rel --target tmstool media_convert tmstool_fit
#   bench/media_fit_bench.sh build-rel/bin/tmstool [pairs, default 7]
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/tmstool [pairs]}")
pairs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/measure.sh"

# "codec WxH fps" of a video file's first stream, as ffprobe reads it.
facts() {
    ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,avg_frame_rate \
        -of csv=p=0 "$1" | awk -F, '{ split($4, r, "/"); printf "%s %sx%s %g\n", $1, $2, $3, r[1] / r[2] }'
}

for seconds in 10 60; do
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30" -t "$seconds" -c:v libx264 -pix_fmt yuv420p \
        "$work/clip.mp4"
    printf '%s' "<smil><head><layout><root-layout width=\"240\" height=\"320\"/><region id=\"V\" left=\"0\" top=\"0\" width=\"240\" height=\"240\" fit=\"meet\"/></layout></head><body><par><video src=\"clip.mp4\" region=\"V\"/></par></body></smil>" >"$work/smil.smil"
    "$tool" pack "$work/in.tms" "$work/smil.smil" "$work/clip.mp4"
    # A budget the converted clip fits: the conversion alone, no lower rates after it.
    fit=("$tool" fit --budget 2M "$work/in.tms" "$work/out.tms")
    "${fit[@]}" >"$work/report"
    # "  clip.mp4 -> clip.3gp  H.264 MP4 1280x720 30 fps -> MPEG-4 3GP 176x144 15 fps  ..."
    read -r size fps < <(grep -o 'MPEG-4 3GP [0-9x]* [0-9]* fps' "$work/report" | awk '{ print $3, $4 }')
    [ -n "$size" ] || { echo "tmstool fit did not convert to MPEG-4:" >&2; cat "$work/report" >&2; exit 1; }
    rm -rf "$work/fitted"
    "$tool" unpack "$work/out.tms" "$work/fitted"
    ours=$(stat -c %s "$work/fitted/clip.3gp")
    # The bit rate tmstool gave the encoder: its start for the size, as the report's kbit/s shows
    # the file's own.
    rate=$(case $size in 352x288) echo 256k ;; 176x144) echo 64k ;; *) echo 48k ;; esac)
    w=${size%x*} h=${size#*x}
    ref=(ffmpeg -v error -y -i "$work/clip.mp4" -vf "scale=$w:$h:force_original_aspect_ratio=decrease,pad=$w:$h:-1:-1,setsar=1"
        -r "$fps" -c:v mpeg4 -b:v "$rate" -g $((2 * fps)) -f 3gp "$work/ref.3gp")
    "${ref[@]}"
    [ "$(facts "$work/ref.3gp")" = "$(facts "$work/fitted/clip.3gp")" ] ||
        { echo "not the same output: ffmpeg $(facts "$work/ref.3gp"), tmstool $(facts "$work/fitted/clip.3gp")" >&2; exit 1; }
    theirs=$(stat -c %s "$work/ref.3gp")
    echo "${seconds} s clip: both $(facts "$work/ref.3gp") at $rate; $ours bytes by tmstool, $theirs by ffmpeg"
    awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a < 5 * b && b < 5 * a) }' ||
        { echo "byte counts differ by more than 5 times: not the same work" >&2; exit 1; }

    alternate fit ref "$pairs"
    sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
    printf '%s s clip: median time ratio tmstool/ffmpeg %s (min %s, max %s; %s pairs: %s)\n' "$seconds" \
        "$(echo "$sorted" | median)" "$(echo "$sorted" | head -1)" "$(echo "$sorted" | tail -1)" "$pairs" "${ratios[*]}"
    printf 'median wall %ss vs %ss; peak memory %d KB vs %d KB\n' \
        "$(printf '%s\n' "${walls_a[@]}" | median)" "$(printf '%s\n' "${walls_b[@]}" | median)" "$peak_a" "$peak_b"
done
