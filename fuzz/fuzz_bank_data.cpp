// libFuzzer target: host data on their way into the bank. The first byte chooses the check: bounded unpacking,
// packing and unpacking back, the 4-bit layouts, or a compressed block (checked, then every row read the way
// the compressed-source kernels read it, so that an accepted block that reads outside itself shows up).
#include <stdint.h>
#include <string.h>

#include <vector>

#include "banks/image_pack.h"
#include "kernels/compressed_kernels.h"

using namespace kx;

namespace {

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Reads every row of an accepted block as a trusting reader does: pairs until the width is covered, pixels
// from the row's pixel offset. Returns a sum so that nothing is optimised away.
// The compressed-source copies over an accepted block, into a destination of exactly the image's size, whole and
// through a window of columns.
template <class F>
void BlitBlock(const uint8_t* block, int w, int h, unsigned window)
{
    std::vector<uint8_t> pixels((size_t)w * h * F::kBytes);
    SurfaceDesc src{}, dst{};
    src.width = dst.width = w;
    src.height = dst.height = h;
    src.bytesPerPixel = dst.bytesPerPixel = F::kBytes;
    src.rowZero = const_cast<uint8_t*>(block);
    dst.rowZero = pixels.data();
    dst.pitch = dst.rowStep = w * F::kBytes;
    src.transparentNative = 0x12345678u & F::kPixelMask;
    // 8-bit copies never look at the palette, but the contract wants one there.
    static uint64_t paletteStandIn[8];
    dst.palette = reinterpret_cast<SharedPalette*>(paletteStandIn);
    CompressedCopyOpaqueKernel<F>(&dst, 0, 0, &src, 0, 0, w, h);
    int sx = (int)(window % (unsigned)w), cw = 1 + (int)((window >> 8) % (unsigned)(w - sx));
    int sy = (int)((window >> 16) % (unsigned)h), ch = h - sy;
    CompressedCopyTransparentKernel<F>(&dst, 0, 0, &src, sx, sy, cw, ch);
}

unsigned ReadRows(const uint8_t* block, int w, int h, int bpp)
{
    unsigned sum = 0;
    for (int y = 0; y < h; y++) {
        const uint8_t* control = block + 4 + Word(block + 4 + 8 * y);
        const uint8_t* pixels = block + 4 + Word(block + 8 + 8 * y);
        for (int covered = 0; covered < w;) {
            int skip = *control++, copy = *control++;
            covered += skip + copy;
            for (int i = 0; i < copy * bpp; i++)
                sum += *pixels++;
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int op = data[0] & 3, method = data[1] & 7;
    unsigned param = data[2] | data[3] << 8;
    const uint8_t* rest = data + 4;
    size_t n = size - 4;
    switch (op) {
    case 0: {
        std::vector<uint8_t> dst(param % 2048);
        std::vector<uint8_t> src(rest, rest + n);
        uint64_t written = 0;
        UnpackUnits(dst.data(), dst.size(), src.data(), src.size(), method, &written);
        if (written > dst.size())
            __builtin_trap();
        break;
    }
    case 1: {
        std::vector<uint8_t> pixels(rest, rest + n);
        int m = method ? method : 1;
        std::vector<uint8_t> packed(PackUnits(nullptr, pixels.data(), pixels.size(), m));
        if (PackUnits(packed.data(), pixels.data(), pixels.size(), m) != packed.size())
            __builtin_trap();
        std::vector<uint8_t> back(PackedCapacity(pixels.size(), m));
        uint64_t written = 0;
        if (!UnpackUnits(back.data(), back.size(), packed.data(), packed.size(), m, &written) ||
            written != back.size() || (!pixels.empty() && memcmp(back.data(), pixels.data(), pixels.size()) != 0))
            __builtin_trap();
        break;
    }
    case 2: {
        int w = 1 + param % 97, h = 1 + (param >> 8) % 13, mode = (method & 1) ? 5 : 2;
        bool mask = method & 2;
        uint64_t need = FourBitSourceBytes(w, h, mode, mask);
        if (need > n)
            return 0;
        std::vector<uint8_t> src(rest, rest + need);
        std::vector<uint8_t> dst((size_t)((w + 1) & ~1) * h);
        ExpandFourBits(dst.data(), src.data(), w, h, mode, mask, 7);
        break;
    }
    case 3: {
        int w = 1 + param % 600, h = 1 + (param >> 10) % 40, bpp = 1 + method % 4;
        std::vector<uint8_t> block(rest, rest + n);
        CompressedLayout layout;
        if (CheckCompressedBlock(block.data(), block.size(), w, h, bpp, &layout)) {
            block.resize(layout.total);  // what the bank would keep: the block and nothing after it
            volatile unsigned sink = ReadRows(block.data(), w, h, bpp);
            (void)sink;
            switch (bpp) {
            case 1: BlitBlock<Format8>(block.data(), w, h, param * 2654435761u); break;
            case 2: BlitBlock<Format16>(block.data(), w, h, param * 2654435761u); break;
            case 3: BlitBlock<Format24>(block.data(), w, h, param * 2654435761u); break;
            default: BlitBlock<Format32>(block.data(), w, h, param * 2654435761u); break;
            }
        }
        break;
    }
    }
    return 0;
}
