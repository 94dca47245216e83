// The neighbourhood filter's walk (slot 10 of the plane kernels), written once over the pixel-format traits: the
// two snapshots, then one call of the host function per position. Sizes, buffers and clip rectangles are the
// caller's (FilterWalk in plane_kernels.h).
#pragma once

#include <string.h>

#include "kernels/kernel_access.h"
#include "kernels/palette_index.h"
#include "kernels/pixel_formats.h"
#include "kernels/pixel_kernels.h"
#include "kernels/plane_kernels.h"

namespace kx {

// The RGB colour of a pixel (8-bit: its palette entry).
template <class F>
unsigned long FilterColour(const SurfaceDesc* d, int x, int y)
{
    uint32_t v = F::Load(PixelAt(d, x, y, F::kBytes));
    if constexpr (F::kIndexed)
        return (unsigned long)KernelEntryColour(d->palette, v);
    else
        return (unsigned long)F::ToRgb(v);
}

// A box is left, top, right, bottom, with the right and bottom edges excluded: {0, 0, 10, 10}
// holds x and y from 0 to 9.
inline bool InsideBox(const int box[4], int x, int y)
{
    return x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
}

// Both surfaces are read into savedDst and savedSrc before any pixel is written. Every position's
// blocks therefore come from the original pixels, and earlier writes never feed later calls of fn.
template <class F>
void FilterKernel(SurfaceDesc* dst, const SurfaceDesc* src, const FilterWalk* walk, FilterFn fn, void* user)
{
    const FilterWalk& f = *walk;
    KX_KERNEL_EXPECT(dst && dst->rowZero && src && src->rowZero && fn);
    KX_KERNEL_EXPECT(dst->bytesPerPixel == F::kBytes && src->bytesPerPixel == F::kBytes);
    const size_t areaW = (size_t)f.areaW;
    // The snapshot's corner is the first position less the kernel's centre and the margin: dx 10,
    // centreX 1 and marginX 2 give column 7.
    int dstLeft = f.dx - f.centreX - f.marginX, dstTop = f.dy - f.centreY - f.marginY;
    int srcLeft = f.sx - f.centreX - f.marginX, srcTop = f.sy - f.centreY - f.marginY;
    for (int j = 0; j < f.areaH; j++) {
        int py = dstTop + j, qy = srcTop + j;
        // Destination reads outside the surface repeat its nearest edge pixel, while source reads
        // outside srcClip get the transparent colour instead.
        py = py < 0 ? 0 : py >= dst->height ? dst->height - 1 : py;
        for (int i = 0; i < f.areaW; i++) {
            int px = dstLeft + i, qx = srcLeft + i;
            px = px < 0 ? 0 : px >= dst->width ? dst->width - 1 : px;
            f.savedDst[(size_t)j * areaW + i] = FilterColour<F>(dst, px, py);
            f.savedSrc[(size_t)j * areaW + i] =
                InsideBox(f.srcClip, qx, qy) ? FilterColour<F>(src, qx, qy) : src->transparentColour;
        }
    }
    // Positions cover the w by h area plus the margin on each side. The window at i reads snapshot
    // columns i to i + kernelW - 1, so the snapshot needs at least walkW + kernelW - 1 columns.
    int walkW = f.w + 2 * f.marginX, walkH = f.h + 2 * f.marginY;
    size_t blockRow = (size_t)f.kernelW * sizeof(unsigned long);
    for (int j = 0; j < walkH; j++) {
        int y = f.dy - f.marginY + j;
        for (int i = 0; i < walkW; i++) {
            int x = f.dx - f.marginX + i;
            for (int ky = 0; ky < f.kernelH; ky++) {
                size_t from = (size_t)(j + ky) * areaW + i;
                memcpy(f.dstBlock + (size_t)ky * f.kernelW, f.savedDst + from, blockRow);
                memcpy(f.srcBlock + (size_t)ky * f.kernelW, f.savedSrc + from, blockRow);
            }
            unsigned long colour = fn(f.dstBlock, f.srcBlock, user);
            // fn runs at every position, margin included, but only results inside dstClip are
            // stored.
            if (InsideBox(f.dstClip, x, y))
                SetPixelKernel<F>(dst, x, y, colour);
        }
    }
}

}  // namespace kx
