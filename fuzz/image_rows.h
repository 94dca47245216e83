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

// The conversion tables of one image, as the filter base class sets them up for an 8-bit target: a target palette
// of 16 colours (the search costs the same per entry whatever the count; fewer entries leave time for more inputs),
// the inverse cache holding its own entries, an index map for 8 to 8 bits.
// One set per process (Tables::ForInput() puts the cache back when the last input searched into it).
class Tables {
public:
    static Tables& ForInput()
    {
        static Tables tables;
        if (tables.searched_)
            tables.ResetCache();
        return tables;
    }

    // Converts one row of `width` pixels of `depth` to `outDepth`; `palette` holds the image's 256 entries.
    void ConvertRow(const unsigned char* row, int width, int depth, int outDepth, const kx::PaletteEntryBytes* palette)
    {
        kx::LineConversion c = {depth, outDepth, palette, target_, TARGET_COLOURS, depth == 8 ? indexMap_ : nullptr,
                                cache_.data()};
        // Exactly the row's bytes, so that AddressSanitizer sees an overrun; one buffer per output format, so that
        // rows of one image reuse theirs.
        std::vector<unsigned char>& out = out_[outDepth / 8 - 1 + (outDepth == 16)];
        if (out.size() != (size_t)width * BytesOfDepth(outDepth)) {
            out.resize((size_t)width * BytesOfDepth(outDepth));
            out.shrink_to_fit();
        }
        kx::ConvertImageLine(c, out.data(), row, width);
        searched_ |= outDepth == 8 && depth != 8;
    }

private:
    enum { TARGET_COLOURS = 16 };
    kx::PaletteEntryBytes target_[TARGET_COLOURS];
    unsigned char indexMap_[256];
    std::vector<unsigned char> cache_, out_[5];
    bool searched_ = true;

    Tables() : cache_(kx::IMAGE_INVERSE_CACHE_BYTES)
    {
        for (int i = 0; i < TARGET_COLOURS; ++i)
            target_[i] = {(unsigned char)(i * 17), (unsigned char)(i * 119), (unsigned char)(255 - i * 17), 0};
        for (int i = 0; i < 256; ++i)
            indexMap_[i] = (unsigned char)(i % TARGET_COLOURS);
    }

    void ResetCache()
    {
        memset(cache_.data(), kx::IMAGE_CELL_NOT_COMPUTED, cache_.size());
        for (int i = 0; i < TARGET_COLOURS; ++i)
            cache_[kx::ImageCacheKey(target_[i].peRed, target_[i].peGreen, target_[i].peBlue)] = (unsigned char)i;
        searched_ = false;
    }
};

}  // namespace fuzz
