#!/usr/bin/env bash
# Builds everything and runs the sample host under Wine: bash tools/run.sh [sample host arguments]
set -euo pipefail
source "$(dirname "$0")/build.sh"
source "$kx_root/tools/wine-session.sh"
# Only the sample host, the library and the plug-ins it loads: the tests are test.sh's.
KX_BUILD_TARGETS=sample_host kx_build_all
kx_session_start "$kx_build"
cd "$kx_run_build/bin"
# What DirectSound mixes is captured here (tools/wine-session.sh); the host turns it into sample_heard.wav.
export KX_SOUND_CAPTURE="$kx_run_build/bin/sample_heard.raw"
kx_run_child "$KX_WINE" ./sample_host.exe "$@"
