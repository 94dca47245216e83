// libFuzzer target: the image filters' row conversion on any pixels. The first byte picks the two formats, the
// next 768 bytes are the image's palette, the rest is one row of pixels (a partial last pixel is dropped).
#include <stdint.h>

#include <vector>

#include "image_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + 768)
        return 0;
    int depth = fuzz::kDepths[data[0] % 5], outDepth = fuzz::kDepths[(data[0] / 5) % 5];
    fuzz::Tables& tables = fuzz::Tables::ForInput();
    kx::PaletteEntryBytes palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {data[1 + 3 * i], data[2 + 3 * i], data[3 + 3 * i], 0};
    size_t bytes = size - 769;
    int width = (int)(bytes / fuzz::BytesOfDepth(depth));
    std::vector<unsigned char> row(data + 769, data + 769 + (size_t)width * fuzz::BytesOfDepth(depth));
    tables.ConvertRow(row.data(), width, depth, outDepth, palette);
    return 0;
}
