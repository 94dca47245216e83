// The backend base class's neighbourhood filter (a host's function over the 3 x 3 or larger block around every
// pixel) and the edge smoothing that a blit asks for, built on it. The walk itself is the plane kernels' Filter
// slot; here the rectangle is clipped, the snapshots are sized and allocated, and the surfaces locked.
#include "backend.h"

#include "kernels/ink_kernels.h"
#include "kernels/kernel_set.h"
#include "kernels/plane_kernels.h"
#include "surface/blit_support.h"

using namespace kx;

namespace {

// Mean of the 3 x 3 block, weights 1 2 1 / 2 12 2 / 1 2 1 (total 24) per channel, truncating; a neighbour whose
// source pixel is the key colour lends the centre's colour instead of its own.
COLORREF SmoothedMean(const COLORREF* dst, const COLORREF* src, COLORREF key)
{
    static const unsigned kWeight[9] = {1, 2, 1, 2, 12, 2, 1, 2, 1};
    unsigned r = 0, g = 0, b = 0;
    for (int i = 0; i < 9; i++) {
        COLORREF c = src[i] != key ? dst[i] : dst[4];
        r += (c & 0xFF) * kWeight[i];
        g += ((c >> 8) & 0xFF) * kWeight[i];
        b += ((c >> 16) & 0xFF) * kWeight[i];
    }
    return (r / 24) | (g / 24) << 8 | (b / 24) << 16;
}

// Only pixels just outside the shape, with shape on both sides along no axis, are softened.
bool KeepsCentre(const COLORREF* src, COLORREF key)
{
    return src[4] != key || (src[1] == key && src[7] == key) || (src[3] == key && src[5] == key);
}

COLORREF KX_CDECL EdgeFilter(COLORREF* dst, COLORREF* src, void* user)
{
    COLORREF key = (COLORREF)(uintptr_t)user;
    return KeepsCentre(src, key) ? dst[4] : SmoothedMean(dst, src, key);
}

// Black destination pixels stand for the backdrop colour; black source pixels are the shape's outside.
COLORREF KX_CDECL BackdropFilter(COLORREF* dst, COLORREF* src, void* user)
{
    COLORREF backdrop = (COLORREF)(uintptr_t)user, block[9];
    for (int i = 0; i < 9; i++)
        block[i] = dst[i] ? dst[i] : backdrop;
    return KeepsCentre(src, 0) ? block[4] : SmoothedMean(block, src, 0);
}

}  // namespace

int kx::SmoothEdges(cSurfaceBackend* src, cSurfaceBackend* dst, int dx, int dy, int effect, unsigned long parameter)
{
    cSurfaceBackend* from = src;
    cSurfaceBackend* copy = nullptr;
    if (src->IsCompressed()) {
        copy = CopyOfRect(src, 0, 0, src->d.width, src->d.height);
        if (!copy)
            return 0;
        from = copy;
    }
    FilterFn filter = EdgeFilter;
    void* user = (void*)(uintptr_t)src->d.transparentColour;
    if (effect == INK_BLEND_BACKDROP && parameter != 0) {
        filter = BackdropFilter;
        user = (void*)(uintptr_t)(parameter & 0xFFFFFF);
    }
    int done = from->ApplyFilter(dst, dx, dy, 0, 0, from->d.width, from->d.height, 3, 3, 1, 1, 1, 1, filter, user);
    if (copy)
        copy->Destroy(1);
    return done;
}


int cSurfaceBackend::ApplyFilter(cSurfaceBackend* dst, int dx, int dy, int sx, int sy, int width, int height,
                                 int kernelWidth, int kernelHeight, int centreX, int centreY, int marginX,
                                 int marginY, FilterFn callback, void* user)
{
    if (!callback || !dst || dst->IsDeviceOnly() || dst->d.depth != d.depth)
        return 0;
    if (!d.kernels || !d.kernels->getPixel || !dst->d.kernels || !dst->d.kernels->getPixel ||
        !dst->d.kernels->setPixel)
        return 0;
    if (d.depth == 8 && (!d.palette || !InverseTableReady(dst->d)))
        return 0;
    BlitRect r{dx, dy, sx, sy, width, height};
    if (!ClipBlit(d, dst->d, r) || kernelWidth <= 0 || kernelHeight <= 0 || marginX < 0 || marginY < 0)
        return 0;

    // Both neighbourhoods are read from snapshots taken before the first store: the filter sees the destination
    // as it was (also where source and destination are one surface), and every window of the walk lies inside
    // the snapshot. Destination positions off the surface take its nearest pixel, never unwritten memory.
    long long areaW = (long long)r.w + kernelWidth + 2LL * marginX;
    long long areaH = (long long)r.h + kernelHeight + 2LL * marginY;
    long long blockCount = (long long)kernelWidth * kernelHeight;
    const long long kLimit = INT32_MAX / 16;
    if (areaW > kLimit || areaH > kLimit || areaW * areaH > kLimit || blockCount > kLimit)
        return 0;
    size_t area = (size_t)(areaW * areaH), block = (size_t)blockCount;
    void* memory = nullptr;
    if (!AllocRetry((2 * area + 2 * block) * sizeof(COLORREF), &memory))
        return 0;
    COLORREF* savedDst = static_cast<COLORREF*>(memory);
    COLORREF* savedSrc = savedDst + area;
    COLORREF* dstBlock = savedSrc + area;
    COLORREF* srcBlock = dstBlock + block;
    const SurfaceDesc& dd = dst->d;
    FilterWalk walk{r.dx, r.dy, r.sx, r.sy, r.w, r.h, kernelWidth, kernelHeight, centreX, centreY, marginX, marginY,
                    (int)areaW, (int)areaH, {dd.clipLeft, dd.clipTop, dd.clipRight, dd.clipBottom},
                    {d.clipLeft, d.clipTop, d.clipRight, d.clipBottom}, savedDst, savedSrc, dstBlock, srcBlock};
    int result = 0;
    {
        LockedPair locks(this, dst);
        if (locks) {
            PixelPlaneKernels(&d)->filter(&dst->d, &d, &walk, callback, user);
            result = 1;
        }
    }
    FreeAndNull(&memory);
    return result;
}
