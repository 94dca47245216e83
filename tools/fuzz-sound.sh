#!/usr/bin/env bash
# Fuzzes the sample WAV plug-in's parser and the sample conversion natively (clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer). Not part of the tests: run it by hand after changing examples/plugins/wav_parse.*
# or src/sound/sample_convert.*.
#
#   bash tools/fuzz-sound.sh [wav|convert|all] [RUNS]      default: all, 10000000 runs per target
#
# Corpora and crash files stay in $KX_BUILD_DIR/fuzz (default build/fuzz); libFuzzer's report is <target>.log there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${KX_BUILD_DIR:-$root/build}/fuzz
which=${1:-all}
runs=${2:-10000000}
mkdir -p "$out/corpus-wav" "$out/corpus-sound_convert"

# Seeds: a small valid WAV file of each kind, and a few conversion requests.
python3 - "$out" <<'PY'
import os, struct, sys
out = sys.argv[1]
def wav(ch, bits, rate, data, extra=b""):
    fmt = struct.pack("<HHIIHH", 1, ch, rate, rate * ch * bits // 8, ch * bits // 8, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body
open(out + "/corpus-wav/mono8", "wb").write(wav(1, 8, 8000, bytes(range(64))))
open(out + "/corpus-wav/stereo16", "wb").write(wav(2, 16, 44100, bytes(256), b"LIST" + struct.pack("<I", 3) + b"abc\0"))
open(out + "/corpus-sound_convert/up", "wb").write(bytes([0x00, 0x22, 0x56, 0x00, 0x03, 0x44, 0xAC, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00]) + bytes(range(200)))
open(out + "/corpus-sound_convert/down", "wb").write(bytes([0x03, 0x44, 0xAC, 0x00, 0x00, 0x11, 0x2B, 0x00, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x00]) + bytes(range(200)))
PY

san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
flags="-std=c++17 -g -O1 $san -fsanitize=fuzzer -I$root/src/sound -I$root/examples/plugins"

run() {
  local target=$1
  shift
  clang++ $flags "$root/fuzz/fuzz_$target.cpp" "$@" -o "$out/fuzz_$target"
  echo "fuzz-sound: $target, $runs runs"
  (cd "$out" && ./fuzz_$target -runs="$runs" -max_len=4096 -print_final_stats=1 "corpus-$target" \
     2>&1 | tee "$target.log" | grep -E "^#[0-9]+[[:space:]]+DONE|^Done|^stat::number_of_executed_units|ERROR|SUMMARY" || true)
  if grep -q "ERROR: \|SUMMARY: " "$out/$target.log"; then
    echo "fuzz-sound: $target found a fault; see $out/$target.log and the crash-* file in $out" >&2
    return 1
  fi
}

case $which in
  wav) run wav "$root/examples/plugins/wav_parse.cpp" ;;
  convert) run sound_convert "$root/src/sound/sample_convert.cpp" ;;
  all) run wav "$root/examples/plugins/wav_parse.cpp"; run sound_convert "$root/src/sound/sample_convert.cpp" ;;
  *) echo "usage: $0 [wav|convert|all] [RUNS]" >&2; exit 2 ;;
esac
