// What the backend base class's operations between two surfaces share: locking a pair of surfaces, and a private
// copy of a rectangle for operations that must not read what they write (or cannot read a compressed source).
#pragma once

#include "backend.h"

namespace kx {

// Locks the source, then the destination (once when they are the same surface); unlocks what it locked. A
// compressed destination is never locked, so the pair fails.
class LockedPair {
public:
    LockedPair(cSurfaceBackend* src, cSurfaceBackend* dst) : src_(src), dst_(dst != src ? dst : nullptr)
    {
        srcLocked_ = src_->Lock() != 0;
        // A compressed surface is a blit source only: nothing may write its block as if it held pixels.
        dstLocked_ = srcLocked_ && !dst->IsCompressed() && (!dst_ || dst_->Lock() != 0);
    }
    ~LockedPair()
    {
        if (dst_ && dstLocked_)
            dst_->Unlock();
        if (srcLocked_)
            src_->Unlock();
    }
    LockedPair(const LockedPair&) = delete;
    LockedPair& operator=(const LockedPair&) = delete;
    explicit operator bool() const { return srcLocked_ && dstLocked_; }

private:
    cSurfaceBackend* src_;
    cSurfaceBackend* dst_;
    bool srcLocked_ = false, dstLocked_ = false;
};

// The part of the rectangle (x, y, width, height) that lies inside the surface's clip rectangle, worked out in 64
// bits so that a far-away host rectangle clips to nothing instead of wrapping around into the surface; false when
// nothing is left.
inline bool ClipToClipRect(const SurfaceDesc& d, long long x, long long y, long long width, long long height,
                           RECT& out)
{
    long long left = x > d.clipLeft ? x : d.clipLeft;
    long long top = y > d.clipTop ? y : d.clipTop;
    long long right = x + width < d.clipRight ? x + width : d.clipRight;
    long long bottom = y + height < d.clipBottom ? y + height : d.clipBottom;
    if (left >= right || top >= bottom)
        return false;
    out = RECT{(LONG)left, (LONG)top, (LONG)right, (LONG)bottom};
    return true;
}

// A blit's rectangles: (dx, dy) in the destination, (sx, sy) in the source, w x h.
struct BlitRect {
    int dx, dy, sx, sy, w, h;
};

// Clips the source rectangle to the source's extent and the destination rectangle to the destination's clip
// rectangle, moving the other corner along; false when nothing is left. In 64 bits: a far-away host position must
// clip to nothing, not wrap.
bool ClipBlit(const SurfaceDesc& src, const SurfaceDesc& dst, BlitRect& r);

// 8-bit kernels that produce colours look them up in the destination palette's inverse table: true when the
// surface is not 8-bit or its table could be built.
bool InverseTableReady(const SurfaceDesc& s);

// The edge smoothing pass of a blit (backend_filter.cpp): the whole source at (dx, dy) through the 3 x 3 filter.
int SmoothEdges(cSurfaceBackend* src, cSurfaceBackend* dst, int dx, int dy, int effect, unsigned long parameter);

// A new surface of the source's class holding the rectangle (sx, sy, w, h), alpha plane and transparent colour
// included; null when it cannot be made or filled.
cSurfaceBackend* CopyOfRect(cSurfaceBackend* src, int sx, int sy, int w, int h);

}  // namespace kx
