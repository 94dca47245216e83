// The backend base class's whole-surface analyses: the blank test, the content rectangle and colour replacement.
// The scans are the plane kernels' FindContent, over the alpha plane when the surface has one, else over its
// pixels against the transparent value.
#include "backend.h"

#include "kernels/kernel_set.h"
#include "kernels/plane_kernels.h"
#include "palette/palette.h"

using namespace kx;

namespace {

// 1 and the bounds of what counts, 0 when nothing does (a surface without area included), -1 when the surface has
// no pixel format to scan.
int FindContent(const SurfaceDesc& d, int stopAtFirst, int* bounds)
{
    if (d.width < 1 || d.height < 1)
        return 0;
    const PlaneKernelSet* plane = d.alphaRowZero ? AlphaPlaneKernels() : PixelPlaneKernels(&d);
    return plane->findContent(&d, 0, 0, d.width, d.height, stopAtFirst, bounds);
}

}  // namespace

int cSurfaceBackend::IsBlank()
{
    if (!Lock())
        return 0;
    int bounds[4];
    int found = FindContent(d, 1, bounds);
    Unlock();
    return found == 0;
}

int cSurfaceBackend::ReplaceColour(COLORREF newColour, COLORREF oldColour)
{
    if (d.width < 1 || d.height < 1 || !d.kernels || !d.kernels->replaceColour)
        return 0;
    uint32_t replacement = newColour, original = oldColour;
    if (d.depth == 8) {
        if (!d.palette)
            return 0;
        replacement = (uint32_t)ColourToIndex(d.palette, newColour);
        original = (uint32_t)ColourToIndex(d.palette, oldColour);
    }
    if (!Lock())
        return 0;
    d.kernels->replaceColour(&d, 0, 0, d.width, d.height, d.width * d.bytesPerPixel, replacement, original);
    Unlock();
    return 1;
}

int cSurfaceBackend::GetContentRect(RECT* out)
{
    if (!out || (d.width <= 2 && d.height <= 2))
        return 0;
    if (!Lock())
        return 0;
    int bounds[4];
    int found = FindContent(d, 0, bounds);
    Unlock();
    if (found < 0)
        return 0;
    if (found == 0) {
        // Nothing counts: an inverted rectangle, which every caller reads as empty.
        *out = RECT{d.width - 1, d.height - 1, 1, 1};
    } else {
        *out = RECT{bounds[0], bounds[1], bounds[2], bounds[3]};
    }
    return 1;
}
