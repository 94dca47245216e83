// How 8-bit kernels turn an RGB value into a palette index, and a palette index into an RGB value, and the
// nearest-colour search with its inverse cache under them. Every 8-bit kernel goes through these, so that the
// choice of search (cached or not) is made in palette_index.cpp alone; the palette code (src/palette) builds on
// the same search rather than the other way round.
#pragma once

#include <stdint.h>

#include "kalvex2/surface_desc.h"
#include "kernels/pixel_formats.h"

namespace kx {

// What the kernels read of a shared palette (the record kalvex2/palette.h declares with the system's types):
// its entries and its colour cache. palette/palette.h checks that both layouts agree.
struct PaletteEntryBytes {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};
struct PaletteColours {
    uint16_t version;
    uint16_t count;
    PaletteEntryBytes entries[256];
    uint8_t* inverseTable;  // INVERSE_TABLE_SIZE cells, 0 = not searched yet; null until built
};

inline PaletteColours* ColoursOf(SharedPalette* palette) { return reinterpret_cast<PaletteColours*>(palette); }
inline const PaletteColours* ColoursOf(const SharedPalette* palette)
{
    return reinterpret_cast<const PaletteColours*>(palette);
}
inline SharedPalette* AsSharedPalette(PaletteColours* colours) { return reinterpret_cast<SharedPalette*>(colours); }

enum { INVERSE_TABLE_SIZE = 32768 };

// The 15-bit cache key: the colour's 5-5-5 pixel, red in the high bits.
inline unsigned ColourKey(unsigned red, unsigned green, unsigned blue)
{
    return Format15::ToNative(red | green << 8 | blue << 16);
}

// The nearest-colour search over n entries. A 256-entry search reserves index 0 to black: black gives 0, any other
// colour is matched against entries 1 to 255 by the sum of squared differences, an exact match ending the search
// at once and, among equally near entries, the last one winning. Bits 24-31 of the colour are ignored.
int NearestEntry(const PaletteEntryBytes* entries, int n, uint32_t colour);

// The search over the palette's own entries through its inverse cache when it has one, filling the cell it
// searched for (index 0 is never cached); without the early answer for black.
int CachedNearestIndex(PaletteColours* palette, uint32_t colour);

// The colour of a palette entry as an RGB value.
inline uint32_t KernelEntryColour(const SharedPalette* palette, uint32_t index)
{
    const PaletteEntryBytes& e = ColoursOf(palette)->entries[index & 0xFF];
    return (uint32_t)e.peRed | (uint32_t)e.peGreen << 8 | (uint32_t)e.peBlue << 16;
}

// The plain search over the 256 entries.
int KernelSearchIndex(const SharedPalette* palette, uint32_t colour);

// Pixel access: a colour with bit 24 set is the index in its low byte, any other is searched for.
int KernelColourToIndex(SharedPalette* palette, uint32_t colour);

// Blended colours: the index the palette's colour cache gives, searching when it has none.
int KernelBlendIndex(SharedPalette* palette, uint32_t colour);

// The index the palette's colour cache gives, or the plain search's answer when it has none - without adding
// that answer to the cache.
int KernelPeekIndex(const SharedPalette* palette, uint32_t colour);

}  // namespace kx
