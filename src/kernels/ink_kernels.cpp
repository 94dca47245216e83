// The ink routine tables (plain, MMX and SSE2, one row per effect code, per format) and the two ink copies that
// walk a rectangle with them (slots 4 and 6).
#include "kernels/ink_kernels.h"

#include "kernels/ink_effects.h"
#include "kernels/ink_simd.h"

namespace kx {

namespace {

// One routine set per effect code, indexed by the code itself.
struct InkTable {
    InkRoutines code[INK_CODE_LIMIT];
};

template <class F>
constexpr InkTable PlainInkTable()
{
    // Value-initialised, so codes 0 and 7 keep null routines; RoutinesOf never hands them out
    // because IsInkEffect refuses both.
    InkTable t{};
    t.code[INK_BLEND] = PlainInkRoutines<F, InkBlend>();
    t.code[INK_INVERT] = PlainInkRoutines<F, InkInvert>();
    t.code[INK_XOR] = PlainInkRoutines<F, InkXor>();
    t.code[INK_AND] = PlainInkRoutines<F, InkAnd>();
    t.code[INK_OR] = PlainInkRoutines<F, InkOr>();
    t.code[INK_BLEND_BACKDROP] = PlainInkRoutines<F, InkBlendBackdrop>();
    t.code[INK_AND_NOT] = PlainInkRoutines<F, InkAndNot>();
    t.code[INK_ADD] = PlainInkRoutines<F, InkAddEffect>();
    t.code[INK_GREY] = PlainInkRoutines<F, InkGrey>();
    t.code[INK_SUBTRACT] = PlainInkRoutines<F, InkSubtractEffect>();
    t.code[INK_BLEND_EXCEPT_KEY] = PlainInkRoutines<F, InkBlendExceptKey>();
    return t;
}

// Code 1 differs: 24/32-bit rows and the 32-bit keyed loop run with MMX.
template <class F>
constexpr InkTable MmxInkTable()
{
    // Starts from the plain table and replaces only the blend rows, so every other routine is the
    // plain one.
    InkTable t = PlainInkTable<F>();
    if constexpr (F::kBytes == 3) {
        t.code[INK_BLEND].row = InkBlendRow24Mmx;
    } else if constexpr (F::kBytes == 4) {
        t.code[INK_BLEND].row = InkBlendRow32Mmx;
        t.code[INK_BLEND].keyedRow = InkBlendKeyedRow32Mmx;
    }
    return t;
}

// Effects whose arithmetic vectorises run their rows with SSE2, and their transparent rows too where a pixel fits
// a compare lane.
template <class F, template <class> class E>
constexpr void UseBytesSse2(InkTable& t)
{
    // A 3-byte pixel does not fit a compare lane, so 24-bit keeps the plain keyed row.
    t.code[E<F>::kCode].row = InkBytesRowSse2<F, E>;
    if constexpr (F::kBytes != 3)
        t.code[E<F>::kCode].keyedRow = InkBytesKeyedRowSse2<F, E>;
}

template <class F, template <class> class E>
constexpr void UsePackedSse2(InkTable& t)
{
    t.code[E<F>::kCode].row = InkPackedRowSse2<F, E>;
    t.code[E<F>::kCode].keyedRow = InkPackedKeyedRowSse2<F, E>;
}

template <class F>
constexpr InkTable Sse2InkTable()
{
    // Logical effects use SSE2 on every format, 8-bit included. Blend, add and subtract use byte
    // rows on 24/32 bits and packed rows on 15/16. Grey, code 6 and code 12 stay plain, as do
    // every run and alpha row.
    InkTable t = PlainInkTable<F>();
    UseBytesSse2<F, InkInvert>(t);
    UseBytesSse2<F, InkXor>(t);
    UseBytesSse2<F, InkAnd>(t);
    UseBytesSse2<F, InkOr>(t);
    UseBytesSse2<F, InkAndNot>(t);
    if constexpr (F::kBytes >= 3) {
        UseBytesSse2<F, InkBlend>(t);
        UseBytesSse2<F, InkAddEffect>(t);
        UseBytesSse2<F, InkSubtractEffect>(t);
    } else if constexpr (F::kBytes == 2) {
        UsePackedSse2<F, InkBlend>(t);
        UsePackedSse2<F, InkAddEffect>(t);
        UsePackedSse2<F, InkSubtractEffect>(t);
    }
    return t;
}

struct InkTableSet {
    InkTable plain, mmx, sse2;
};

template <class F>
constexpr InkTableSet InkTablesOf()
{
    return InkTableSet{PlainInkTable<F>(), MmxInkTable<F>(), Sse2InkTable<F>()};
}

// Built at compile time and indexed by the format index RoutinesOf receives, in the order 8, 15,
// 16, 24 and 32 bits.
constexpr InkTableSet kInkTables[FORMAT_COUNT] = {InkTablesOf<Format8>(), InkTablesOf<Format15>(),
                                              InkTablesOf<Format16>(), InkTablesOf<Format24>(),
                                              InkTablesOf<Format32>()};

// Null for a code IsInkEffect refuses or for an index outside the table. SSE2 wins over MMX, so
// flags with both bits pick the SSE2 table.
const InkRoutines* RoutinesOf(int formatIndex, int effect, unsigned long flags)
{
    if (!IsInkEffect(effect) || formatIndex < 0 || formatIndex >= FORMAT_COUNT)
        return nullptr;
    const InkTableSet& set = kInkTables[formatIndex];
    const InkTable& table = (flags & KERNEL_CPU_SSE2) ? set.sse2 : (flags & KERNEL_CPU_MMX) ? set.mmx : set.plain;
    return &table.code[effect];
}

}  // namespace

const InkRoutines* StartInk(InkContext* c, const SurfaceDesc* dst, const SurfaceDesc* src, int formatIndex,
                            int effect, uint32_t parameter)
{
    // The destination's feature bits choose the table, not the source's.
    const InkRoutines* r = RoutinesOf(formatIndex, effect, dst->flags);
    if (!r)
        return nullptr;
    *c = InkContext{};
    c->palette = dst->palette;
    c->parameter = parameter;
    c->transparentColour = (uint32_t)src->transparentColour;
    c->transparentNative = (uint32_t)src->transparentNative;
    // Init comes after the four fields because the effects' inits read parameter.
    r->init(c);
    return r;
}


const InkRoutines* InkRoutinesFor(int depth, int effect, unsigned long flags)
{
    // A depth whose format index falls outside the table gives null, as an unknown effect does.
    return RoutinesOf(FormatIndexOfDepth(depth), effect, flags);
}

template <class F>
void CopyOpaqueInkKernel(SurfaceDesc* dst, int dx, int dy, const SurfaceDesc* src, int sx, int sy, int w, int h,
                         int effect, uint32_t parameter)
{
    ExpectCopy<F>(dst, dx, dy, src, sx, sy, w, h);
    InkContext c;
    const InkRoutines* r = StartInk(&c, dst, src, F::kIndex, effect, parameter);
    // An effect without routines returns before any pixel is touched.
    if (!r)
        return;
    uint8_t* drow = PixelAt(dst, dx, dy, F::kBytes);
    const uint8_t* srow = PixelAt(src, sx, sy, F::kBytes);
    // Each row goes to the row routine whole, and the two surfaces advance by their own rowStep.
    for (int j = 0; j < h; j++, drow += dst->rowStep, srow += src->rowStep)
        r->row(&c, srow, drow, w);
}

// Without an alpha plane, source pixels equal to the source's transparent value (over the whole pixel) leave the
// destination; with one, the alpha bytes decide and the transparent value is not looked at.
template <class F>
void CopyTransparentInkKernel(SurfaceDesc* dst, int dx, int dy, const SurfaceDesc* src, int sx, int sy, int w,
                              int h, int effect, uint32_t parameter)
{
    ExpectCopy<F>(dst, dx, dy, src, sx, sy, w, h);
    InkContext c;
    const InkRoutines* r = StartInk(&c, dst, src, F::kIndex, effect, parameter);
    if (!r)
        return;
    uint8_t* drow = PixelAt(dst, dx, dy, F::kBytes);
    const uint8_t* srow = PixelAt(src, sx, sy, F::kBytes);
    // A non-null alpha plane selects the alpha rows, which step by the source's alphaRowStep.
    if (src->alphaRowZero) {
        const uint8_t* arow = AlphaAt(src, sx, sy);
        for (int j = 0; j < h; j++, drow += dst->rowStep, srow += src->rowStep, arow += src->alphaRowStep)
            r->alphaRow(&c, srow, drow, arow, w);
        return;
    }
    // The key is compared with whole loaded pixels, so transparentNative is cut to the pixel's
    // bits, as InkRun does with its constant source.
    uint32_t key = (uint32_t)src->transparentNative & F::kPixelMask;
    for (int j = 0; j < h; j++, drow += dst->rowStep, srow += src->rowStep)
        r->keyedRow(&c, srow, drow, w, key);
}

// Explicit instantiations for the five formats: the header only declares the two copies, so other
// files link to these.
#define KX_INK_KERNELS(F)                                                                                          \
    template void CopyOpaqueInkKernel<F>(SurfaceDesc*, int, int, const SurfaceDesc*, int, int, int, int, int,      \
                                         uint32_t);                                                                \
    template void CopyTransparentInkKernel<F>(SurfaceDesc*, int, int, const SurfaceDesc*, int, int, int, int, int, \
                                              uint32_t);
KX_INK_KERNELS(Format8)
KX_INK_KERNELS(Format15)
KX_INK_KERNELS(Format16)
KX_INK_KERNELS(Format24)
KX_INK_KERNELS(Format32)
#undef KX_INK_KERNELS

}  // namespace kx
