// libFuzzer target: the sample PNG plug-in's reading (examples/plugins/png_format.cpp, stb_image under it) on any
// bytes: the header and palette chunks, decoding, and every decoded row turned into the plug-in's rows and
// converted on.
#include <stdint.h>

#include <vector>

#include "image_rows.h"
#include "png_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> file(data, data + size);  // exactly sized, as the plug-in reads the whole file
    png::Info info;
    if (size > (size_t)png::MAX_FILE_BYTES || !png::ReadInfo(file.data(), (int)size, &info))
        return 0;
    // Pictures of many megapixels decode from a few bytes; the plug-in accepts them, the fuzzer would only spend
    // its time and memory there.
    if ((long long)info.width * info.height > (1 << 16))
        return 0;
    int w = 0, h = 0;
    unsigned char* rgba = png::DecodePixels(file.data(), (int)size, &w, &h);
    if (!rgba)
        return 0;
    if (w == info.width && h == info.height) {
        kx::PaletteEntryBytes palette[256] = {};
        for (int i = 0; i < info.paletteCount; ++i)
            palette[i] = {info.palette[i][0], info.palette[i][1], info.palette[i][2], 0};
        fuzz::Tables& tables = fuzz::Tables::ForInput();
        std::vector<unsigned char> row((size_t)w * fuzz::BytesOfDepth(info.depth)), alpha((size_t)w);
        int last = 0;
        for (int y = 0; y < h; ++y) {
            png::PixelRow(info, rgba + (size_t)y * w * 4, w, row.data(), alpha.data(), &last);
            tables.ConvertRow(row.data(), w, info.depth, fuzz::kDepths[(y + size) % 5], palette);
        }
    }
    png::FreePixels(rgba);
    return 0;
}
