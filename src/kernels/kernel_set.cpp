// The format tables and the kernel tables: five standard sets and five compressed-source sets, one per format
// index, the null set of surfaces without pixels, and the plane tables (five formats, alpha planes, null).
#include "kernels/kernel_set.h"

#include <stdio.h>
#include <stdlib.h>

#include "kernels/compressed_kernels.h"
#include "kernels/convert_kernels.h"
#include "kernels/copy_kernels.h"
#include "kernels/filter_kernels.h"
#include "kernels/ink_kernels.h"
#include "kernels/null_kernels.h"
#include "kernels/pixel_kernels.h"
#include "kernels/plane_loops.h"
#include "kernels/resample_kernels.h"
#include "kernels/row_helpers.h"
#include "kernels/rotate_kernels.h"

namespace kx {

#ifdef KX_CHECK_KERNEL_CONTRACTS
void KernelContractBroken(const char* condition, const char* file, int line)
{
    fprintf(stderr, "%s:%d: kernel contract broken: %s\n", file, line, condition);
    fflush(stderr);
    abort();
}
#endif

const unsigned char kFormatOfDepth[33] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,                      // 0-8
    1, 1, 1, 1, 1, 1, 1,                            // 9-15
    2,                                              // 16
    3, 3, 3, 3, 3, 3, 3, 3,                         // 17-24
    4, 4, 4, 4, 4, 4, 4, 4,                         // 25-32
};

const int kDepthOfFormat[FORMAT_COUNT] = {8, 15, 16, 24, 32};

int FormatIndexOfDepth(int depth)
{
    // Depths beyond the table only come from odd display prototypes; they take the deepest format.
    if (depth < 0)
        return 0;
    return depth > 32 ? 4 : kFormatOfDepth[depth];
}

