// The compressed image kernels on their own, natively under the sanitizers as well as under Wine: every depth,
// random pictures in either row order, encoded by slots 12 and 13 of the standard set into a block of exactly
// the size slot 12 asked for, then drawn by the compressed-source set through random column and row windows (slots
// 3 and 5) and compared byte for byte with the standard set's copies of the plain picture.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "kernels/kernel_set.h"
#include "random_cases.h"

namespace {

TEST(CompressedKernels, DrawLikeThePlainPictureThroughAnyWindow)
{
    for (unsigned seed = 0; seed < 600; seed++) {
        std::mt19937 rng(seed);
        int depth = ref::kDepths[rng() % 5];
        int w = 1 + (int)(rng() % (rng() % 6 == 0 ? 700 : 40)), h = 1 + (int)(rng() % 6);
        static uint64_t paletteStandIn[8];
        SharedPalette* palette = reinterpret_cast<SharedPalette*>(paletteStandIn);
        SurfaceDesc plain{}, packed{}, one{}, two{};
        std::vector<uint8_t> pixels((size_t)(w * 4 + 3) * h);
        ref::DescribeSurface(plain, depth, w, h, rng() % 2, (int)(rng() % 4), palette);
        int bpp = plain.bytesPerPixel;
        uint8_t* base = pixels.data() + (plain.bottomUp ? (size_t)plain.pitch * (h - 1) : 0);
        plain.rowZero = base;
        uint32_t key = (uint32_t)rng() & (bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1);
        plain.transparentNative = key;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w;) {
                int run = 1 + (int)(rng() % (rng() % 5 == 0 ? 300 : 5));
                bool clear = rng() % 2;
                for (; run > 0 && x < w; run--, x++) {
                    uint32_t v = clear ? key : (uint32_t)rng();
                    memcpy(base + (ptrdiff_t)y * plain.rowStep + (ptrdiff_t)x * bpp, &v, bpp);
                }
            }
        const BlitKernelSet* standard = kx::StandardKernels(plain.formatIndex);
        uint32_t sizes[3];
        standard->compressedSize(sizes, plain.rowZero, w, h, plain.rowStep, key);
        std::vector<uint8_t> block(sizes[0]);  // exactly sized: the sanitizers see any overrun
        memcpy(block.data(), sizes, 12);
        standard->compress(block.data(), plain.rowZero, w, h, plain.rowStep, key);
        packed = plain;
        packed.rowZero = block.data();
        packed.kernels = kx::CompressedSourceKernels(plain.formatIndex);

        int sx = (int)(rng() % w), sy = (int)(rng() % h);
        int cw = 1 + (int)(rng() % (w - sx)), ch = 1 + (int)(rng() % (h - sy));
        std::vector<uint8_t> m1((size_t)cw * ch * bpp), m2;
        for (auto& b : m1)
            b = (uint8_t)rng();
        m2 = m1;
        ref::DescribeSurface(one, depth, cw, ch, false, 0, palette);
        ref::DescribeSurface(two, depth, cw, ch, false, 0, palette);
        one.rowZero = m1.data();
        two.rowZero = m2.data();
        bool opaque = rng() % 2;
        if (opaque) {
            standard->copyOpaque(&one, 0, 0, &plain, sx, sy, cw, ch);
            packed.kernels->copyOpaque(&two, 0, 0, &packed, sx, sy, cw, ch);
        } else {
            standard->copyTransparent(&one, 0, 0, &plain, sx, sy, cw, ch);
            packed.kernels->copyTransparent(&two, 0, 0, &packed, sx, sy, cw, ch);
        }
        ASSERT_EQ(m1, m2) << "seed " << seed << " depth " << depth << " " << w << "x" << h << " window " << sx << ","
                          << sy << " " << cw << "x" << ch << (opaque ? " opaque" : " transparent");
    }
}

}  // namespace
