#!/usr/bin/env bash
# Fuzzes the bank's checks of host data natively (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer):
# unpacking, packing round trips, the 4-bit layouts and compressed blocks. Not part of the tests: run it by hand
# after changing src/banks/image_pack.* or the compressed-source kernels.
#
#   bash tools/fuzz-banks.sh [RUNS]      default 10000000 runs
#
# The corpus and any crash file stay in $KX_BUILD_DIR/fuzz (default build/fuzz); libFuzzer's report goes to
# bank_data.log there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${KX_BUILD_DIR:-$root/build}/fuzz
runs=${1:-10000000}
mkdir -p "$out/corpus-bank_data"

san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
clang++ -std=c++20 -g -O1 $san -fsanitize=fuzzer -I"$root/src" -I"$root/include" \
  -msse2 "$root/fuzz/fuzz_bank_data.cpp" "$root/src/banks/image_pack.cpp" "$root"/src/kernels/*.cpp \
  -o "$out/fuzz_bank_data"

# Seeds: a packed run, a packing round trip, a 4-bit row and a small valid compressed block (w 5, h 1, 1 byte).
python3 - "$out/corpus-bank_data" <<'PY'
import struct, sys
d = sys.argv[1]
open(d + "/unpack", "wb").write(bytes([0, 1, 16, 0, 0x03, 0x41, 0x81, 0x42, 0]))
open(d + "/roundtrip", "wb").write(bytes([1, 2, 0, 0]) + bytes(range(40)))
open(d + "/fourbit", "wb").write(bytes([2, 3, 4, 0]) + bytes(range(64)))
control = bytes([1, 2, 1, 1])
pixels = bytes([9, 8, 7])
block = struct.pack("<III", 4 + 8 + len(control) + len(pixels), 8, 8 + len(control)) + control + pixels
open(d + "/block", "wb").write(bytes([3, 0, 4, 0]) + block)
PY

echo "fuzz-banks: $runs runs"
(cd "$out" && ./fuzz_bank_data -runs="$runs" -max_len=4096 -print_final_stats=1 corpus-bank_data \
   2>&1 | tee bank_data.log | grep -E "^#[0-9]+[[:space:]]+DONE|^Done|^stat::|ERROR|SUMMARY" || true)
if grep -q "ERROR: \|SUMMARY: " "$out/bank_data.log"; then
  echo "fuzz-banks: found a fault; see $out/bank_data.log and the crash-* file in $out" >&2
  exit 1
fi
