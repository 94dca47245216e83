// Smooth resampling: a separable filter whose window widens with the reduction, applied to 24-bit copies of the
// pixels so that one line filter serves every depth; the results are converted back by ordinary blits.
#include "resample.h"

#include "kernels/kernel_set.h"
#include "kernels/pixel_formats.h"
#include "palette/palette.h"

namespace kx {

ContributionList::~ContributionList() { FreeAndNull(&block_); }

// Division rounding towards minus infinity (C++ rounds towards zero); d > 0.
static int64_t FloorDiv(int64_t a, int64_t d)
{
    return a >= 0 ? a / d : -((-a + d - 1) / d);
}

// Every position and weight is a ratio of integers: with q = max(n, m), source sample k lies at distance
// |j*m - k*n| / q from destination sample j (in units of the filter's width), and the window reaches q/n either
// side. Working on those integers keeps the weights the same on every processor and compiler: in floating point
// the x87 unit's wider intermediates moved exact quarter weights (16384) down to 16383.
bool ContributionList::Build(int n, int m)
{
    FreeAndNull(&block_);
    n_ = capacity_ = 0;
    if (n < 1 || m < 1)
        return false;
    const int64_t q = n > m ? n : m;
    long long capacity = 2 * ((q + n - 1) / n) + 1;
    // One index pair and `capacity` weights per destination sample, checked before anything is allocated.
    long long bytes = (long long)n * (2 * (long long)sizeof(int) + capacity * (long long)sizeof(int32_t));
    if (capacity > INT32_MAX / 8 || bytes > INT32_MAX / 2 || !AllocRetry((size_t)bytes, &block_))
        return false;
    n_ = n;
    capacity_ = (int)capacity;
    first_ = static_cast<int*>(block_);
    count_ = first_ + n;
    weights_ = reinterpret_cast<int32_t*>(count_ + n);

    // The filter's shape t + 2t^2 (t = 1 - distance) scaled by q^2 is at most 3q^2 < 2^63; a shift keeps the sum of
    // a window times 65536 inside 64 bits. It is 0 for every size a surface can have in practice, so the weights
    // are then the exact truncated ratios.
    const uint64_t peak = 3 * (uint64_t)q * (uint64_t)q;
    const uint64_t room = ((uint64_t)1 << 46) / (uint64_t)capacity;
    int shift = 0;
    while ((peak >> shift) > room)
        shift++;

    uint64_t* raw = nullptr;
    void* rawBlock = nullptr;
    if (!AllocRetry((size_t)capacity_ * sizeof(uint64_t), &rawBlock)) {
        FreeAndNull(&block_);
        n_ = capacity_ = 0;
        return false;
    }
    raw = static_cast<uint64_t*>(rawBlock);
    for (int j = 0; j < n; j++) {
        const int64_t centre = (int64_t)j * m;    // the centre, times n
        int64_t first = FloorDiv(centre - q, n), last = -FloorDiv(-(centre + q), n);
        if (first < 0)
            first = 0;
        if (last > m - 1)
            last = m - 1;
        if (last - first + 1 > capacity_) {
            if (first < m)
                first++;
            else
                last--;
        }
        // The window can overshoot the capacity by one sample at most; never let rounding write past it.
        if (last - first + 1 > capacity_)
            last = first + capacity_ - 1;
        int count = 0;
        uint64_t sum = 0;
        for (int64_t k = first; k <= last; k++) {
            int64_t distance = centre - k * n;
            if (distance < 0)
                distance = -distance;
            uint64_t weight = 0;
            if (distance < q) {
                uint64_t t = (uint64_t)(q - distance);
                weight = (t * (uint64_t)q + 2 * t * t) >> shift;
            }
            // Zero weights at either end are no part of the window.
            if (weight == 0 && (count == 0 || k == last)) {
                if (count == 0)
                    first = k + 1;
                continue;
            }
            raw[count++] = weight;
            sum += weight;
        }
        int32_t* out = weights_ + (size_t)j * capacity_;
        for (int i = 0; i < count; i++)
            out[i] = sum > 0 ? (int32_t)((raw[i] << 16) / sum) : 0;
        first_[j] = (int)first;
        count_[j] = count;
    }
    FreeAndNull(&rawBlock);
    return true;
}

namespace {

// The 24-bit colour that a pixel of the surface's transparent value turns into when its row is converted: what
// the converted rows are compared with (a 15- or 16-bit key keeps only the bits its format stores).
uint32_t TransparentRgb(const SurfaceDesc& d)
{
    uint32_t native = (uint32_t)d.transparentNative;
    switch (d.depth) {
    case 8: return d.palette ? PaletteEntryColour(d.palette, (int)(native & 0xFF)) & 0xFFFFFF : 0;
    case 15: return Format15::ToRgb(native & 0x7FFF);
    case 16: return Format16::ToRgb(native & 0xFFFF);
    default: return Format24::ToRgb(native & 0xFFFFFF);
    }
}

// A new 24-bit memory surface.
cSurfaceBackend* Make24(int width, int height)
{
    cCanvas* proto = Prototypes().memory[FORMAT_24];
    return proto ? proto->backend->MakeInstance(width, height) : nullptr;
}

// One pass along rows (across) or columns: (sx, sy, sw, sh) of src onto the whole of dst, which has src's size
// along the other axis. Both sides go through 24-bit copies made and written back by blits, so any depth works.
bool Pass(cSurfaceBackend* src, int sx, int sy, int sw, int sh, cSurfaceBackend* dst, bool across, bool keep)
{
    int dw = dst->d.width, dh = dst->d.height;
    ContributionList list;
    if (!list.Build(across ? dw : dh, across ? sw : sh))
        return false;
    cSurfaceBackend* in = Make24(sw, sh);
    cSurfaceBackend* out = Make24(dw, dh);
    bool done = false;
    if (in && out && src->Blit(in, 0, 0, sx, sy, sw, sh, 0, 0, 0, 0)) {
        TransparencyRule rule = {};
        uint32_t key = TransparentRgb(src->d);
        rule.key[0] = (uint8_t)(key >> 16);
        rule.key[1] = (uint8_t)(key >> 8);
        rule.key[2] = (uint8_t)key;
        const SurfaceDesc& a = src->d;
        const uint8_t* alpha = a.alphaRowZero ? a.alphaRowZero + (ptrdiff_t)sy * a.alphaRowStep + sx : nullptr;
        const SurfaceDesc& i = in->d;
        const SurfaceDesc& o = out->d;
        const ContributionTable table = list.Table();
        const ResampleLineKernelFn line = PlaneKernels(FORMAT_24)->resampleLine;
        if (across) {
            rule.alphaStep = 1;
            for (int y = 0; y < sh; y++) {
                rule.alpha = alpha ? alpha + (ptrdiff_t)y * a.alphaRowStep : nullptr;
                line(i.rowZero + (ptrdiff_t)y * i.rowStep, 3, o.rowZero + (ptrdiff_t)y * o.rowStep, 3, &table,
                     keep ? &rule : nullptr);
            }
        } else {
            rule.alphaStep = a.alphaRowStep;
            for (int x = 0; x < sw; x++) {
                rule.alpha = alpha ? alpha + x : nullptr;
                line(i.rowZero + 3 * x, i.rowStep, o.rowZero + 3 * x, o.rowStep, &table, keep ? &rule : nullptr);
            }
        }
        done = out->Blit(dst, 0, 0, 0, 0, dw, dh, 0, 0, 0, 0) != 0;
    }
    if (in)
        in->Destroy(1);
    if (out)
        out->Destroy(1);
    return done;
}

}  // namespace

bool ResampleRect(cSurfaceBackend* src, int sx, int sy, int sw, int sh, cSurfaceBackend* target,
                  bool keepTransparency)
{
    int dw = target->d.width, dh = target->d.height;
    if (dw == sw && dh == sh)
        return src->Blit(target, 0, 0, sx, sy, sw, sh, 0, 0, 0, 0) != 0;
    if (dh == sh)
        return Pass(src, sx, sy, sw, sh, target, true, keepTransparency);
    if (dw == sw)
        return Pass(src, sx, sy, sw, sh, target, false, keepTransparency);
    // Rows first into a surface of the source's format, then its columns.
    cSurfaceBackend* across = src->MakeInstance(dw, sh);
    if (!across)
        return false;
    bool done = Pass(src, sx, sy, sw, sh, across, true, keepTransparency) &&
                Pass(across, 0, 0, dw, sh, target, false, keepTransparency);
    across->Destroy(1);
    return done;
}

bool ResampleAlpha(const SurfaceDesc& src, int sx, int sy, int sw, int sh, SurfaceDesc& target)
{
    int dw = target.width, dh = target.height;
    if (!src.alphaRowZero || !target.alphaRowZero)
        return false;
    const PlaneKernelSet* alpha = AlphaPlaneKernels();
    if (dw == sw && dh == sh) {
        alpha->copyRows(target.alphaRowZero, target.alphaRowStep, 0, 0, src.alphaRowZero, src.alphaRowStep, sx, sy,
                        dw, dh);
        return true;
    }
    const uint8_t* from = src.alphaRowZero + (ptrdiff_t)sy * src.alphaRowStep + sx;
    // Rows first (into a plain block when the columns still have to be done), then columns.
    const uint8_t* rows = from;
    ptrdiff_t rowsStep = src.alphaRowStep;
    void* block = nullptr;
    if (dw != sw) {
        ContributionList list;
        if (!list.Build(dw, sw))
            return false;
        uint8_t* into = target.alphaRowZero;
        ptrdiff_t intoStep = target.alphaRowStep;
        if (dh != sh) {
            if (!AllocRetry((size_t)dw * sh, &block))
                return false;
            into = static_cast<uint8_t*>(block);
            intoStep = dw;
        }
        const ContributionTable table = list.Table();
        for (int y = 0; y < sh; y++)
            alpha->resampleLine(from + (ptrdiff_t)y * src.alphaRowStep, 1, into + (ptrdiff_t)y * intoStep, 1, &table,
                                nullptr);
        rows = into;
        rowsStep = intoStep;
    }
    bool done = true;
    if (dh != sh) {
        ContributionList list;
        done = list.Build(dh, sh);
        const ContributionTable table = list.Table();
        for (int x = 0; done && x < dw; x++)
            alpha->resampleLine(rows + x, rowsStep, target.alphaRowZero + x, target.alphaRowStep, &table, nullptr);
    }
    FreeAndNull(&block);
    return done;
}

}  // namespace kx