namespace {

template <class F>
constexpr BlitKernelSet StandardSet()
{
    return BlitKernelSet{
        SetPixelKernel<F>,              // 0  SetPixel
        GetPixelKernel<F>,              // 1  GetPixel
        FillKernel<F>,                  // 2  Fill
        CopyTransparentKernel<F>,       // 3  CopyTransparent
        CopyTransparentInkKernel<F>,    // 4  CopyTransparentInk
        CopyOpaqueKernel,               // 5  CopyOpaque, one routine for every format
        CopyOpaqueInkKernel<F>,         // 6  CopyOpaqueInk
        CallbackKernel<F, true>,        // 7  CallbackTransparent
        CallbackKernel<F, false>,       // 8  CallbackOpaque
        MirrorRowsKernel<F>,            // 9  MirrorRows
        ReplaceColourKernel<F>,         // 10 ReplaceColour
        ConvertKernel<F>,               // 11 Convert
        CompressedSizeKernel<F>,        // 12 CompressedSize
        CompressKernel<F>,              // 13 Compress
    };
}

// A surface over a compressed image is a blit source and nothing else: slots 3 to 6 read the block, every other
// slot is the null kernel, so that a caller that forgets to ask IsCompressed does nothing instead of jumping to 0.
template <class F>
constexpr BlitKernelSet CompressedSourceSet()
{
    return BlitKernelSet{
        NullSetPixel,                            // 0  SetPixel
        NullGetPixel,                            // 1  GetPixel
        NullFill,                                // 2  Fill
        CompressedCopyTransparentKernel<F>,      // 3  CopyTransparent
        CompressedCopyTransparentInkKernel<F>,   // 4  CopyTransparentInk
        CompressedCopyOpaqueKernel<F>,           // 5  CopyOpaque
        CompressedCopyOpaqueInkKernel<F>,        // 6  CopyOpaqueInk
        NullCallback,                            // 7  CallbackTransparent
        NullCallback,                            // 8  CallbackOpaque
        NullMirrorRows,                          // 9  MirrorRows
        NullReplaceColour,                       // 10 ReplaceColour
        NullConvert,                             // 11 Convert
        NullCompress,                            // 12 CompressedSize
        NullCompress,                            // 13 Compress
    };
}

const BlitKernelSet kStandard8 = StandardSet<Format8>();
const BlitKernelSet kStandard15 = StandardSet<Format15>();
const BlitKernelSet kStandard16 = StandardSet<Format16>();
const BlitKernelSet kStandard24 = StandardSet<Format24>();
const BlitKernelSet kStandard32 = StandardSet<Format32>();

const BlitKernelSet kCompressedSource8 = CompressedSourceSet<Format8>();
const BlitKernelSet kCompressedSource15 = CompressedSourceSet<Format15>();
const BlitKernelSet kCompressedSource16 = CompressedSourceSet<Format16>();
const BlitKernelSet kCompressedSource24 = CompressedSourceSet<Format24>();
const BlitKernelSet kCompressedSource32 = CompressedSourceSet<Format32>();

// Every slot filled, 12 and 13 included: a surface without pixels has nothing to compress either.
constexpr BlitKernelSet kNullSet{
    NullSetPixel,       // 0  SetPixel
    NullGetPixel,       // 1  GetPixel
    NullFill,           // 2  Fill
    NullCopy,           // 3  CopyTransparent
    NullCopyInk,        // 4  CopyTransparentInk
    NullCopy,           // 5  CopyOpaque
    NullCopyInk,        // 6  CopyOpaqueInk
    NullCallback,       // 7  CallbackTransparent
    NullCallback,       // 8  CallbackOpaque
    NullMirrorRows,     // 9  MirrorRows
    NullReplaceColour,  // 10 ReplaceColour
    NullConvert,        // 11 Convert
    NullCompress,       // 12 CompressedSize
    NullCompress,       // 13 Compress
};

// --- plane kernels (plane_kernels.h) ---

// Resampling runs on 24-bit copies of the pixels and index maps on 8-bit pixels; the other formats never get there.
template <class F>
constexpr PlaneKernelSet PixelPlaneSet()
{
    return PlaneKernelSet{
        QuarterTurnKernel<F::kBytes>,                                // 0  QuarterTurn
        RotateKernel<F>,                                             // 1  Rotate
        MoveKernel<F::kBytes>,                                       // 2  Move
        FlipRowsKernel<F::kBytes>,                                   // 3  FlipRows
        MirrorRowsPlaneKernel<F::kBytes>,                            // 4  MirrorRows
        CopyRowsKernel<F::kBytes>,                                   // 5  CopyRows
        FindContentKernel<F>,                                        // 6  FindContent
        F::kBytes == 3 ? ResampleLineKernel<3> : NullResampleLine,  // 7  ResampleLine
        FindOverlapKernel<F>,                                        // 8  FindOverlap
        F::kIndexed ? RemapKernel : NullRemap,                       // 9  Remap
        FilterKernel<F>,                                             // 10 Filter
        StretchRowKernel<F::kBytes>,                                 // 11 StretchRow
        StretchRowClippedKernel<F::kBytes>,                          // 12 StretchRowClipped
    };
}

const PlaneKernelSet kPlane8 = PixelPlaneSet<Format8>();
const PlaneKernelSet kPlane15 = PixelPlaneSet<Format15>();
const PlaneKernelSet kPlane16 = PixelPlaneSet<Format16>();
const PlaneKernelSet kPlane24 = PixelPlaneSet<Format24>();
const PlaneKernelSet kPlane32 = PixelPlaneSet<Format32>();

const PlaneKernelSet kAlphaPlane{
    QuarterTurnKernel<1>,        // 0  QuarterTurn
    RotateAlphaKernel,           // 1  Rotate
    MoveKernel<1>,               // 2  Move
    FlipRowsKernel<1>,           // 3  FlipRows
    MirrorRowsPlaneKernel<1>,    // 4  MirrorRows
    CopyRowsKernel<1>,           // 5  CopyRows
    FindAlphaContentKernel,      // 6  FindContent
    ResampleLineKernel<1>,       // 7  ResampleLine
    NullFindOverlap,             // 8  FindOverlap (collisions compare pixels, never alpha)
    NullRemap,                   // 9  Remap
    NullFilter,                  // 10 Filter
    StretchRowKernel<1>,         // 11 StretchRow
    StretchRowClippedKernel<1>,  // 12 StretchRowClipped
};

const PlaneKernelSet kNullPlane{
    NullQuarterTurn,        // 0  QuarterTurn
    NullRotate,             // 1  Rotate
    NullMove,               // 2  Move
    NullRect,               // 3  FlipRows
    NullRect,               // 4  MirrorRows
    NullCopyRows,           // 5  CopyRows
    NullFindContent,        // 6  FindContent
    NullResampleLine,       // 7  ResampleLine
    NullFindOverlap,        // 8  FindOverlap
    NullRemap,              // 9  Remap
    NullFilter,             // 10 Filter
    NullStretchRow,         // 11 StretchRow
    NullStretchRowClipped,  // 12 StretchRowClipped
};

const PlaneKernelSet* const kPlaneKernelSets[] = {&kPlane8, &kPlane15, &kPlane16, &kPlane24, &kPlane32};
static_assert(sizeof(kPlaneKernelSets) / sizeof(kPlaneKernelSets[0]) == FORMAT_COUNT);

}  // namespace

const BlitKernelSet* const kStandardKernelSets[FORMAT_COUNT] = {&kStandard8, &kStandard15, &kStandard16,
                                                                &kStandard24, &kStandard32};
const BlitKernelSet* const kCompressedSourceKernelSets[FORMAT_COUNT] = {
    &kCompressedSource8, &kCompressedSource15, &kCompressedSource16, &kCompressedSource24, &kCompressedSource32};

const BlitKernelSet* StandardKernels(int formatIndex)
{
    return formatIndex >= 0 && formatIndex < FORMAT_COUNT ? kStandardKernelSets[formatIndex] : nullptr;
}

const BlitKernelSet* CompressedSourceKernels(int formatIndex)
{
    return formatIndex >= 0 && formatIndex < FORMAT_COUNT ? kCompressedSourceKernelSets[formatIndex] : nullptr;
}

const BlitKernelSet* NullKernels() { return &kNullSet; }

const PlaneKernelSet* PlaneKernels(int formatIndex)
{
    return formatIndex >= 0 && formatIndex < FORMAT_COUNT ? kPlaneKernelSets[formatIndex] : &kNullPlane;
}

const PlaneKernelSet* PixelPlaneKernels(const SurfaceDesc* d)
{
    // A compressed block is no plane of pixels: whatever would walk it as one does nothing.
    if (d->depth <= 0 || (d->kernels && d->kernels == CompressedSourceKernels(d->formatIndex)))
        return &kNullPlane;
    return PlaneKernels(d->formatIndex);
}

const PlaneKernelSet* AlphaPlaneKernels() { return &kAlphaPlane; }
const PlaneKernelSet* NullPlaneKernels() { return &kNullPlane; }

}  // namespace kx
