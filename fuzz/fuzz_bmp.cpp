// libFuzzer target: the sample BMP plug-in's reading (examples/plugins/bmp_format.cpp) on any bytes, in the order
// the plug-in reads its stream: the headers as far as they say, the colour table, then the stored rows from the
// pixel offset until the data ends, each row expanded and converted on.
#include <stdint.h>

#include <vector>

#include "bmp_format.h"
#include "image_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int have = 0, need = bmp::FILE_HEAD_BYTES;
    while (have < need) {
        if ((size_t)need > size || need > bmp::MAX_HEAD_BYTES)
            return 0;
        have = need;
        std::vector<unsigned char> head(data, data + have);  // exactly what was read so far
        need = bmp::HeadBytes(head.data(), have);
        if (need == 0)
            return 0;
    }
    std::vector<unsigned char> head(data, data + have);
    bmp::Header h;
    if (!bmp::ParseHead(head.data(), &h))
        return 0;
    kx::PaletteEntryBytes palette[256] = {};
    if (h.bits <= 8) {
        if (h.paletteCount > 256 || h.paletteAt < 0 || (size_t)h.paletteAt + (size_t)h.paletteCount * 4 > size)
            return 0;
        for (int i = 0; i < h.paletteCount; ++i) {
            unsigned char rgb[3];
            bmp::PaletteEntry(data + h.paletteAt + 4 * i, rgb);
            palette[i] = {rgb[0], rgb[1], rgb[2], 0};
        }
    }
    if (h.pixelOffset < 0 || (size_t)h.pixelOffset > size)
        return 0;
    fuzz::Tables& tables = fuzz::Tables::ForInput();
    std::vector<unsigned char> expanded((size_t)h.width);
    const uint8_t* at = data + h.pixelOffset;
    for (int i = 0; i < h.height && (size_t)(data + size - at) >= (size_t)h.pitch; ++i, at += h.pitch) {
        std::vector<unsigned char> stored(at, at + h.pitch);
        const unsigned char* row = bmp::PixelRow(h, stored.data(), expanded.data());
        std::vector<unsigned char> alpha((size_t)h.width);
        if (h.hasAlpha)
            bmp::AlphaRow(h, row, alpha.data());
        tables.ConvertRow(row, h.width, h.depth, fuzz::kDepths[(i + size) % 5], palette);
    }
    return 0;
}
