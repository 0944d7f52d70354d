#!/bin/sh
# The lines of the project's sources the fuzz targets' corpora reach: builds the targets with
# clang's source-based coverage (no sanitizers) into BUILD-FOLDER, replays each target's seeds and
# every corpus folder given as TARGET=FOLDER, and prints one line per source file reached: its path
# from the project's root and the percentage of its lines covered.
#   fuzz/coverage.sh [BUILD-FOLDER] [TARGET=FOLDER]...
#   fuzz/coverage.sh build-coverage fuzz_mime_reader=/tmp/mime-work
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=build-coverage
case "${1:-}" in
  ""|*=*) ;;
  *) build=$1; shift ;;
esac
mkdir -p "$build"
build=$(cd "$build" && pwd)

# The seeds of each target, and the inputs the tests replay because they once broke a rule.
seeds() {
  case $1 in
    fuzz_package_reader) echo "$root/fuzz/corpus $root/tests/data/package_fuzz" ;;
    fuzz_viewer_package) echo "$root/fuzz/corpus $root/tests/data/viewer_fuzz" ;;
    fuzz_pdu_decoder) echo "$root/fuzz/corpus_pdu $root/tests/data/pdu_fuzz" ;;
    fuzz_mime_reader) echo "$root/fuzz/corpus_mime $root/tests/data/mime_fuzz" ;;
    fuzz_smil_reader) echo "$root/fuzz/corpus_smil" ;;
    fuzz_message_file)
      echo "$root/fuzz/corpus_pdu $root/fuzz/corpus_mime $root/fuzz/corpus $root/tests/data/file_fuzz" ;;
    fuzz_received_text) echo "$root/fuzz/corpus_text" ;;
    fuzz_csv_table) echo "$root/fuzz/corpus_csv" ;;
  esac
}
targets="fuzz_package_reader fuzz_viewer_package fuzz_pdu_decoder fuzz_mime_reader fuzz_smil_reader fuzz_message_file \
  fuzz_received_text fuzz_csv_table"
for given in "$@"; do
  case " $targets " in
    *" ${given%%=*} "*) [ -d "${given#*=}" ] || { echo "coverage.sh: ${given#*=}: no such folder" >&2; exit 2; } ;;
    *) echo "coverage.sh: ${given%%=*}: no such target (one of: $targets)" >&2; exit 2 ;;
  esac
done

flags="-fprofile-instr-generate -fcoverage-mapping"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_FUZZERS=ON -DSANITIZE=OFF \
  -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
  >"$build/coverage-configure.log"
# shellcheck disable=SC2086 # the targets are words
cmake --build "$build" -j6 --target $targets message_mime >"$build/coverage-build.log"

profiles="$build/coverage-profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in $targets; do
  folders=""
  for folder in $(seeds "$target"); do [ -d "$folder" ] && folders="$folders $folder"; done
  for given in "$@"; do [ "${given%%=*}" = "$target" ] && folders="$folders ${given#*=}"; done
  # One profile per program and loaded module (%m), written when the replay ends; the inputs run
  # once each (-runs=0), in a scratch folder for whatever the fuzzer writes beside them.
  # shellcheck disable=SC2086 # the folders are words
  (cd "$scratch" && LLVM_PROFILE_FILE="$profiles/$target-%p-%m.profraw" QT_QPA_PLATFORM=offscreen \
    "$build/bin/$target" -runs=0 $folders >"$build/coverage-$target.log" 2>&1) ||
    { echo "coverage.sh: $target failed on its corpus, see $build/coverage-$target.log" >&2; exit 1; }
done
llvm-profdata merge -sparse -o "$build/coverage.profdata" "$profiles"/*.profraw

objects=""
for target in $targets; do objects="$objects -object $build/bin/$target"; done
# shellcheck disable=SC2086 # the objects are words
llvm-cov export -summary-only -instr-profile="$build/coverage.profdata" $objects \
  -object "$build/bin/modules/message_mime.so" >"$build/coverage.json"
# The project's own sources, not the targets themselves nor what the build generated.
python3 - "$root" "$build" <<'EOF'
import json, os, sys
root, build = sys.argv[1], sys.argv[2]
lines = {}
for data in json.load(open(os.path.join(build, "coverage.json")))["data"]:
    for f in data["files"]:
        real = os.path.realpath(f["filename"])
        path = os.path.relpath(real, root)
        if path.startswith(("..", "fuzz/", "tests/")) or real.startswith(build + os.sep):
            continue
        summary = f["summary"]["lines"]
        if summary["covered"] > 0:
            lines[path] = 100.0 * summary["covered"] / summary["count"]
for path in sorted(lines):
    print(f"{path} {lines[path]:.1f}%")
EOF
