#!/usr/bin/env bash
# A long randomised run of the bank's host-data entry points under Wine (tests/banks/bank_images_stress.cpp):
#   bash tools/stress-banks.sh [CALLS] [SEED]      default 1000000 calls, seed 1
# Not part of the tests. A fault stops the run with Wine's crash report; the seed replays it.
set -euo pipefail
source "$(dirname "$0")/build.sh"
source "$kx_root/tools/wine-session.sh"
kx_build_all >/dev/null
cmake --build "$kx_run_build" --target bank_images_stress -j "$(nproc)" >/dev/null
kx_session_start "$kx_build"
cd "$kx_run_build/bin"
"$KX_WINE" ./bank_images_stress.exe "${1:-1000000}" "${2:-1}"
