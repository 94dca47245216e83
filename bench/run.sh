#!/usr/bin/env bash
# Runs the benchmarks under Wine and prints their tables: bash bench/run.sh [rounds]
# (the copy kernels against memcpy, SDL2 and pixman; then the ink effects and conversions against memcpy; then
# presentation to a window against SetDIBitsToDevice and SDL2)
#
# Builds the peer libraries first when they are missing (bench/build-peers.sh, into a scratch folder outside the
# tree; without network or source packages the benchmark runs without them), then the benchmarks alone, in the
# preset's tree of the architecture this machine can run (x64 where 32-bit code cannot run). Figures on a shared
# machine move from run to run: compare the ratios within one run, not milliseconds across runs.
set -euo pipefail
source "$(dirname "$0")/../tools/build.sh"
source "$kx_root/tools/wine-session.sh"
bash "$kx_root/tools/setup-machine.sh"
kx_choose_run_build

case $kx_run_preset in
  i686) host=i686-w64-mingw32 peers=${PEERS_DIR:-/tmp/kalvex-peers} ;;
  *) host=x86_64-w64-mingw32 peers=${PEERS_DIR:-/tmp/kalvex-peers-x64} ;;
esac
if [ ! -f "$peers/prefix/lib/libSDL2.a" ] || [ ! -f "$peers/prefix/lib/libpixman-1.a" ]; then
  PEERS_DIR=$peers bash "$kx_root/bench/build-peers.sh" "$host" >&2 ||
    echo "bench: the peers did not build; the table will show ours and memcpy only" >&2
fi

# The preset's configure (as tools/build.sh makes it) sees the peers that are there now.
kx_fetch_mbedtls
kx_configure "$kx_run_preset" -DKX_BENCH_PEERS_DIR="$peers/prefix"
kx_cmake_build "$kx_run_build" --target benchmarks >&2

kx_session_start "$kx_build"
cd "$kx_run_build/bin"
kx_run_child "$KX_WINE" ./kernels_bench.exe "$@"
echo
kx_run_child "$KX_WINE" ./ink_bench.exe
echo
kx_run_child "$KX_WINE" ./present_bench.exe
echo
kx_run_child "$KX_WINE" ./banks_bench.exe "$@"
