// The backend base class's copies between surfaces: the clipped, locked blit with transparency, alpha planes and
// ink effects, the path between pixel formats, callback blits, and the move inside one surface. The neighbourhood
// filter and the edge smoothing built on it are in backend_filter.cpp, the whole-surface analyses in
// backend_analyses.cpp. Per-pixel work belongs to the kernel sets; this file validates, clips, locks and picks the
// slot.
#include "backend.h"

#include "kernels/ink_kernels.h"
#include "kernels/kernel_set.h"
#include "kernels/plane_kernels.h"
#include "surface/blit_support.h"
#include "palette/palette.h"

using namespace kx;

bool kx::ClipBlit(const SurfaceDesc& src, const SurfaceDesc& dst, BlitRect& r)
{
    long long dx = r.dx, dy = r.dy, sx = r.sx, sy = r.sy, w = r.w, h = r.h;
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sx + w > src.width)
        w = src.width - sx;
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (sy + h > src.height)
        h = src.height - sy;
    if (dx < dst.clipLeft) {
        sx += dst.clipLeft - dx;
        w -= dst.clipLeft - dx;
        dx = dst.clipLeft;
    }
    if (dx + w > dst.clipRight)
        w = dst.clipRight - dx;
    if (dy < dst.clipTop) {
        sy += dst.clipTop - dy;
        h -= dst.clipTop - dy;
        dy = dst.clipTop;
    }
    if (dy + h > dst.clipBottom)
        h = dst.clipBottom - dy;
    if (w <= 0 || h <= 0)
        return false;
    r = BlitRect{(int)dx, (int)dy, (int)sx, (int)sy, (int)w, (int)h};
    return true;
}

bool kx::InverseTableReady(const SurfaceDesc& s)
{
    return s.depth != 8 || (s.palette && BuildInverseTable(s.palette));
}

namespace {

bool Overlaps(const BlitRect& r)
{
    return r.dx < r.sx + r.w && r.sx < r.dx + r.w && r.dy < r.sy + r.h && r.sy < r.dy + r.h;
}

// Copies the rectangle's alpha bytes, giving the destination a plane when it has none. A destination that cannot
// get one stays without: its pixels are copied, its alpha is not.
void CopyAlphaRect(SurfaceDesc& dst, int dx, int dy, const SurfaceDesc& src, int sx, int sy, int w, int h)
{
    if (!src.alphaRowZero || (!dst.alphaRowZero && !NewAlphaPlane(dst)))
        return;
    AlphaPlaneKernels()->copyRows(dst.alphaRowZero, dst.alphaRowStep, dx, dy, src.alphaRowZero, src.alphaRowStep,
                                  sx, sy, w, h);
}

// Moves a rectangle inside the surface's pixels (and its alpha plane when asked and present).
void MoveInside(SurfaceDesc& d, int sx, int sy, int dx, int dy, int w, int h, bool alpha)
{
    PixelPlaneKernels(&d)->move(d.rowZero, d.rowStep, sx, sy, dx, dy, w, h);
    if (alpha && d.alphaRowZero)
        AlphaPlaneKernels()->move(d.alphaRowZero, d.alphaRowStep, sx, sy, dx, dy, w, h);
}

}  // namespace

cSurfaceBackend* kx::CopyOfRect(cSurfaceBackend* src, int sx, int sy, int w, int h)
{
    cSurfaceBackend* copy = src->MakeInstance(w, h);
    if (!copy)
        return nullptr;
    if (copy->d.depth == src->d.depth) {
        copy->d.transparentColour = src->d.transparentColour;
        copy->d.transparentNative = src->d.transparentNative;
    }
    if (!src->Blit(copy, 0, 0, sx, sy, w, h, 0, 0, 0, BLIT_COPY_ALPHA)) {
        copy->Destroy(1);
        return nullptr;
    }
    return copy;
}

namespace {

// --- between pixel formats ---

int ConvertBlit(cSurfaceBackend* src, cSurfaceBackend* dst, const BlitRect& r, int mode, int effect,
                unsigned long parameter, unsigned long flags)
{
    if (src->IsCompressed()) {
        cSurfaceBackend* copy = CopyOfRect(src, r.sx, r.sy, r.w, r.h);
        if (!copy)
            return 0;
        int done = ConvertBlit(copy, dst, BlitRect{r.dx, r.dy, 0, 0, r.w, r.h}, mode, effect, parameter, flags);
        copy->Destroy(1);
        return done;
    }
    if (mode != 0 || effect != 0 || (flags & BLIT_SMOOTH_EDGES)) {
        // Convert first, into the destination's format, then do the rest as a blit within one format. The
        // temporary carries the source's transparent colour so that transparent pixels stay transparent.
        cSurfaceBackend* temp = dst->MakeInstance(r.w, r.h);
        if (!temp)
            return 0;
        temp->SetTransparentColour(src->GetTransparentColour());
        int done = ConvertBlit(src, temp, BlitRect{0, 0, r.sx, r.sy, r.w, r.h}, 0, 0, 0, BLIT_COPY_ALPHA) &&
                   temp->Blit(dst, r.dx, r.dy, 0, 0, r.w, r.h, mode, effect, parameter, flags);
        temp->Destroy(1);
        return done;
    }
    const BlitKernelSet* kernels = src->d.kernels;
    if (!kernels || !kernels->convert || !InverseTableReady(src->d) || !InverseTableReady(dst->d))
        return 0;
    LockedPair locks(src, dst);
    if (!locks)
        return 0;
    kernels->convert(&dst->d, r.dx, r.dy, r.w * dst->d.bytesPerPixel, &src->d, r.sx, r.sy, r.w, r.h);
    if (flags & BLIT_COPY_ALPHA)
        CopyAlphaRect(dst->d, r.dx, r.dy, src->d, r.sx, r.sy, r.w, r.h);
    return 1;
}

}  // namespace

