// The plane kernels: the per-pixel loops of the backend base class's operations other than the blits - quarter
// turns and turns by any angle, moves inside a surface, mirrors of rows and of row order, row copies of alpha
// planes, the content scans behind the blank test, the content rectangle and the collision test, the resampling
// filter's line, the nearest stretch's rows, index maps, and the neighbourhood filter's walk. One table per pixel
// format, one for alpha planes and one that does nothing; the tables are listed beside the standard kernel sets in
// kernel_set.cpp.
//
// Plane kernels keep the blit kernels' calling contract (kernel_set.h): the caller has clipped and locked, every
// rectangle lies inside its plane, w >= 1 and h >= 1, and nothing outside it is read or written. A plane is a
// block of rows: rowZero and rowStep of the pixels, or alphaRowZero and alphaRowStep of the alpha plane.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kernels/kernel_set.h"

namespace kx {

// Which source samples make destination sample j of a resampled line: `count[j]` consecutive ones from
// `first[j]`, with the 16.16 weights at weights + j * capacity (their sum at most 65536).
struct ContributionTable {
    int size;
    int capacity;
    const int* first;
    const int* count;
    const int32_t* weights;
};

// How a resampled line tells transparent samples: by a zero alpha byte when alpha is set, else by the 24-bit key.
struct TransparencyRule {
    uint8_t key[3];          // blue, green, red, as the line's pixels hold them
    const uint8_t* alpha;    // alpha of source sample k at alpha[k * alphaStep]
    ptrdiff_t alphaStep;
};

// Above this much transparent weight (of 65536) a resampled sample comes out as exactly the key.
enum { TRANSPARENT_WEIGHT_LIMIT = 0xAFFF };

// A turn by any angle of a srcW x srcH plane onto a dstW x dstH one. Destination pixel (X, Y) samples the source
// at u = srcW/2 + (X - dstW/2) cos - (Y - dstH/2) sin, v = srcH/2 + (X - dstW/2) sin + (Y - dstH/2) cos.
struct RotateSampling {
    double cosA, sinA;
    int srcW, srcH, dstW, dstH;
    int quality;     // 0 nearest, otherwise bilinear
    uint32_t fill;   // native value (alpha byte) written where the source has no pixel
    int keepFill;    // pixels of the fill colour are not blended with their neighbours
};

// Clockwise, source pixel (x, y) of the w x h source lands on (h - 1 - y, x) of the h x w destination; otherwise
// on (y, w - 1 - x).
using QuarterTurnKernelFn = void (*)(uint8_t* dstRowZero, ptrdiff_t dstStep, const uint8_t* srcRowZero,
                                     ptrdiff_t srcStep, int w, int h, int clockwise);
// The whole destination plane is written; 8-bit surfaces need both palettes.
using RotateKernelFn = void (*)(SurfaceDesc* dst, const SurfaceDesc* src, const RotateSampling* sampling);
// (sx, sy, w, h) to (dx, dy) inside one plane; the rectangles may overlap, and nothing is read after it was
// overwritten.
using MoveKernelFn = void (*)(uint8_t* rowZero, ptrdiff_t rowStep, int sx, int sy, int dx, int dy, int w, int h);
// Row i of the rectangle trades places with row h - 1 - i (FlipRows), or pixel i of every row with pixel w - 1 - i
// (MirrorRows).
using RectKernelFn = void (*)(uint8_t* rowZero, ptrdiff_t rowStep, int x, int y, int w, int h);
// (sx, sy, w, h) of one plane to (dx, dy) of another; the two do not overlap.
using CopyRowsKernelFn = void (*)(uint8_t* dstRowZero, ptrdiff_t dstStep, int dx, int dy, const uint8_t* srcRowZero,
                                  ptrdiff_t srcStep, int sx, int sy, int w, int h);
// Which pixels of (x, y, w, h) count as content: pixels other than the surface's transparent native value (the
// whole pixel, a 32-bit pixel's fourth byte included), or alpha bytes other than zero. Returns 1 and the bounds
// {left, top, right, bottom} (right and bottom exclusive) of what counts, 0 when nothing does, -1 when the table
// cannot tell. stopAtFirst: return at the first pixel that counts, with bounds of that pixel alone.
using FindContentKernelFn = int (*)(const SurfaceDesc* d, int x, int y, int w, int h, int stopAtFirst, int* bounds);
// Whether some pixel is content in both surfaces at once: (ax + i, ay + j) of a and (bx + i, by + j) of b, each
// against its own transparent native value (alpha planes play no part). 1 at the first such pair, 0 when there is
// none, -1 when the table cannot tell. Both surfaces have the table's pixel size.
using FindOverlapKernelFn = int (*)(const SurfaceDesc* a, int ax, int ay, const SurfaceDesc* b, int bx, int by, int w,
                                    int h);
// A neighbourhood filter's walk over two surfaces of one format. The walk covers (dx - marginX, dy - marginY) to
// (dx + w + marginX, dy + h + marginY) of the destination; at every position the host function gets the
// kernelW x kernelH blocks of destination and source colours whose (centreX, centreY) entry is that position, and
// its answer is stored where the position lies inside dstClip. Both neighbourhoods come from snapshots of
// areaW x areaH colours taken before the first store: destination positions off the surface take its nearest
// pixel, source positions outside srcClip the source's transparent colour. The four buffers are the caller's.
struct FilterWalk {
    int dx, dy, sx, sy, w, h;
    int kernelW, kernelH, centreX, centreY, marginX, marginY;
    int areaW, areaH;  // w + kernelW + 2 marginX, h + kernelH + 2 marginY
    int dstClip[4];    // left, top, right, bottom (right and bottom exclusive)
    int srcClip[4];
    unsigned long* savedDst;  // areaW x areaH
    unsigned long* savedSrc;  // areaW x areaH
    unsigned long* dstBlock;  // kernelW x kernelH
    unsigned long* srcBlock;  // kernelW x kernelH
};
using FilterKernelFn = void (*)(SurfaceDesc* dst, const SurfaceDesc* src, const FilterWalk* walk, FilterFn fn,
                                void* user);
// Writes m destination pixels from n source pixels (n, m >= 1). step is the 16.16 number of destination pixels
// per source pixel, StretchStep(n, m). Enlarging (step >= 1.0) repeats each source pixel as often as the
// accumulated step says; shrinking writes the first pixel of each group of source pixels that one destination
// pixel covers. Either way a row that came out short gets one more pixel, taken inside the source row: nothing
// past source pixel n - 1 is read, and nothing past destination pixel m - 1 is written.
using StretchRowKernelFn = void (*)(const uint8_t* src, uint8_t* dst, int n, int m, uint32_t step);
// The same walk with dst at destination column x: only columns in [clipLeft, clipRight) are written, at
// dst + (column - x) pixels, and the walk ends as soon as the column reaches clipRight.
using StretchRowClippedKernelFn = void (*)(const uint8_t* src, uint8_t* dst, int n, int m, uint32_t step, int x,
                                           int clipLeft, int clipRight);
// Every byte b of the rectangle becomes map[b]: palette indices moved onto another palette.
using RemapKernelFn = void (*)(uint8_t* rowZero, ptrdiff_t rowStep, int x, int y, int w, int h, const uint8_t* map);
// Destination sample j (at dst + j * dstStep) from the source samples (at src + k * srcStep) of the table's entry
// j, channel by channel. With a rule, transparent samples lend their weight to a neighbour's colour and count
// towards the transparent weight.
using ResampleLineKernelFn = void (*)(const uint8_t* src, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep,
                                      const ContributionTable* table, const TransparencyRule* rule);

// The 13 slots. Every table has every slot filled; where a slot has no meaning for a plane (resampling is done on
// 24-bit copies and alpha planes only, index maps apply to 8-bit pixels, alpha planes are neither filtered nor
// tested for collisions), it holds the null table's routine.
struct PlaneKernelSet {
    QuarterTurnKernelFn quarterTurn;              // 0  QuarterTurn
    RotateKernelFn rotate;                        // 1  Rotate
    MoveKernelFn move;                            // 2  Move
    RectKernelFn flipRows;                        // 3  FlipRows
    RectKernelFn mirrorRows;                      // 4  MirrorRows
    CopyRowsKernelFn copyRows;                    // 5  CopyRows
    FindContentKernelFn findContent;              // 6  FindContent
    ResampleLineKernelFn resampleLine;            // 7  ResampleLine
    FindOverlapKernelFn findOverlap;              // 8  FindOverlap
    RemapKernelFn remap;                          // 9  Remap
    FilterKernelFn filter;                        // 10 Filter
    StretchRowKernelFn stretchRow;                // 11 StretchRow
    StretchRowClippedKernelFn stretchRowClipped;  // 12 StretchRowClipped
};
static_assert(sizeof(PlaneKernelSet) == 13 * sizeof(void*));

// The table of a format index's pixels, or the null table for an index outside 0..4.
const PlaneKernelSet* PlaneKernels(int formatIndex);
// The table of a surface's pixels: the null table when it has no pixel format (depth 0).
const PlaneKernelSet* PixelPlaneKernels(const SurfaceDesc* d);
// The table of alpha planes (one byte a pixel, content where the byte is not zero).
const PlaneKernelSet* AlphaPlaneKernels();
// Every slot does nothing: no read, no write; FindContent and FindOverlap answer -1.
const PlaneKernelSet* NullPlaneKernels();

}  // namespace kx
