// The image filter base class's row conversion between pixel formats, without <windows.h>: the library's
// cImageFilter::ConvertLine hands its tables to ConvertImageLine, and the native sanitizer tests and fuzzers call it
// directly. Palettes are the entries of a logical palette block (laid out as the system's PALETTEENTRY).
#pragma once

#include "kernels/palette_index.h"

namespace kx {

// The cache's size, and the mark of a cell not searched yet (CELL_NOT_COMPUTED of kalvex2/image_filter.h).
enum { IMAGE_INVERSE_CACHE_BYTES = 65536, IMAGE_CELL_NOT_COMPUTED = 253 };

struct LineConversion {
    int depth;                           // of the rows given: 8, 15, 16, 24 or 32 (anything else converts nothing)
    int outDepth;                        // of the rows made: 8, 15, 16, 24 or 32
    const PaletteEntryBytes* palette;    // the image's 256 entries (8-bit rows), or null
    const PaletteEntryBytes* target;     // the target palette's entries (8-bit output), or null
    int targetCount;                     // how many of them to search
    const unsigned char* indexMap;       // 8 to 8 bits: index of the image -> index of the target, or null
    unsigned char* inverseCache;         // other depths to 8 bits: IMAGE_INVERSE_CACHE_BYTES cells, or null
};

// Of `count` entries, the one nearest to the colour by the sum of absolute differences; the first of equally near
// entries wins, an exact match ends the search. 0 when there are none.
int NearestImageColour(const PaletteEntryBytes* entries, int count, int red, int green, int blue);

// The inverse cache's key of an RGB colour: 5-6-5 bits.
inline int ImageCacheKey(int red, int green, int blue)
{
    return ((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3);
}

// Converts `count` pixels of `in` (depth) into `out` (outDepth). 5- and 6-bit channels widen by a plain shift;
// 8-bit output searches the target palette once per cache cell (cells holding IMAGE_CELL_NOT_COMPUTED are searched).
// Does nothing when a table the conversion needs is missing.
void ConvertImageLine(const LineConversion& c, unsigned char* out, const unsigned char* in, int count);

}  // namespace kx
