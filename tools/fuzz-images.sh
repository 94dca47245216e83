#!/usr/bin/env bash
# Fuzzes the image code that needs no <windows.h> natively (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer): the image filters' row conversion and the sample plug-ins' BMP and PNG readers.
# Not part of the tests: run it by hand after changing src/filters/line_conversion.cpp or examples/plugins/*_format.*.
#
#   bash tools/fuzz-images.sh [convert|bmp|png|all] [RUNS]      default: all, 10000000 runs per target
#
# Each target runs as one process (-jobs is not used), one target after the other. Corpora and crash files stay in
# $KX_BUILD_DIR/fuzz (default build/fuzz); the report is libFuzzer's own output, written to <target>.log there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${KX_BUILD_DIR:-$root/build}/fuzz
which=${1:-all}
runs=${2:-10000000}
mkdir -p "$out"

san="-fsanitize=address,undefined -fno-sanitize-recover=all"
flags="-g -O2 $san -I$root/src -I$root/include -I$root/examples/plugins -I$root/fuzz -isystem /usr/include/stb"
# The kernels' palette layout comes with line_conversion.h; the sources each target needs:
sources_convert=("$root/src/filters/line_conversion.cpp")
sources_bmp=("$root/src/filters/line_conversion.cpp" "$root/examples/plugins/bmp_format.cpp")
sources_png=("$root/src/filters/line_conversion.cpp" "$root/examples/plugins/png_format.cpp")

# Seeds: small well-formed files of every kind the readers take (made with Python's zlib), and conversion rows.
seed() {
  python3 - "$out" <<'PY'
import os, random, struct, sys, zlib
out = sys.argv[1]
for t in ("convert", "bmp", "png"):
    os.makedirs(f"{out}/corpus-image_{t}", exist_ok=True)
rng = random.Random(7)
def rand(n): return bytes(rng.randrange(256) for _ in range(n))
for k in range(25):
    open(f"{out}/corpus-image_convert/seed-{k}", "wb").write(bytes([k, k * 11 % 256]) + rand(48))
def bmp(w, h, bits, compression=0, colours=0, info=40, masks=()):
    pitch = (w * bits + 31) // 32 * 4
    extra = 12 if compression == 3 and info < 52 else 0
    offset = 14 + info + extra + colours * 4
    head = struct.pack("<2sIHHI", b"BM", offset + pitch * abs(h), 0, 0, offset)
    body = struct.pack("<IiiHHIIiiII", info, w, h, 1, bits, compression, pitch * abs(h), 2835, 2835, colours, 0)
    body += bytes(info - 40)
    m = b"".join(struct.pack("<I", x) for x in masks)
    if compression == 3 and info >= 52:
        body = body[:40] + m + body[40 + len(m):]
    elif compression == 3:
        body += m
    return head + body + rand(colours * 4) + rand(pitch * abs(h))
seeds = [bmp(5, 3, 1, colours=2), bmp(7, -2, 4, colours=16), bmp(6, 4, 8, colours=256), bmp(3, 3, 16),
         bmp(3, 2, 16, 3, masks=(0xF800, 0x7E0, 0x1F)), bmp(4, 2, 24), bmp(3, 2, 32),
         bmp(2, 2, 32, 3, info=108, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)), bmp(5, 1, 8, 3, colours=3)]
for k, s in enumerate(seeds):
    open(f"{out}/corpus-image_bmp/seed-{k}", "wb").write(s)
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
def png(w, h, colour, depth=8, plte=b"", trns=b""):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row = (w * channels * depth + 7) // 8
    raw = b"".join(bytes([rng.randrange(5)]) + rand(row) for _ in range(h))
    if colour == 3:
        raw = b"".join(b"\0" + bytes(rng.randrange(len(plte) // 3) for _ in range(w)) for _ in range(h)) \
            if depth == 8 else raw
    f = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 0))
    if plte: f += chunk(b"PLTE", plte)
    if trns: f += chunk(b"tRNS", trns)
    return f + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
seeds = [png(4, 3, 2), png(3, 3, 6), png(5, 2, 0), png(2, 2, 4), png(4, 4, 3, plte=rand(48)),
         png(3, 2, 3, plte=rand(12), trns=b"\x00\x80"), png(8, 2, 3, depth=4, plte=rand(48)),
         png(9, 2, 0, depth=1), png(3, 2, 2, depth=16)]
for k, s in enumerate(seeds):
    open(f"{out}/corpus-image_png/seed-{k}", "wb").write(s)
PY
}
seed

run() {
  local target=$1 sources
  eval "sources=(\"\${sources_$target[@]}\")"
  clang++ -std=c++20 $flags -fsanitize=fuzzer "$root/fuzz/fuzz_$target.cpp" "${sources[@]}" \
    -o "$out/fuzz_image_$target"
  echo "fuzz-images: $target, $runs runs"
  # A conversion input is one row: a few hundred pixels cover every path. A bitmap of 1500 bytes holds every
  # header, a 256-colour table and rows; longer ones only add rows of the same kind.
  local max_len=4096
  [ "$target" = convert ] && max_len=514
  [ "$target" = bmp ] && max_len=1500
  (cd "$out" && ./fuzz_image_$target -runs="$runs" -max_len=$max_len -rss_limit_mb=2048 -print_final_stats=1 \
     "corpus-image_$target" 2>&1 | tee "image_$target.log" |
     grep -E "^#[0-9]+[[:space:]]+DONE|^Done|^stat::|ERROR|SUMMARY" || true)
  if grep -q "ERROR: \|SUMMARY: " "$out/image_$target.log"; then
    echo "fuzz-images: $target found a fault; see $out/image_$target.log and the crash-* file in $out" >&2
    return 1
  fi
}

case $which in
  convert|bmp|png) run "$which" ;;
  all) run convert; run bmp; run png ;;
  *) echo "usage: $0 [convert|bmp|png|all] [RUNS]" >&2; exit 2 ;;
esac
