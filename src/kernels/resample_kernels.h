// The resampling filter's line (slot 7 of the plane kernels): 24-bit copies of the pixels take the three-channel
// member, alpha planes the one-channel member. The contribution tables are worked out by the caller.
#pragma once

#include <string.h>

#include "kernels/kernel_set.h"
#include "kernels/plane_kernels.h"

namespace kx {

inline bool IsTransparentSample(const uint8_t* src, ptrdiff_t srcStep, int k, const TransparencyRule& rule)
{
    if (rule.alpha)
        return rule.alpha[k * rule.alphaStep] == 0;
    const uint8_t* p = src + k * srcStep;
    return p[0] == rule.key[0] && p[1] == rule.key[1] && p[2] == rule.key[2];
}

// The window sample whose colour a transparent sample i lends its weight to: the previous one, or the next when
// the previous is transparent too and i is not the last; the first sample takes the next, or the one after it
// when the next is transparent. Where that neighbour is itself transparent, the nearest opaque sample of the
// window stands in, so that the key colour never bleeds into the result.
inline int StandInSample(const uint8_t* src, ptrdiff_t srcStep, int first, int i, int count,
                         const TransparencyRule& rule)
{
    auto transparent = [&](int at) { return IsTransparentSample(src, srcStep, first + at, rule); };
    if (count == 1)
        return i;
    int pick;
    if (i == 0) {
        pick = 1;
        if (transparent(1) && count > 2)
            pick = 2;
    } else {
        pick = i - 1;
        if (transparent(i - 1) && i != count - 1)
            pick = i + 1;
    }
    if (!transparent(pick))
        return pick;
    for (int step = 1; step < count; step++) {
        if (i - step >= 0 && !transparent(i - step))
            return i - step;
        if (i + step < count && !transparent(i + step))
            return i + step;
    }
    return i;
}

template <int Channels>
void ResampleLineKernel(const uint8_t* src, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep,
                        const ContributionTable* table, const TransparencyRule* rule)
{
    KX_KERNEL_EXPECT(src && dst && table);
    // The key is three bytes: a transparency rule only makes sense for 24-bit lines.
    KX_KERNEL_EXPECT(!rule || Channels == 3);
    for (int j = 0; j < table->size; j++, dst += dstStep) {
        int first = table->first[j], count = table->count[j];
        const int32_t* weights = table->weights + (size_t)j * table->capacity;
        // Weights sum to at most 65536, so 0x8000 + the sum of weight x 255 stays below 2^24.
        uint32_t sum[Channels];
        for (int ch = 0; ch < Channels; ch++)
            sum[ch] = 0x8000;
        uint32_t transparentWeight = 0;
        for (int i = 0; i < count; i++) {
            int from = i;
            if (rule && IsTransparentSample(src, srcStep, first + i, *rule)) {
                transparentWeight += (uint32_t)weights[i];
                from = StandInSample(src, srcStep, first, i, count, *rule);
            }
            const uint8_t* p = src + (first + from) * srcStep;
            for (int ch = 0; ch < Channels; ch++)
                sum[ch] += (uint32_t)weights[i] * p[ch];
        }
        if (rule && transparentWeight > TRANSPARENT_WEIGHT_LIMIT) {
            memcpy(dst, rule->key, (size_t)Channels);
            continue;
        }
        for (int ch = 0; ch < Channels; ch++)
            dst[ch] = (uint8_t)((sum[ch] < 0xFF0000 ? sum[ch] : 0xFF0000) >> 16);
    }
}

}  // namespace kx
