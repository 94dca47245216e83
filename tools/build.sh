# Sourced by run.sh, test.sh and bench/run.sh: installs what is missing, fetches the sources the build takes from
# Debian, then configures through the presets of CMakePresets.json and builds.
#
# The deliverables are 32-bit PE binaries, always built into $kx_build (preset i686). They run under 32-bit Wine only
# where the kernel runs 32-bit code; some virtual machines cannot (their kernels refuse 32-bit code segments, so
# neither wine32 nor Wine's WoW64 mode can start a 32-bit program). There the same sources are also built as 64-bit
# Windows programs into $kx_build/x64 (preset x64), and the programs that must run (tests, sample host) run from
# there under wine64.
#
# KX_CMAKE_ARGS are added to every configure. A tree configured with other KX_CMAKE_ARGS is refused, loudly: taking
# the new ones means dropping its cache (options no longer given would stay in it otherwise) and rebuilding it, which
# KX_FRESH=1 asks for; a shell that merely lacks the usual KX_CMAKE_ARGS should not cost a whole rebuild.
kx_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$kx_root/tools/processes.sh"
kx_build=${KX_BUILD_DIR:-$kx_root/build}
kx_mbedtls_dir=$kx_build/mbedtls-source/mbedtls-2.28

# 0 when this machine can execute 32-bit x86 code (the 32-bit Wine loader starts).
# KX_NO_32BIT=1 takes the path of a machine that cannot, so that the x86-64 test build can be checked anywhere.
kx_can_run_32bit() {
  [ "${KX_NO_32BIT:-0}" != 1 ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

# Sets kx_run_preset and kx_run_build to the build whose programs run here, and exports the Wine loader for it.
kx_choose_run_build() {
  if kx_can_run_32bit; then
    kx_run_preset=i686 kx_run_build=$kx_build
    export KX_WINE=/usr/lib/wine/wine KX_WINEARCH=win32
  else
    kx_run_preset=x64 kx_run_build=$kx_build/x64
    export KX_WINE=/usr/lib/wine/wine64 KX_WINEARCH=win64
  fi
}

# Debian's mbed TLS 2.28 source package, unpacked once into $kx_mbedtls_dir (Fenwright builds the parts it needs).
kx_fetch_mbedtls() {
  [ -f "$kx_mbedtls_dir/library/rsa.c" ] && return 0
  local fetch unpacked log=
  fetch=$(dirname "$kx_mbedtls_dir")
  mkdir -p "$fetch"
  # Earlier builds left the tree under its full version.
  unpacked=$(ls -d "$fetch"/mbedtls-2.28.* 2>/dev/null | head -n 1 || true)
  if [ -z "$unpacked" ]; then
    log=$(cd "$fetch" && apt-get source mbedtls 2>&1) || true
    unpacked=$(ls -d "$fetch"/mbedtls-2.28.* 2>/dev/null | head -n 1 || true)
  fi
  if [ -z "$unpacked" ] || [ ! -f "$unpacked/library/rsa.c" ]; then
    echo "$log" >&2
    echo "build: could not fetch mbed TLS 2.28 (apt-get source mbedtls in $fetch); it needs deb-src in the apt" \
         "sources and dpkg-dev (tools/setup-machine.sh sets both up)" >&2
    return 1
  fi
  mv "$unpacked" "$kx_mbedtls_dir"
}

# kx_preset_dir PRESET: the tree the scripts build PRESET in (the preset's own binaryDir, moved by KX_BUILD_DIR).
kx_preset_dir() {
  case $1 in
    i686) echo "$kx_build" ;;
    # The native sanitizer build of the code without <windows.h> (tests/native), whatever the machine runs: the
    # Windows test builds read the list of its programs from there.
    sanitize) echo "$kx_build/native" ;;
    *) echo "$kx_build/$1" ;;
  esac
}

# kx_configure PRESET [CMAKE ARGUMENTS...]: configures the preset's tree on every run (quick when nothing changed).
kx_configure() {
  local preset=$1 dir record fresh=() places=()
  shift
  dir=$(kx_preset_dir "$preset")
  record=$dir/kx-cmake-args
  if [ -f "$dir/CMakeCache.txt" ] && [ "${KX_FRESH:-0}" = 1 ]; then
    echo "build: KX_FRESH=1: configuring $dir afresh" >&2
    fresh=(--fresh)
  elif [ -f "$dir/CMakeCache.txt" ] && [ ! -f "$record" ]; then
    # Configured by an older build.sh, which kept no record: the arguments given now are added to its cache.
    echo "build: $dir has no record of its KX_CMAKE_ARGS; it keeps its cache and takes \"${KX_CMAKE_ARGS:-}\"" >&2
  elif [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$record")" != "${KX_CMAKE_ARGS:-}" ]; then
    echo "build: $dir was configured with KX_CMAKE_ARGS=\"$(cat "$record")\", not \"${KX_CMAKE_ARGS:-}\"." >&2
    echo "build: give the same again, or KX_FRESH=1 to configure it afresh with the new ones (a whole rebuild)." >&2
    return 1
  fi
  # What the presets say for build/, said for wherever KX_BUILD_DIR puts the trees.
  places=(-B "$dir" -DKX_WINE_DIR="$kx_build/wine" -DFENWRIGHT_MBEDTLS_DIR="$kx_mbedtls_dir")
  [ "$preset" = x64 ] && places+=(-DKX_DELIVERABLE_DLL="$kx_build/bin/Kalvex2.dll")
  # shellcheck disable=SC2086 # KX_CMAKE_ARGS is a list of words
  cmake --preset "$preset" "${fresh[@]}" "${places[@]}" "$@" ${KX_CMAKE_ARGS:-} >/dev/null
  printf '%s' "${KX_CMAKE_ARGS:-}" >"$record"
}

# kx_cmake_build DIR [BUILD ARGUMENTS...]: a signal to the script, not only Ctrl-C to its whole process group, stops
# make and every compiler with it at once.
kx_cmake_build() {
  local status=0
  trap 'kx_build_signal INT' INT
  trap 'kx_build_signal TERM' TERM
  trap 'kx_build_signal HUP' HUP
  kx_run_child cmake --build "$1" -j "$(nproc)" "${@:2}" || status=$?
  trap - INT TERM HUP
  return "$status"
}

kx_build_signal() {
  kx_stop_child
  trap - "$1"
  kill -s "$1" $$
}

# kx_configure_and_build PRESET [CMAKE ARGUMENTS...]
kx_configure_and_build() {
  kx_configure "$@"
  kx_cmake_build "$(kx_preset_dir "$1")"
}

kx_build_all() {
  bash "$kx_root/tools/setup-machine.sh"
  kx_fetch_mbedtls
  kx_configure_and_build sanitize
  kx_configure_and_build i686
  kx_choose_run_build
  if [ "$kx_run_preset" != i686 ]; then
    echo "build: this machine cannot run 32-bit code; tests and the sample host run as 64-bit builds" >&2
    kx_configure_and_build "$kx_run_preset"
  fi
}
