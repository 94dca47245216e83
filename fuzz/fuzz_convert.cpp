// libFuzzer target: the image filters' row conversion on any pixels. The first byte picks the two formats, the
// second seeds the image's palette, the rest is one row of pixels (a partial last pixel is dropped).
#include <stdint.h>

#include <vector>

#include "image_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int depth = fuzz::kDepths[data[0] % 5], outDepth = fuzz::kDepths[(data[0] / 5) % 5];
    // Palette colours only steer the search's answers, never what is read: a cheap generator gives them.
    kx::PaletteEntryBytes palette[256];
    uint32_t state = data[1] * 2654435761u + 1;
    for (int i = 0; i < 256; ++i) {
        state = state * 1664525u + 1013904223u;
        palette[i] = {(uint8_t)(state >> 24), (uint8_t)(state >> 16), (uint8_t)(state >> 8), 0};
    }
    int width = (int)((size - 2) / fuzz::BytesOfDepth(depth));
    std::vector<unsigned char> row(data + 2, data + 2 + (size_t)width * fuzz::BytesOfDepth(depth));
    fuzz::Tables& tables = fuzz::Tables::ForInput();
    tables.ConvertRow(row.data(), width, depth, outDepth, palette);
    return 0;
}