// --- the backend slots ---

int cSurfaceBackend::Blit(cSurfaceBackend* dst, int dx, int dy, int sx, int sy, int width, int height, int mode,
                          int effect, unsigned long parameter, unsigned long flags)
{
    if (mode < 0 || mode > 1 || effect < 0 || effect >= INK_CODE_LIMIT)
        return 0;
    if (effect == INK_BLEND && parameter == 0)
        effect = 0;
    if (!dst || dst->IsDeviceOnly())
        return 0;
    BlitRect r{dx, dy, sx, sy, width, height};
    if (!ClipBlit(d, dst->d, r))
        return 0;
    // A blend that gives the destination all the weight leaves it as it is.
    if (effect == INK_BLEND && parameter >= 128)
        return 1;
    if (d.depth != dst->d.depth)
        return ConvertBlit(this, dst, r, mode, effect, parameter, flags);

    if (dst == this && Overlaps(r)) {
        if (mode == 0 && effect == 0 && !(flags & BLIT_SMOOTH_EDGES)) {
            if (!Lock())
                return 0;
            MoveInside(d, r.sx, r.sy, r.dx, r.dy, r.w, r.h, (flags & BLIT_COPY_ALPHA) != 0);
            Unlock();
            return 1;
        }
        // Read everything before anything is written: the kernels run over two distinct surfaces.
        cSurfaceBackend* copy = CopyOfRect(this, r.sx, r.sy, r.w, r.h);
        if (!copy)
            return 0;
        int done = copy->Blit(dst, r.dx, r.dy, 0, 0, r.w, r.h, mode, effect, parameter, flags);
        copy->Destroy(1);
        return done;
    }

    const BlitKernelSet* kernels = d.kernels;
    if (!kernels)
        return 0;
    CopyKernelFn copy = nullptr;
    CopyInkKernelFn ink = nullptr;
    if (effect == 0)
        copy = mode == 1 ? kernels->copyTransparent : kernels->copyOpaque;
    else if (IsInkEffect(effect))
        ink = mode == 1 ? kernels->copyTransparentInk : kernels->copyOpaqueInk;
    if (!copy && !ink)
        return 0;
    if (dst->d.depth == 8 && !dst->d.palette)
        return 0;
    if ((effect != 0 || d.alphaRowZero) && !InverseTableReady(dst->d))
        return 0;
    {
        LockedPair locks(this, dst);
        if (!locks)
            return 0;
        if (copy)
            copy(&dst->d, r.dx, r.dy, &d, r.sx, r.sy, r.w, r.h);
        else
            ink(&dst->d, r.dx, r.dy, &d, r.sx, r.sy, r.w, r.h, effect, (uint32_t)parameter);
        if (mode == 0 && (flags & BLIT_COPY_ALPHA))
            CopyAlphaRect(dst->d, r.dx, r.dy, d, r.sx, r.sy, r.w, r.h);
    }
    // The smoothing pass takes the whole source at the position the caller asked for, before clipping.
    if (flags & BLIT_SMOOTH_EDGES)
        return SmoothEdges(this, dst, dx, dy, effect, parameter);
    return 1;
}

int cSurfaceBackend::MoveRect(int sx, int sy, int dx, int dy, int width, int height)
{
    if (width < 1 || height < 1 || sx < 0 || sy < 0 || dx < 0 || dy < 0)
        return 0;
    if ((long long)sx + width > d.width || (long long)dx + width > d.width || (long long)sy + height > d.height ||
        (long long)dy + height > d.height)
        return 0;
    if (!Lock())
        return 0;
    MoveInside(d, sx, sy, dx, dy, width, height, false);
    Unlock();
    return 1;
}

int cSurfaceBackend::BlitCallback(cSurfaceBackend* dst, int dx, int dy, int sx, int sy, int width, int height,
                                  int mode, PixelColourFn callback, void* user)
{
    if (width < 1 || height < 1 || !callback || !dst || dst->IsDeviceOnly() || dst->d.depth != d.depth)
        return 0;
    BlitRect r{dx, dy, sx, sy, width, height};
    if (!ClipBlit(d, dst->d, r))
        return 0;
    if (IsCompressed() || (dst == this && Overlaps(r))) {
        cSurfaceBackend* copy = CopyOfRect(this, r.sx, r.sy, r.w, r.h);
        if (!copy)
            return 0;
        int done = copy->BlitCallback(dst, r.dx, r.dy, 0, 0, r.w, r.h, mode, callback, user);
        copy->Destroy(1);
        return done;
    }
    CallbackKernelFn kernel = d.kernels ? (mode == 1 ? d.kernels->callbackTransparent : d.kernels->callbackOpaque)
                                        : nullptr;
    if (!kernel || !InverseTableReady(dst->d))
        return 0;
    LockedPair locks(this, dst);
    if (!locks)
        return 0;
    kernel(&dst->d, r.dx, r.dy, &d, r.sx, r.sy, r.w, r.h, callback, user);
    return 1;
}
