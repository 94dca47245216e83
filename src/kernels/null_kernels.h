// The null tables' routines: what a surface without pixels (the empty backend, any backend before it has a pixel
// format) calls in every slot. Each one touches nothing; those that answer say "nothing" (GetPixel 0, FindContent
// and FindOverlap -1), so that a caller that forgot a check gets a quiet failure, never a jump through a null
// pointer.
#pragma once

#include "kernels/kernel_set.h"
#include "kernels/plane_kernels.h"

namespace kx {

inline void NullSetPixel(SurfaceDesc*, int, int, unsigned long) {}
inline unsigned long NullGetPixel(SurfaceDesc*, int, int) { return 0; }
inline void NullFill(SurfaceDesc*, int, int, int, int, int, uint32_t) {}
inline void NullCopy(SurfaceDesc*, int, int, const SurfaceDesc*, int, int, int, int) {}
inline void NullCopyInk(SurfaceDesc*, int, int, const SurfaceDesc*, int, int, int, int, int, uint32_t) {}
inline void NullCallback(SurfaceDesc*, int, int, const SurfaceDesc*, int, int, int, int, PixelColourFn, void*) {}
inline void NullMirrorRows(SurfaceDesc*, int, int, int, int, int) {}
inline void NullReplaceColour(SurfaceDesc*, int, int, int, int, int, uint32_t, uint32_t) {}
inline void NullConvert(SurfaceDesc*, int, int, int, const SurfaceDesc*, int, int, int, int) {}
inline void NullCompress(void*, const unsigned char*, int, int, int, uint32_t) {}

inline void NullQuarterTurn(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, int) {}
inline void NullRotate(SurfaceDesc*, const SurfaceDesc*, const RotateSampling*) {}
inline void NullMove(uint8_t*, ptrdiff_t, int, int, int, int, int, int) {}
inline void NullRect(uint8_t*, ptrdiff_t, int, int, int, int) {}
inline void NullCopyRows(uint8_t*, ptrdiff_t, int, int, const uint8_t*, ptrdiff_t, int, int, int, int) {}
inline int NullFindContent(const SurfaceDesc*, int, int, int, int, int, int*) { return -1; }
inline int NullFindOverlap(const SurfaceDesc*, int, int, const SurfaceDesc*, int, int, int, int) { return -1; }
inline void NullRemap(uint8_t*, ptrdiff_t, int, int, int, int, const uint8_t*) {}
inline void NullFilter(SurfaceDesc*, const SurfaceDesc*, const FilterWalk*, FilterFn, void*) {}
inline void NullStretchRow(const uint8_t*, uint8_t*, int, int, uint32_t) {}
inline void NullStretchRowClipped(const uint8_t*, uint8_t*, int, int, uint32_t, int, int, int) {}
inline void NullResampleLine(const uint8_t*, ptrdiff_t, uint8_t*, ptrdiff_t, const ContributionTable*,
                             const TransparencyRule*)
{
}

}  // namespace kx
