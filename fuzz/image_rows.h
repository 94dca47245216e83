// What the image fuzz targets share: every row a reader gives goes on through the image filters' conversion into
// one of the five output formats, with the tables the filter base class would have set up, into a buffer of
// exactly the row's size so that AddressSanitizer sees any overrun.
#pragma once

#include <string.h>

#include <vector>

#include "filters/line_conversion.h"

namespace fuzz {

inline int BytesOfDepth(int depth) { return depth == 8 ? 1 : depth == 15 || depth == 16 ? 2 : depth / 8; }

const int kDepths[5] = {8, 15, 16, 24, 32};

// The conversion tables of one image, as the filter base class sets them up for an 8-bit target: a grey ramp with
// a few colours as the target palette, the inverse cache holding its own entries, an index map for 8 to 8 bits.
struct Tables {
    kx::PaletteEntryBytes target[256];
    unsigned char indexMap[256];
    std::vector<unsigned char> cache;

    Tables() : cache(kx::IMAGE_INVERSE_CACHE_BYTES, kx::IMAGE_CELL_NOT_COMPUTED)
    {
        for (int i = 0; i < 256; ++i) {
            target[i] = {(unsigned char)i, (unsigned char)(i * 7), (unsigned char)(255 - i), 0};
            indexMap[i] = (unsigned char)(255 - i);
            cache[kx::ImageCacheKey(target[i].peRed, target[i].peGreen, target[i].peBlue)] = (unsigned char)i;
        }
    }

    // Converts one row of `width` pixels of `depth` to `outDepth`; `palette` holds the image's 256 entries.
    void ConvertRow(const unsigned char* row, int width, int depth, int outDepth, const kx::PaletteEntryBytes* palette)
    {
        kx::LineConversion c = {depth, outDepth, palette, target, 256, depth == 8 ? indexMap : nullptr, cache.data()};
        std::vector<unsigned char> out((size_t)width * BytesOfDepth(outDepth));
        kx::ConvertImageLine(c, out.data(), row, width);
    }
};

}  // namespace fuzz
