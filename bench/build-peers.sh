#!/usr/bin/env bash
# Builds the two peer libraries the kernel benchmark compares against, SDL2 (Debian source package libsdl2) and
# pixman (source package pixman), as static mingw libraries for the architecture the benchmark runs on. The sources
# come with 'apt-get source' (deb-src enabled and 'apt-get update' done; tools/setup-machine.sh does both) into a
# scratch folder outside the repository, and are built there; never commit them or what they build.
#
#   bash bench/build-peers.sh [HOST]   HOST: i686-w64-mingw32 or x86_64-w64-mingw32 (the default)
#   PEERS_DIR  scratch folder (default /tmp/kalvex-peers for i686, /tmp/kalvex-peers-x64 for x86-64)
#              -> $PEERS_DIR/src     Debian sources
#              -> $PEERS_DIR/build   out-of-tree builds
#              -> $PEERS_DIR/prefix  installed headers and static libraries (+ .pc files)
#   JOBS       parallel make jobs (default 2)
#
# SIMD choices, what a Windows build of each normally ships:
#   pixman: configure's defaults; on x86 it builds MMX, SSE2 and SSSE3 implementations and chooses one at run time
#           by CPUID (pixman/pixman-x86.c). pixman 0.42 has no AVX/AVX2 code.
#   SDL2:   configure's i686 defaults give -mmmx -m3dnow -msse but no SSE2, while the shipped x86 DLL is compiled
#           with SSE2 and SSE3 (include/SDL_cpuinfo.h), so --enable-sse2 --enable-sse3 compile the same code paths.
#           Run-time choice uses SDL_HasMMX()/SDL_HasSSE(). SDL2 2.26 has no AVX/AVX2 blitters.
set -euo pipefail

HOST=${1:-${HOST:-x86_64-w64-mingw32}}
case $HOST in
  i686-*) default_dir=/tmp/kalvex-peers ;;
  x86_64-*) default_dir=/tmp/kalvex-peers-x64 ;;
  *) echo "build-peers: unknown host $HOST (i686-w64-mingw32 or x86_64-w64-mingw32)" >&2; exit 2 ;;
esac
PEERS_DIR=${PEERS_DIR:-$default_dir}
CC=${HOST}-gcc-posix
JOBS=${JOBS:-2}
SRC=$PEERS_DIR/src
BLD=$PEERS_DIR/build
PREFIX=$PEERS_DIR/prefix
mkdir -p "$SRC" "$BLD" "$PREFIX"

# fetch NAME GLOB: unpacks Debian source package NAME into $SRC once; GLOB names its folder.
fetch() {
  local name=$1 glob=$2 orig
  cd "$SRC"
  if compgen -G "$glob/" >/dev/null; then return; fi
  if ! apt-get source "$name"; then
    # Mirrors have been seen to lack a package's Debian diff (pixman's .diff.gz, format 1.0); the upstream tarball
    # alone is then enough.
    apt-get source --tar-only "$name" || true
    orig=$(ls "${name}"_*.orig.tar.* | head -n 1)
    tar xf "$orig"
  fi
  compgen -G "$glob/" >/dev/null || { echo "build-peers: cannot unpack $name" >&2; exit 1; }
}

fetch pixman 'pixman-[0-9]*'
fetch libsdl2 'libsdl2-[0-9]*'
PIXMAN_SRC=$(ls -d "$SRC"/pixman-[0-9]*/ | head -n 1)
SDL_SRC=$(ls -d "$SRC"/libsdl2-[0-9]*/ | head -n 1)

if [ ! -f "$PREFIX/lib/libpixman-1.a" ]; then
  rm -rf "$BLD/pixman"; mkdir -p "$BLD/pixman"; cd "$BLD/pixman"
  "$PIXMAN_SRC/configure" --host="$HOST" --prefix="$PREFIX" CC="$CC" CFLAGS="-O2" \
    --enable-static --disable-shared --disable-gtk --disable-libpng --disable-openmp \
    >configure.out 2>&1 || { tail -40 config.log; exit 1; }
  grep -E "whether to use (MMX|SSE2|SSSE3)" configure.out
  make -C pixman -j"$JOBS" >make.out 2>&1 || { tail -40 make.out; exit 1; }
  make -C pixman install >/dev/null
  make install-pkgconfigDATA >/dev/null
fi

if [ ! -f "$PREFIX/lib/libSDL2.a" ]; then
  rm -rf "$BLD/sdl2"; mkdir -p "$BLD/sdl2"; cd "$BLD/sdl2"
  "$SDL_SRC/configure" --host="$HOST" --prefix="$PREFIX" CC="$CC" CFLAGS="-O2" \
    --enable-static --disable-shared --enable-mmx --enable-sse --enable-sse2 --enable-sse3 \
    >configure.out 2>&1 || { tail -40 config.log; exit 1; }
  grep -E "for GCC -m(mmx|3dnow|sse|sse2|sse3) option" configure.out
  make -j"$JOBS" >make.out 2>&1 || { tail -40 make.out; exit 1; }
  make install >/dev/null
fi

echo "build-peers: installed in $PREFIX"
ls -l "$PREFIX/lib/libpixman-1.a" "$PREFIX/lib/libSDL2.a"
