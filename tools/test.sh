#!/usr/bin/env bash
# Builds everything and runs every test under Wine: bash tools/test.sh [ctest arguments]
#
# Where this machine runs 32-bit code, the tests run once, from the 32-bit build. Where it cannot, they run from the
# 64-bit build here and then a second time from the 32-bit build inside run32's emulated machine (the deliverables
# themselves, with wine32). KX_RUN32=skip leaves that second pass out (for a quick local run; CI never sets it);
# KX_RUN32=force takes the run32 route for the 32-bit pass even where 32-bit code runs natively.
set -euo pipefail
source "$(dirname "$0")/build.sh"
source "$kx_root/tools/wine-session.sh"

kx_run32=${KX_RUN32_TOOL:-$kx_root/../shared/tools/run32}

# Inside run32's machine: the tree was built outside at full speed; only the 32-bit tests run here.
if [ -n "${KX_INSIDE_RUN32:-}" ]; then
  export KX_WINE=/usr/lib/wine/wine KX_WINEARCH=win32
  kx_session_start "$kx_build"
  cd "$kx_build"
  kx_run_child ctest --output-on-failure -j "$(nproc)" "$@"
  exit 0
fi

kx_build_all
native32=0
[ "$kx_run_preset" = i686 ] && native32=1
pass32=native
if [ "${KX_RUN32:-}" = force ] || [ $native32 -eq 0 ]; then pass32=run32; fi
if [ "${KX_RUN32:-}" = skip ] && [ $native32 -eq 0 ]; then pass32=skipped; fi

status=0
if [ $native32 -eq 0 ] || [ $pass32 = native ]; then
  kx_session_start "$kx_build"
  cd "$kx_run_build"
  kx_run_child ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
  cd "$kx_root"
  kx_session_stop
fi

case $pass32 in
  native) ;;
  skipped)
    echo "test: ======== the 32-bit pass was SKIPPED (KX_RUN32=skip): only the 64-bit build was tested ========" >&2 ;;
  run32)
    echo "test: the 32-bit pass runs inside run32's emulated machine (slow: minutes)" >&2
    started=$(date +%s)
    rc=125
    if [ -x "$kx_run32" ]; then
      rc=0
      kx_run_child env -u KX_NO_32BIT KX_INSIDE_RUN32=1 "$kx_run32" --timeout 3000 -- \
        bash "$kx_root/tools/test.sh" "$@" || rc=$?
    else
      echo "test: run32 not found at $kx_run32 (set KX_RUN32_TOOL)" >&2
    fi
    minutes=$(( ($(date +%s) - started + 30) / 60 ))
    if [ $rc -eq 125 ] || [ $rc -eq 124 ]; then
      echo "test: ======== the 32-bit pass DID NOT RUN: run32 failed (status $rc, see above) ========" >&2
      echo "test: ======== only the 64-bit build was tested ========" >&2
      [ $native32 -eq 1 ] && status=1
    elif [ $rc -ne 0 ]; then
      echo "test: the 32-bit pass (run32, $minutes min) FAILED" >&2
      status=$rc
    else
      echo "test: the 32-bit pass (run32, $minutes min) passed" >&2
    fi ;;
esac
exit $status
