// Turns by any angle (slot 1 of the plane kernels), nearest or bilinear, written once over the pixel-format traits
// with a second plane type for alpha bytes. The angle arithmetic and the choice of fill are the caller's.
#pragma once

#include <math.h>

#include "kernels/kernel_access.h"
#include "kernels/palette_index.h"
#include "kernels/pixel_formats.h"
#include "kernels/plane_kernels.h"

namespace kx {

// Nearest integer, halves to the even neighbour; independent of the processor's rounding mode.
inline double RoundHalfEven(double value)
{
    double whole = floor(value), rest = value - whole;
    if (rest > 0.5 || (rest == 0.5 && fmod(whole, 2.0) != 0))
        whole += 1;
    return whole;
}

// A surface's pixels as the sampler sees them: native values read from the source and written to the destination,
// colours per channel for blending, and the test against the fill colour.
template <class F>
struct RotatePixelPlane {
    const SurfaceDesc* src;
    SurfaceDesc* dst;
    uint32_t fill;

    uint32_t Read(int x, int y) const { return F::Load(PixelAt(src, x, y, F::kBytes)); }
    void Write(int x, int y, uint32_t native) const { F::Store(PixelAt(dst, x, y, F::kBytes), native); }
    uint32_t Colour(uint32_t native) const
    {
        if constexpr (F::kIndexed)
            return KernelEntryColour(src->palette, native);
        else
            return F::ToRgb(native);
    }
    bool IsFill(uint32_t native) const
    {
        if constexpr (F::kIndexed)
            return native == fill;
        else
            return F::ToRgb(native) == F::ToRgb(fill);
    }
    uint32_t Blend(const uint32_t n[4], const double weight[4]) const
    {
        uint32_t rgb = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            double sum = ((Colour(n[0]) >> shift) & 0xFF) * weight[0] + 0.5;
            for (int i = 1; i < 4; i++)
                sum += ((Colour(n[i]) >> shift) & 0xFF) * weight[i];
            rgb |= (uint32_t)sum << shift;
        }
        if constexpr (F::kIndexed)
            return (uint32_t)KernelColourToIndex(dst->palette, rgb);
        else
            return F::ToNative(rgb);
    }
};

// The alpha planes of the two surfaces: one channel, no fill colour to keep.
struct RotateAlphaPlane {
    const SurfaceDesc* src;
    SurfaceDesc* dst;
    uint32_t fill;

    uint32_t Read(int x, int y) const { return *AlphaAt(src, x, y); }
    void Write(int x, int y, uint32_t value) const
    {
        dst->alphaRowZero[(ptrdiff_t)y * dst->alphaRowStep + x] = (uint8_t)value;
    }
    bool IsFill(uint32_t value) const { return value == fill; }
    uint32_t Blend(const uint32_t n[4], const double weight[4]) const
    {
        double sum = n[0] * weight[0] + 0.5;
        for (int i = 1; i < 4; i++)
            sum += n[i] * weight[i];
        return (uint32_t)sum;
    }
};

template <class Plane>
uint32_t SampleNearest(const Plane& p, const RotateSampling& s, double u, double v)
{
    double x = RoundHalfEven(u), y = RoundHalfEven(v);
    if (x < 0 || y < 0 || x >= s.srcW || y >= s.srcH)
        return s.fill;
    return p.Read((int)x, (int)y);
}

// Neighbours below and to the right that lie outside the source, or (with keepFill) have the fill colour, lend
// the pixel's own value instead.
template <class Plane>
uint32_t SampleBilinear(const Plane& p, const RotateSampling& s, double u, double v)
{
    if (u < 0 || v < 0 || u >= s.srcW || v >= s.srcH)
        return s.fill;
    int iu = (int)u, iv = (int)v;
    uint32_t c00 = p.Read(iu, iv);
    if (s.keepFill && p.IsFill(c00))
        return c00;
    double fu = u - iu, fv = v - iv;
    double w11 = fu * fv, w01 = fv - w11, w10 = fu - w11, w00 = 1 - fv - w10;
    bool right = iu + 1 < s.srcW, below = iv + 1 < s.srcH;
    auto neighbour = [&](bool inside, int x, int y) {
        if (!inside)
            return c00;
        uint32_t c = p.Read(x, y);
        return s.keepFill && p.IsFill(c) ? c00 : c;
    };
    const uint32_t n[4] = {c00, neighbour(right && below, iu + 1, iv + 1), neighbour(below, iu, iv + 1),
                           neighbour(right, iu + 1, iv)};
    const double weight[4] = {w00, w11, w01, w10};
    return p.Blend(n, weight);
}

// Cosine and sine have single precision, so for whole degrees and sides below 2^20 every term and sum is exact in
// double precision: walking a row by adding them gives the same values as working each pixel out afresh.
template <class Plane>
void RotateWalk(const Plane& p, const RotateSampling& s)
{
    const double c = s.cosA, sn = s.sinA;
    const double left = -s.dstW / 2.0;
    for (int y = 0; y < s.dstH; y++) {
        double dy = y - s.dstH / 2.0;
        double u = s.srcW / 2.0 + left * c - dy * sn;
        double v = s.srcH / 2.0 + left * sn + dy * c;
        for (int x = 0; x < s.dstW; x++, u += c, v += sn)
            p.Write(x, y, s.quality ? SampleBilinear(p, s, u, v) : SampleNearest(p, s, u, v));
    }
}

template <class F>
void RotateKernel(SurfaceDesc* dst, const SurfaceDesc* src, const RotateSampling* s)
{
    ExpectRect<F>(dst, 0, 0, s->dstW, s->dstH);
    ExpectRect<F>(src, 0, 0, s->srcW, s->srcH);
    RotateWalk(RotatePixelPlane<F>{src, dst, s->fill}, *s);
}

inline void RotateAlphaKernel(SurfaceDesc* dst, const SurfaceDesc* src, const RotateSampling* s)
{
    KX_KERNEL_EXPECT(dst && dst->alphaRowZero && src && src->alphaRowZero);
    RotateWalk(RotateAlphaPlane{src, dst, s->fill}, *s);
}

}  // namespace kx
