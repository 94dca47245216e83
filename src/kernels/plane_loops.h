// The plane kernels that only move bytes (written once over the pixel size, so that 15 and 16 bits share theirs
// and alpha planes take the one-byte member) and the content scans (written over the format traits). The tables in
// kernel_set.cpp instantiate them; their contract is in plane_kernels.h.
#pragma once

#include <string.h>

#include <algorithm>

#include "kernels/kernel_access.h"
#include "kernels/plane_kernels.h"

namespace kx {

// Address of pixel (x, y) in a plane of `bytes`-wide pixels; the ptrdiff_t casts keep y * rowStep
// and x * bytes from being worked out in int.
inline uint8_t* PlaneAt(uint8_t* rowZero, ptrdiff_t rowStep, int x, int y, int bytes)
{
    return rowZero + (ptrdiff_t)y * rowStep + (ptrdiff_t)x * bytes;
}

// Each source pixel is copied to its turned place in a destination that is h wide and w tall.
// Example with w = 3, h = 2: clockwise, source (2, 0) lands on (1, 2); otherwise it lands on (0,
// 0).
template <int Bytes>
void QuarterTurnKernel(uint8_t* dstRowZero, ptrdiff_t dstStep, const uint8_t* srcRowZero, ptrdiff_t srcStep, int w,
                       int h, int clockwise)
{
    KX_KERNEL_EXPECT(dstRowZero && srcRowZero && w >= 1 && h >= 1);
    for (int y = 0; y < h; y++) {
        const uint8_t* from = srcRowZero + (ptrdiff_t)y * srcStep;
        for (int x = 0; x < w; x++, from += Bytes) {
            // tx comes from the source row and ty from the source column, so walking one source
            // row writes down one destination column.
            int tx = clockwise ? h - 1 - y : y, ty = clockwise ? x : w - 1 - x;
            memcpy(PlaneAt(dstRowZero, dstStep, tx, ty, Bytes), from, Bytes);
        }
    }
}

// Rows are taken bottom first when the destination lies below the source, so no row is read after it was written;
// memmove takes care of overlap within a row.
template <int Bytes>
void MoveKernel(uint8_t* rowZero, ptrdiff_t rowStep, int sx, int sy, int dx, int dy, int w, int h)
{
    KX_KERNEL_EXPECT(rowZero && w >= 1 && h >= 1);
    size_t rowBytes = (size_t)w * Bytes;
    for (int i = 0; i < h; i++) {
        // When dy <= sy, taking rows top first is enough: each source row lies at or below the
        // destination rows already written. When dy == sy, only memmove's overlap handling
        // matters.
        int row = dy > sy ? h - 1 - i : i;
        memmove(PlaneAt(rowZero, rowStep, dx, dy + row, Bytes), PlaneAt(rowZero, rowStep, sx, sy + row, Bytes),
                rowBytes);
    }
}

// Only h / 2 pairs are swapped, so the middle row of an odd h stays and h == 1 changes nothing.
template <int Bytes>
void FlipRowsKernel(uint8_t* rowZero, ptrdiff_t rowStep, int x, int y, int w, int h)
{
    KX_KERNEL_EXPECT(rowZero && w >= 1 && h >= 1);
    size_t rowBytes = (size_t)w * Bytes;
    uint8_t* top = PlaneAt(rowZero, rowStep, x, y, Bytes);
    uint8_t* bottom = top + (ptrdiff_t)(h - 1) * rowStep;
    for (int i = 0; i < h / 2; i++, top += rowStep, bottom -= rowStep)
        std::swap_ranges(top, top + rowBytes, bottom);
}

// The middle pixel of an odd row stays.
template <int Bytes>
void MirrorRowsPlaneKernel(uint8_t* rowZero, ptrdiff_t rowStep, int x, int y, int w, int h)
{
    KX_KERNEL_EXPECT(rowZero && w >= 1 && h >= 1);
    uint8_t* row = PlaneAt(rowZero, rowStep, x, y, Bytes);
    for (int j = 0; j < h; j++, row += rowStep) {
        uint8_t* left = row;
        uint8_t* right = row + (ptrdiff_t)(w - 1) * Bytes;
        for (int i = 0; i < w / 2; i++, left += Bytes, right -= Bytes) {
            // A pixel-sized buffer for the three-copy swap; left and right never meet because i
            // stops at w / 2.
            uint8_t t[Bytes];
            memcpy(t, left, Bytes);
            memcpy(left, right, Bytes);
            memcpy(right, t, Bytes);
        }
    }
}

// Rows go top first with memcpy, which relies on the contract that the two rectangles do not
// overlap.
template <int Bytes>
void CopyRowsKernel(uint8_t* dstRowZero, ptrdiff_t dstStep, int dx, int dy, const uint8_t* srcRowZero,
                    ptrdiff_t srcStep, int sx, int sy, int w, int h)
{
    KX_KERNEL_EXPECT(dstRowZero && srcRowZero && w >= 1 && h >= 1);
    for (int y = 0; y < h; y++)
        memcpy(PlaneAt(dstRowZero, dstStep, dx, dy + y, Bytes),
               srcRowZero + (ptrdiff_t)(sy + y) * srcStep + (ptrdiff_t)sx * Bytes, (size_t)w * Bytes);
}

// Works on one-byte pixels. Every byte value from 0 to 255 indexes map, so map must hold 256
// entries.
inline void RemapKernel(uint8_t* rowZero, ptrdiff_t rowStep, int x, int y, int w, int h, const uint8_t* map)
{
    KX_KERNEL_EXPECT(rowZero && map && w >= 1 && h >= 1);
    for (int j = 0; j < h; j++) {
        uint8_t* p = PlaneAt(rowZero, rowStep, x, y + j, 1);
        for (int i = 0; i < w; i++)
            p[i] = map[p[i]];
    }
}

// One walk for both kinds of plane: Counts(p) says whether the pixel (or alpha byte) at p is content.
template <int Bytes, class Counts>
int FindContentWalk(const uint8_t* rowZero, ptrdiff_t rowStep, int x, int y, int w, int h, int stopAtFirst,
                    int* bounds, Counts counts)
{
    // left and top start past the rectangle and right and bottom start at -1, so the first pixel
    // that counts sets all four. If right is still negative after the walk, nothing counted.
    int left = x + w, top = y + h, right = -1, bottom = -1;
    for (int j = y; j < y + h; j++) {
        const uint8_t* p = rowZero + (ptrdiff_t)j * rowStep + (ptrdiff_t)x * Bytes;
        for (int i = x; i < x + w; i++, p += Bytes) {
            if (!counts(p))
                continue;
            left = i < left ? i : left;
            right = i > right ? i : right;
            top = j < top ? j : top;
            // Rows are walked top to bottom, so the latest counted row is always the largest and
            // needs no comparison.
            bottom = j;
            if (stopAtFirst) {
                bounds[0] = i, bounds[1] = j, bounds[2] = i + 1, bounds[3] = j + 1;
                return 1;
            }
        }
    }
    if (right < 0)
        return 0;
    // The bounds are exclusive. Example: content only at (3, 7) gives {3, 7, 4, 8}.
    bounds[0] = left, bounds[1] = top, bounds[2] = right + 1, bounds[3] = bottom + 1;
    return 1;
}

template <class F>
int FindContentKernel(const SurfaceDesc* d, int x, int y, int w, int h, int stopAtFirst, int* bounds)
{
    ExpectRect<F>(d, x, y, w, h);
    // The whole loaded pixel is compared, so a 32-bit pixel whose fourth byte differs from the
    // transparent value counts as content.
    const uint32_t transparent = (uint32_t)d->transparentNative;
    return FindContentWalk<F::kBytes>(d->rowZero, d->rowStep, x, y, w, h, stopAtFirst, bounds,
                                      [&](const uint8_t* p) { return F::Load(p) != transparent; });
}

template <class F>
int FindOverlapKernel(const SurfaceDesc* a, int ax, int ay, const SurfaceDesc* b, int bx, int by, int w, int h)
{
    ExpectRect<F>(a, ax, ay, w, h);
    ExpectRect<F>(b, bx, by, w, h);
    // Each surface is tested against its own key. This member returns 1 at the first pair where
    // both pixels count, returns 0 otherwise, and never returns -1.
    const uint32_t keyA = (uint32_t)a->transparentNative, keyB = (uint32_t)b->transparentNative;
    for (int j = 0; j < h; j++) {
        const uint8_t* pa = PixelAt(a, ax, ay + j, F::kBytes);
        const uint8_t* pb = PixelAt(b, bx, by + j, F::kBytes);
        for (int i = 0; i < w; i++, pa += F::kBytes, pb += F::kBytes)
            if (F::Load(pa) != keyA && F::Load(pb) != keyB)
                return 1;
    }
    return 0;
}

// Reads only the alpha plane, one byte a pixel, so the same routine serves surfaces of every pixel
// format.
inline int FindAlphaContentKernel(const SurfaceDesc* d, int x, int y, int w, int h, int stopAtFirst, int* bounds)
{
    KX_KERNEL_EXPECT(d && d->alphaRowZero && InsideSurface(d, x, y, w, h));
    return FindContentWalk<1>(d->alphaRowZero, d->alphaRowStep, x, y, w, h, stopAtFirst, bounds,
                              [](const uint8_t* p) { return *p != 0; });
}

}  // namespace kx
