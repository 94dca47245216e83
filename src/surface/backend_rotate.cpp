// The backend base class's mirrors and rotations: rectangles mirrored in place, and whole surfaces turned into
// another surface by quarter turns or by any angle (nearest or bilinear sampling), the alpha plane following its
// pixels. The canvas members that reach these slots, and the rotated size, are in canvas_rotate.cpp.
#include "backend.h"

#include <math.h>

#include "kernels/kernel_set.h"
#include "kernels/pixel_formats.h"
#include "kernels/plane_kernels.h"
#include "surface/blit_support.h"
#include "palette/palette.h"
#include "surface/rotation.h"

using namespace kx;

namespace {

// --- mirrors ---

// A rectangle wholly outside the surface is refused before it is clipped to the clip rectangle; false when
// nothing is left. In 64 bits: a far-away host rectangle must clip to nothing, not wrap around into the surface.
bool ClipMirror(const SurfaceDesc& d, int& x, int& y, int& width, int& height)
{
    long long left = x, top = y, right = left + width, bottom = top + height;
    if (left >= d.width || right <= 0 || top >= d.height || bottom <= 0)
        return false;
    RECT r;
    if (!ClipToClipRect(d, left, top, right - left, bottom - top, r))
        return false;
    x = r.left;
    y = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

uint32_t FillNative(cSurfaceBackend* dst, COLORREF fill)
{
    switch (dst->d.formatIndex) {
    case FORMAT_8: return (uint32_t)dst->NearestIndex(fill);
    case FORMAT_15: return Format15::ToNative(fill);
    case FORMAT_16: return Format16::ToNative(fill);
    case FORMAT_24: return Format24::ToNative(fill);
    default: return Format32::ToNative(fill);
    }
}

// The checks every turn into another surface makes: it exists, can be written in memory and has this depth.
bool CanTurnInto(const cSurfaceBackend* src, cSurfaceBackend* dst)
{
    return dst && !dst->IsDeviceOnly() && src->d.depth != 0 && dst->d.depth == src->d.depth &&
           src->d.formatIndex >= FORMAT_8 && src->d.formatIndex < FORMAT_COUNT;
}

}  // namespace

int cSurfaceBackend::MirrorHorizontal(int x, int y, int width, int height)
{
    if (!ClipMirror(d, x, y, width, height))
        return 0;
    if (width == 1)
        return 1;
    if (!d.kernels || !d.kernels->mirrorRows || !Lock())
        return 0;
    d.kernels->mirrorRows(&d, x, y, d.rowStep, width, height);
    if (d.alphaRowZero)
        AlphaPlaneKernels()->mirrorRows(d.alphaRowZero, d.alphaRowStep, x, y, width, height);
    Unlock();
    return 1;
}

int cSurfaceBackend::MirrorVertical(int x, int y, int width, int height)
{
    if (!ClipMirror(d, x, y, width, height))
        return 0;
    if (height == 1)
        return 1;
    if (d.bytesPerPixel < 1 || !Lock())
        return 0;
    PixelPlaneKernels(&d)->flipRows(d.rowZero, d.rowStep, x, y, width, height);
    if (d.alphaRowZero)
        AlphaPlaneKernels()->flipRows(d.alphaRowZero, d.alphaRowStep, x, y, width, height);
    Unlock();
    return 1;
}

int cSurfaceBackend::Rotate90(cSurfaceBackend* dst, int clockwise)
{
    // The destination is written whole, so it must measure exactly the turned size.
    if (!CanTurnInto(this, dst) || dst->d.width != d.height || dst->d.height != d.width)
        return 0;
    // A surface turned into itself (a square one) must not read what it has already written.
    if (dst == this || IsCompressed()) {
        cSurfaceBackend* copy = CopyOfRect(this, 0, 0, d.width, d.height);
        if (!copy)
            return 0;
        int done = copy->Rotate90(dst, clockwise);
        copy->Destroy(1);
        return done;
    }
    LockedPair locks(this, dst);
    if (!locks)
        return 0;
    PixelPlaneKernels(&d)->quarterTurn(dst->d.rowZero, dst->d.rowStep, d.rowZero, d.rowStep, d.width, d.height,
                                       clockwise != 0);
    // A destination that cannot get a plane stays without one: its pixels are turned, its alpha is not.
    if (d.alphaRowZero && (dst->d.alphaRowZero || NewAlphaPlane(dst->d)))
        AlphaPlaneKernels()->quarterTurn(dst->d.alphaRowZero, dst->d.alphaRowStep, d.alphaRowZero, d.alphaRowStep,
                                         d.width, d.height, clockwise != 0);
    return 1;
}

int cSurfaceBackend::Rotate(cSurfaceBackend* dst, double angle, int quality, COLORREF fill, int flag)
{
    if (angle == 0 || angle == 180) {
        if (!Blit(dst, 0, 0, 0, 0, d.width, d.height, BLIT_OPAQUE, 0, 0, BLIT_COPY_ALPHA))
            return 0;
        if (angle == 180) {
            dst->MirrorHorizontal(0, 0, d.width, d.height);
            dst->MirrorVertical(0, 0, d.width, d.height);
        }
        return 1;
    }
    if (!isfinite(angle) || !CanTurnInto(this, dst))
        return 0;
    // Every destination pixel is written from pixels around it in the source: one surface cannot be both.
    if (dst == this || IsCompressed()) {
        cSurfaceBackend* copy = CopyOfRect(this, 0, 0, d.width, d.height);
        if (!copy)
            return 0;
        int done = copy->Rotate(dst, angle, quality, fill, flag);
        copy->Destroy(1);
        return done;
    }
    if (d.depth == 8 && (!d.palette || !dst->d.palette))
        return 0;
    Turn turn = TurnOf(angle);
    RotateSampling s{turn.cosA, turn.sinA, d.width, d.height, dst->d.width, dst->d.height, quality, 0, 0};
    s.keepFill = flag != 0 && !d.alphaRowZero;
    s.fill = FillNative(dst, fill);
    // Blended 8-bit pixels go through the destination palette's colour cache; without one they are searched.
    if (quality && d.depth == 8)
        BuildInverseTable(dst->d.palette);
    {
        LockedPair locks(this, dst);
        if (!locks)
            return 0;
        PixelPlaneKernels(&d)->rotate(&dst->d, &d, &s);
    }
    if (d.alphaRowZero && (dst->d.alphaRowZero || NewAlphaPlane(dst->d))) {
        s.fill = 0;
        s.keepFill = 0;
        AlphaPlaneKernels()->rotate(&dst->d, &d, &s);
    }
    return 1;
}
