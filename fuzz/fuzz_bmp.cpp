// libFuzzer target: the sample BMP plug-in's reading (examples/plugins/bmp_format.cpp) on any bytes, in the order
// the plug-in reads its stream: the headers as far as they say, the colour table, then the stored rows from the
// pixel offset until the data ends, each row expanded and converted on.
#include <stdint.h>
#include <string.h>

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
    if (h.pixelOffset < 0 || (size_t)h.pixelOffset > size || size - (size_t)h.pixelOffset < (size_t)h.pitch)
        return 0;  // not one whole row: the plug-in stops at its first read
    // Exactly sized buffers, as the plug-in has them, each filled anew for every row.
    std::vector<unsigned char> expanded((size_t)h.width), stored((size_t)h.pitch), alpha((size_t)h.width);
    fuzz::Tables& tables = fuzz::Tables::ForInput();
    const uint8_t* at = data + h.pixelOffset;
    for (int i = 0; i < h.height && (size_t)(data + size - at) >= (size_t)h.pitch; ++i, at += h.pitch) {
        memcpy(stored.data(), at, (size_t)h.pitch);
        const unsigned char* row = bmp::PixelRow(h, stored.data(), expanded.data());
        if (h.hasAlpha)
            bmp::AlphaRow(h, row, alpha.data());
        tables.ConvertRow(row, h.width, h.depth, fuzz::kDepths[(i + size) % 5], palette);
    }
    return 0;
}
