// The nearest-colour search, its inverse cache, and the 8-bit kernels' colour-to-index step built on them. A
// surface without a palette has nothing to search: everything lands on index 0.
#include "kernels/palette_index.h"

#include <limits.h>

namespace kx {

int NearestEntry(const PaletteEntryBytes* entries, int n, uint32_t colour)
{
    if (n <= 0)
        return 0;
    int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    int first = 0;
    if (n == 256) {
        // Index 0 is the transparent index of 8-bit surfaces: only black itself may land there.
        if ((r | g | b) == 0)
            return 0;
        first = 1;
    }
    int best = first;
    unsigned bestDistance = UINT_MAX;
    for (int i = first; i < n; i++) {
        int dr = entries[i].peRed - r, dg = entries[i].peGreen - g, db = entries[i].peBlue - b;
        unsigned d = (unsigned)(dr * dr + dg * dg + db * db);
        if (d == 0)
            return i;
        if (d <= bestDistance) {  // among equally near entries the last one wins
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int CachedNearestIndex(PaletteColours* palette, uint32_t colour)
{
    if (!palette->inverseTable)
        return NearestEntry(palette->entries, palette->count, colour);
    uint8_t& cached = palette->inverseTable[ColourKey(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)];
    if (cached)
        return cached;
    // A cached 0 means "not computed yet", so index 0 is never cached: black is answered before the table, and
    // a colour whose search gives 0 is simply searched again next time.
    int index = NearestEntry(palette->entries, palette->count, colour);
    cached = (uint8_t)index;
    return index;
}

int KernelSearchIndex(const SharedPalette* palette, uint32_t colour)
{
    return palette ? NearestEntry(ColoursOf(palette)->entries, 256, colour & 0xFFFFFF) : 0;
}

int KernelColourToIndex(SharedPalette* palette, uint32_t colour)
{
    if (colour & 0x01000000)
        return colour & 0xFF;
    if (!palette || (colour & 0xFFFFFF) == 0)
        return 0;
    return CachedNearestIndex(ColoursOf(palette), colour & 0xFFFFFF);
}

int KernelBlendIndex(SharedPalette* palette, uint32_t colour)
{
    return palette ? CachedNearestIndex(ColoursOf(palette), colour & 0xFFFFFF) : 0;
}

int KernelPeekIndex(const SharedPalette* palette, uint32_t colour)
{
    if (palette && ColoursOf(palette)->inverseTable) {
        uint8_t cached =
            ColoursOf(palette)->inverseTable[ColourKey(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)];
        if (cached)
            return cached;
    }
    return KernelSearchIndex(palette, colour);
}

}  // namespace kx
