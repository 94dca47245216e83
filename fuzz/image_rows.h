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
        kx::LineConversion c = {depth, outDepth, palette, target_, 256, depth == 8 ? indexMap_ : nullptr,
                                cache_.data()};
        out_.resize((size_t)width * BytesOfDepth(outDepth));
        out_.shrink_to_fit();  // exactly the row's bytes, so that AddressSanitizer sees an overrun
        kx::ConvertImageLine(c, out_.data(), row, width);
        searched_ |= outDepth == 8 && depth != 8;
    }

private:
    kx::PaletteEntryBytes target_[256];
    unsigned char indexMap_[256];
    std::vector<unsigned char> cache_, out_;
    bool searched_ = true;

    Tables() : cache_(kx::IMAGE_INVERSE_CACHE_BYTES)
    {
        for (int i = 0; i < 256; ++i) {
            target_[i] = {(unsigned char)i, (unsigned char)(i * 7), (unsigned char)(255 - i), 0};
            indexMap_[i] = (unsigned char)(255 - i);
        }
    }

    void ResetCache()
    {
        memset(cache_.data(), kx::IMAGE_CELL_NOT_COMPUTED, cache_.size());
        for (int i = 0; i < 256; ++i)
            cache_[kx::ImageCacheKey(target_[i].peRed, target_[i].peGreen, target_[i].peBlue)] = (unsigned char)i;
        searched_ = false;
    }
};

}  // namespace fuzz
