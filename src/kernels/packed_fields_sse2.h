// The colour fields of eight 15- or 16-bit pixels in the 16-bit lanes of an SSE2 register, taken from the format
// traits: the SIMD bodies of the packed formats (conversion, ink, alpha copy) read and move fields only through
// these, so a layout lives in pixel_formats.h alone.
#pragma once

#include <emmintrin.h>

#include "kernels/pixel_formats.h"
#include "kernels/simd_kernels.h"

namespace kx {

// The field's value in every lane, shifted down to bit 0 (no mask is needed when the field ends at bit 15).
template <Field C>
KX_TARGET_SSE2 inline __m128i FieldLanes(__m128i x)
{
    __m128i v = x;
    if constexpr (C.shift != 0)
        v = _mm_srli_epi16(v, C.shift);
    if constexpr (C.Top() != 16)
        v = _mm_and_si128(v, _mm_set1_epi16((short)C.Max()));
    return v;
}

// The lanes' channel moved from field From to field To, as MoveField does for one value.
template <Field From, Field To>
KX_TARGET_SSE2 inline __m128i MoveFieldLanes(__m128i x)
{
    static_assert(From.Top() <= 16 && To.Top() <= 16);
    constexpr int kBits = From.bits < To.bits ? From.bits : To.bits;
    const __m128i mask = _mm_set1_epi16((short)(((1u << kBits) - 1) << (To.Top() - kBits)));
    if constexpr (To.Top() > From.Top())
        return _mm_and_si128(_mm_slli_epi16(x, To.Top() - From.Top()), mask);
    else if constexpr (To.Top() < From.Top())
        return _mm_and_si128(_mm_srli_epi16(x, From.Top() - To.Top()), mask);
    else
        return _mm_and_si128(x, mask);
}

}  // namespace kx
