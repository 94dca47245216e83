// The palette slots of the backend base class. They work on surfaces of at most 8 bits (one byte per pixel) and
// fail on deeper ones; pixels are touched only through the descriptor, inside Lock/Unlock.
#include "backend.h"

#include <string.h>

#include "kernels/plane_kernels.h"
#include "palette/palette.h"

using namespace kx;

// Depths 1 through 8 count as indexed; every palette slot below refuses deeper surfaces through
// this test.
static bool Indexed(const SurfaceDesc& d)
{
    return d.depth >= 1 && d.depth <= 8;
}

void cSurfaceBackend::RemapFromPalette(SharedPalette* palette)
{
    unsigned char map[256];
    // Only the pixel indices are rewritten; d.palette itself is left as it is, and nothing happens
    // when either palette is missing or both are the same.
    if (Indexed(d) && d.palette && palette && palette != d.palette && MakeIndexMap(d.palette, palette, map))
        ApplyIndexMap(map);
}

void cSurfaceBackend::ApplyIndexMap(const unsigned char* map)
{
    // map must hold 256 entries, one per byte value; an empty surface or a failed Lock returns
    // without touching pixels.
    if (!map || !Indexed(d) || d.width <= 0 || d.height <= 0 || !Lock())
        return;
    // With no pixel rows after locking, the remap is skipped but the lock is still released.
    if (d.rowZero)
        PixelPlaneKernels(&d)->remap(d.rowZero, d.rowStep, 0, 0, d.width, d.height, map);
    Unlock();
}

int cSurfaceBackend::SetPalette(SharedPalette* palette, int remap)
{
    // An 8-bit surface always keeps a palette: its pixels mean nothing without one.
    if (!Indexed(d) || !palette)
        return 0;
    // Setting the current palette again succeeds without remapping or changing references.
    if (palette == d.palette)
        return 1;
    if (remap && d.width > 0 && d.height > 0) {
        // A remap needs the old palette to build the map, so it fails here before anything
        // changes.
        if (!d.palette)
            return 0;
        // The picture keeps its colours: each pixel moves to the new palette's nearest entry.
        unsigned char map[256];
        // When no map can be made, the pixels stay as they are but the palette is still replaced.
        if (MakeIndexMap(palette, d.palette, map))
            ApplyIndexMap(map);
    }
    // The surface holds one reference to its palette: the new one is taken before the old one is
    // dropped.
    AddPaletteRef(palette);
    ReleasePalette(d.palette);
    d.palette = palette;
    return 1;
}

int cSurfaceBackend::SetPaletteEntries(const LOGPALETTE* palette, int remap)
{
    if (!Indexed(d))
        return 0;
    SharedPalette* shared = GetSharedPalette(palette);
    if (!shared)
        return 0;
    int result = SetPalette(shared, remap);
    // SetPalette has taken its own reference, so the one obtained above is dropped.
    ReleasePalette(shared);
    return result;
}

int cSurfaceBackend::SetPaletteFrom(cSurfaceBackend* other, int remap)
{
    if (!other || !Indexed(other->d))
        return 0;
    SharedPalette* palette = other->GetPalette();
    return palette ? SetPalette(palette, remap) : 0;
}

int cSurfaceBackend::GetPaletteEntries(PALETTEENTRY* destination, int first, int count)
{
    if (!Indexed(d) || !d.palette)
        return 0;
    int entries = d.palette->count;
    if (!destination)
        return entries;
    if (first < 0 || first >= entries || count <= 0)
        return 0;
    // Copies no more than the entries left after first: with 256 entries, first 250 and count 10,
    // six are copied.
    int n = entries - first < count ? entries - first : count;
    memcpy(destination, d.palette->entries + first, (size_t)n * sizeof(PALETTEENTRY));
    return count;
}

SharedPalette* cSurfaceBackend::GetPalette() { return d.palette; }

int cSurfaceBackend::GetLogPalette(LOGPALETTE* out)
{
    if (!Indexed(d) || !d.palette)
        return 0;
    int count = d.palette->count;
    if (out) {
        out->palVersion = d.palette->version;
        out->palNumEntries = (WORD)count;
        memcpy(out->palPalEntry, d.palette->entries, (size_t)count * sizeof(PALETTEENTRY));
    }
    return count;
}

int cSurfaceBackend::NearestIndex(COLORREF colour)
{
    if (!Indexed(d) || !d.palette)
        return 0;
    return ColourToIndex(d.palette, colour);
}

COLORREF cSurfaceBackend::IndexToColour(int index)
{
    if (!Indexed(d) || !d.palette || index < 0 || index >= d.palette->count)
        return 0;
    return PaletteEntryColour(d.palette, index);
}

int cSurfaceBackend::GetBlackIndex()
{
    if (!Indexed(d))
        return 0;
    return d.palette ? d.palette->blackIndex : 4;
}
