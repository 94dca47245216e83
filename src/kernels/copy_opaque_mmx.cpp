// Opaque copy (slot 5, every format) with MMX moves: 32 bytes per step, then 8, then the row's last 1 to 7 bytes.
#include <mmintrin.h>
#include <string.h>

#include "kernels/simd_kernels.h"

namespace kx {

KX_TARGET_MMX void CopyOpaqueMmx(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int bytes,
                                 int h)
{
    for (int j = 0; j < h; j++, dst += dstStep, src += srcStep) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        int n = bytes;
        for (; n >= 32; n -= 32, d += 32, s += 32) {
            __m64 a = ((const kx_m64_unaligned*)s)[0], b = ((const kx_m64_unaligned*)s)[1];
            __m64 c = ((const kx_m64_unaligned*)s)[2], e = ((const kx_m64_unaligned*)s)[3];
            ((kx_m64_unaligned*)d)[0] = a;
            ((kx_m64_unaligned*)d)[1] = b;
            ((kx_m64_unaligned*)d)[2] = c;
            ((kx_m64_unaligned*)d)[3] = e;
        }
        for (; n >= 8; n -= 8, d += 8, s += 8)
            *(kx_m64_unaligned*)d = *(const kx_m64_unaligned*)s;
        memcpy(d, s, (size_t)n);
    }
    _mm_empty();
}

}  // namespace kx
