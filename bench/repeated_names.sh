#!/usr/bin/env bash
# Unpacking a package of 10,000 entries of one name against the same package with 10,000 distinct
# names, with `tmstool unpack` and `Lumaret --info`, as whole processes run alternately
# (A B A B ...). Both packages hold the same document and the same contents; only the names
# differ. Prints, per program, the median of the pair-by-pair time ratios (one name / distinct
# names) with their min and max, and each package's median time and largest peak memory.
# Measure a Release build:
#   cmake --build build-rel --target tmstool Lumaret
#   bench/repeated_names.sh [build folder, default build-rel] [pairs, default 9]
# Needs python3 and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build-rel}/bin")
pairs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# An entry: its name, a 0 byte, the content's length as 32-bit little-endian, the content.
python3 - "$work" <<'EOF'
import struct, sys
def entry(name, content):
    return name + b"\0" + struct.pack("<I", len(content)) + content
smil = (b'<smil><head><layout><root-layout width="240" height="320"/>'
        b'<region id="Text" left="0" top="0" width="240" height="320"/></layout></head>'
        b'<body><par dur="5000ms"><text src="a.txt" region="Text"/></par></body></smil>')
for kind in ("one", "distinct"):
    entries = [entry(b"smil.smil", smil)]
    for i in range(10000):
        # The last entry is a.txt in both, the text the document shows.
        name = b"a.txt" if kind == "one" or i == 9999 else b"a%05d.txt" % i
        entries.append(entry(name, b"text %05d" % i))
    with open(sys.argv[1] + "/" + kind + ".tms", "wb") as f:
        f.write(b"".join(entries))
EOF

# Both packages show the same message, and the last entry of the repeated name is the one kept.
"$bin/tmstool" unpack "$work/one.tms" "$work/check"
[ "$(cat "$work/check/a.txt")" = "text 09999" ] || { echo "one-name package: a.txt is not its last entry" >&2; exit 1; }
diff <("$bin/Lumaret" --info "$work/one.tms" 2>/dev/null) <("$bin/Lumaret" --info "$work/distinct.tms" 2>/dev/null) >/dev/null ||
    { echo "the two packages show different messages" >&2; exit 1; }
echo "check: both packages show the same message; a.txt holds the last of its 10,000 entries"

. bench/measure.sh

# compare NAME COMMAND...: runs COMMAND with {pkg} in its words replaced by the one-name package,
# then by the other, each time with {} replaced by a new folder; round 0 warms up.
compare() {
    local name=$1
    shift
    local ratios=() tOne=() tMany=() peakOne=0 peakMany=0 run=0
    for i in $(seq 0 "$pairs"); do
        local kind t m times=()
        for kind in one distinct; do
            run=$((run + 1))
            local args=("${@//\{\}/$work/out$run}")
            read -r t _ m < <(measure "${args[@]/\{pkg\}/$work/$kind.tms}")
            rm -rf "$work/out$run"
            times+=("$t")
            if ((i > 0)); then
                if [ "$kind" = one ]; then tOne+=("$t"); ((m > peakOne)) && peakOne=$m; fi
                if [ "$kind" = distinct ]; then tMany+=("$t"); ((m > peakMany)) && peakMany=$m; fi
            fi
        done
        ((i > 0)) && ratios+=("$(awk -v a="${times[0]}" -v b="${times[1]}" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
    done
    local sorted
    sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
    printf '%-16s one name / distinct names: median %s (min %s, max %s, %s pairs); median %.3f s vs %.3f s; peak %d KB vs %d KB\n' \
        "$name" "$(printf '%s\n' "${ratios[@]}" | median)" "$(head -1 <<<"$sorted")" "$(tail -1 <<<"$sorted")" "$pairs" \
        "$(printf '%s\n' "${tOne[@]}" | median)" "$(printf '%s\n' "${tMany[@]}" | median)" "$peakOne" "$peakMany"
}

compare "tmstool unpack" "$bin/tmstool" unpack "{pkg}" "{}"
compare "Lumaret --info" "$bin/Lumaret" --info "{pkg}"
