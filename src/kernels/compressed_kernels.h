// The compressed image form's kernels, written once over the pixel-format traits: the two encoders of every
// standard set (slots 12 and 13) and the four copies of the compressed-source sets (slots 3 to 6), which draw
// straight from a block without decoding it.
//
// Entry assumptions of the compressed-source copies, beyond the common contract: src->rowZero is the block and
// src->width the image's width, and the block has passed the bank's check (CheckCompressedBlock) or came from
// the encoders: every row's offsets lie in their regions, every count pair lies before the pixel bytes, every
// copied pixel lies inside the block, and the counts of each row add up to exactly the width. A reader that walks
// pairs until its columns are covered therefore always stops, and reads nothing outside the block.
#pragma once

#include <stdint.h>
#include <string.h>

#include "kernels/ink_kernels.h"
#include "kernels/kernel_access.h"
#include "kernels/pixel_formats.h"

namespace kx {

// --- encoding ---

// Pixels from x on that are (or are not) the transparent value, up to the row's end.
template <class F>
inline int RunOf(const uint8_t* row, int x, int w, uint32_t key, bool transparent)
{
    int n = 0;
    while (x + n < w && (F::Load(row + (ptrdiff_t)(x + n) * F::kBytes) == key) == transparent)
        n++;
    return n;
}

// A count of 256 or more goes as 255, 0 pairs (255 of this kind, none of the other) until the rest fits a byte.
inline uint64_t ControlBytesOf(int n) { return n >= 256 ? 2 * (uint64_t)((n - 1) / 255) + 1 : 1; }

inline uint8_t* EmitCount(uint8_t* p, int n)
{
    for (; n >= 256; n -= 255) {
        *p++ = 255;
        *p++ = 0;
    }
    *p++ = (uint8_t)n;
    return p;
}

// Slot 12: out[0] = the block's total size, out[1] = 8 * h (where the control bytes start, counted from offset 4),
// out[2] = 8 * h + the control bytes (where the pixel bytes start). A total that no 32-bit process could hold is
// given as 0, which callers take as "keep the image uncompressed".
template <class F>
void CompressedSizeKernel(void* out, const unsigned char* pixels, int w, int h, int rowStep, uint32_t key)
{
    key &= F::kPixelMask;
    uint64_t controls = 0, kept = 0;
    const uint8_t* row = pixels;
    for (int y = 0; y < h; y++, row += rowStep) {
        int x = 0;
        do {
            int t = RunOf<F>(row, x, w, key, true);
            controls += ControlBytesOf(t);
            x += t;
            int c = RunOf<F>(row, x, w, key, false);
            controls += ControlBytesOf(c);
            kept += (uint64_t)c;
            x += c;
        } while (x < w);
    }
    uint64_t table = 8 * (uint64_t)h;
    uint64_t total = 4 + table + controls + kept * F::kBytes;
    uint32_t sizes[3] = {total > 0x7FFFFFF0u ? 0 : (uint32_t)total, (uint32_t)table, (uint32_t)(table + controls)};
    memcpy(out, sizes, sizeof sizes);
}

// Slot 13: the row table, control bytes and pixel bytes, at the two offsets that slot 12 left at block offsets 4
// and 8. Offset 0 is the caller's.
template <class F>
void CompressKernel(void* block, const unsigned char* pixels, int w, int h, int rowStep, uint32_t key)
{
    key &= F::kPixelMask;
    uint8_t* base = static_cast<uint8_t*>(block) + 4;
    uint8_t* control = base + Load32(base);
    uint8_t* kept = base + Load32(base + 4);
    const uint8_t* row = pixels;
    for (int y = 0; y < h; y++, row += rowStep) {
        Store32(base + 8 * (ptrdiff_t)y, (uint32_t)(control - base));
        Store32(base + 8 * (ptrdiff_t)y + 4, (uint32_t)(kept - base));
        int x = 0;
        do {
            int t = RunOf<F>(row, x, w, key, true);
            control = EmitCount(control, t);
            x += t;
            int c = RunOf<F>(row, x, w, key, false);
            memcpy(kept, row + (ptrdiff_t)x * F::kBytes, (size_t)c * F::kBytes);
            kept += (ptrdiff_t)c * F::kBytes;
            control = EmitCount(control, c);
            x += c;
        } while (x < w);
    }
}

// --- reading ---

// Walks columns sx .. sx + w - 1 of row y of a block: skip(at, n) for the transparent pixels and copy(at, pixels,
// n) for the kept ones, `at` counted from column sx, n >= 1. A run that starts before sx or reaches past the end
// is cut to the columns asked for; the pixel pointer still passes whole copy runs.
template <int Bytes, class Skip, class Copy>
inline void WalkCompressedRow(const uint8_t* block, int y, int sx, int w, Skip skip, Copy copy)
{
    const uint8_t* base = block + 4;
    const uint8_t* control = base + Load32(base + 8 * (ptrdiff_t)y);
    const uint8_t* kept = base + Load32(base + 8 * (ptrdiff_t)y + 4);
    int x = 0, end = sx + w;
    while (x < end) {
        int s = control[0], c = control[1];
        control += 2;
        int from = x > sx ? x : sx, to = x + s < end ? x + s : end;
        if (to > from)
            skip(from - sx, to - from);
        x += s;
        from = x > sx ? x : sx;
        to = x + c < end ? x + c : end;
        if (to > from)
            copy(from - sx, kept + (ptrdiff_t)(from - x) * Bytes, to - from);
        kept += (ptrdiff_t)c * Bytes;
        x += c;
    }
}

// Kept runs are short in busy pictures: a few pixels are moved one by one rather than through a call.
template <class F>
inline void CopyRun(uint8_t* d, const uint8_t* p, int n)
{
    if (n <= 8) {
        for (int i = 0; i < n; i++, d += F::kBytes, p += F::kBytes)
            F::Store(d, F::Load(p));
    } else {
        memcpy(d, p, (size_t)n * F::kBytes);
    }
}

template <class F>
inline void ExpectCompressedCopy(const SurfaceDesc* dst, int dx, int dy, const SurfaceDesc* src, int sx, int sy,
                                 int w, int h)
{
    ExpectRect<F>(dst, dx, dy, w, h);
    KX_KERNEL_EXPECT(src && src->rowZero && src->bytesPerPixel == F::kBytes);
    KX_KERNEL_EXPECT(InsideSurface(src, sx, sy, w, h));
}

// Slot 3: kept pixels are copied, transparent ones leave the destination.
template <class F>
void CompressedCopyTransparentKernel(SurfaceDesc* dst, int dx, int dy, const SurfaceDesc* src, int sx, int sy,
                                     int w, int h)
{
    ExpectCompressedCopy<F>(dst, dx, dy, src, sx, sy, w, h);
    uint8_t* drow = PixelAt(dst, dx, dy, F::kBytes);
    for (int j = 0; j < h; j++, drow += dst->rowStep)
        WalkCompressedRow<F::kBytes>(
            src->rowZero, sy + j, sx, w, [](int, int) {},
            [drow](int at, const uint8_t* p, int n) { CopyRun<F>(drow + (ptrdiff_t)at * F::kBytes, p, n); });
}

// Slot 5: as slot 3, and transparent pixels become the source's transparent value.
template <class F>
void CompressedCopyOpaqueKernel(SurfaceDesc* dst, int dx, int dy, const SurfaceDesc* src, int sx, int sy, int w,
                                int h)
{
    ExpectCompressedCopy<F>(dst, dx, dy, src, sx, sy, w, h);
    uint8_t* drow = PixelAt(dst, dx, dy, F::kBytes);
    uint32_t key = (uint32_t)src->transparentNative & F::kPixelMask;
    for (int j = 0; j < h; j++, drow += dst->rowStep)
        WalkCompressedRow<F::kBytes>(
            src->rowZero, sy + j, sx, w,
            [drow, key](int at, int n) {
                uint8_t* p = drow + (ptrdiff_t)at * F::kBytes;
                if constexpr (F::kBytes == 1) {
                    memset(p, (int)key, (size_t)n);
                } else {
                    for (int i = 0; i < n; i++, p += F::kBytes)
                        F::Store(p, key);
                }
            },
            [drow](int at, const uint8_t* p, int n) { CopyRun<F>(drow + (ptrdiff_t)at * F::kBytes, p, n); });
}

// Slot 4: the effect's row routine over kept pixels; transparent ones leave the destination.
template <class F>
void CompressedCopyTransparentInkKernel(SurfaceDesc* dst, int dx, int dy, const SurfaceDesc* src, int sx, int sy,
                                        int w, int h, int effect, uint32_t parameter)
{
    ExpectCompressedCopy<F>(dst, dx, dy, src, sx, sy, w, h);
    InkContext c;
    const InkRoutines* r = StartInk(&c, dst, src, F::kIndex, effect, parameter);
    if (!r)
        return;
    uint8_t* drow = PixelAt(dst, dx, dy, F::kBytes);
    for (int j = 0; j < h; j++, drow += dst->rowStep)
        WalkCompressedRow<F::kBytes>(
            src->rowZero, sy + j, sx, w, [](int, int) {},
            [&c, r, drow](int at, const uint8_t* p, int n) { r->row(&c, p, drow + (ptrdiff_t)at * F::kBytes, n); });
}

// Slot 6: the effect's run routine (a constant source, the transparent value) over transparent pixels and its
// row routine over kept ones.
template <class F>
void CompressedCopyOpaqueInkKernel(SurfaceDesc* dst, int dx, int dy, const SurfaceDesc* src, int sx, int sy, int w,
                                   int h, int effect, uint32_t parameter)
{
    ExpectCompressedCopy<F>(dst, dx, dy, src, sx, sy, w, h);
    InkContext c;
    const InkRoutines* r = StartInk(&c, dst, src, F::kIndex, effect, parameter);
    if (!r)
        return;
    uint8_t* drow = PixelAt(dst, dx, dy, F::kBytes);
    for (int j = 0; j < h; j++, drow += dst->rowStep)
        WalkCompressedRow<F::kBytes>(
            src->rowZero, sy + j, sx, w,
            [&c, r, drow](int at, int n) { r->run(&c, drow + (ptrdiff_t)at * F::kBytes, n); },
            [&c, r, drow](int at, const uint8_t* p, int n) { r->row(&c, p, drow + (ptrdiff_t)at * F::kBytes, n); });
}

}  // namespace kx
