// cImageSurface: the backend over an image of a bank (or over host pixels in the bank layout while they are being
// added). It views memory it does not own; over a compressed image its kernel set is the compressed-source set
// of its format, which can only be read by blits.
#pragma once

#include "surface/mem_surface.h"

struct ImageItem;
class cApplication;

namespace kx {

class cImageSurface : public cMemSurface {
public:
    cImageSurface() = default;
    void Destroy(unsigned flags) override { DestroyBackend(this, flags); }
    // Instances own a plain, zeroed block of pitch x height bytes (memory-surface pitch), whatever this one views.
    cSurfaceBackend* MakeInstance(int width, int height) override;
    int Resize(int width, int height) override;
    int IsCompressed() override;

    // Over a compressed image the surface is a blit source only. What reads pixels works on an uncompressed copy;
    // what would change them in place fails (returns 0) and leaves the bank's block as it is.
    void SetPixelIndex(int x, int y, int index) override;
    void SetPixel(int x, int y, COLORREF colour) override;
    int GetPixelRaw(int x, int y, unsigned long* value) override;
    int GetPixel(int x, int y, COLORREF* colour) override;
    int MoveRect(int sx, int sy, int dx, int dy, int width, int height) override;
    int StretchBlit(cSurfaceBackend* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                    int mode, int effect, unsigned long parameter, unsigned long flags) override;
    int MirrorHorizontal(int x, int y, int width, int height) override;
    int MirrorVertical(int x, int y, int width, int height) override;
    int GetContentRect(RECT* out) override;
    int FillRectIndex(int x, int y, int width, int height, int index) override;
    int FillRect(int x, int y, int width, int height, COLORREF colour) override;
    int IsBlank() override;
    int ReplaceColour(COLORREF newColour, COLORREF oldColour) override;
    void RemapFromPalette(SharedPalette* palette) override;
    void ApplyIndexMap(const unsigned char* map) override;
    int SetPalette(SharedPalette* palette, int remap) override;
    int SetPaletteEntries(const LOGPALETTE* palette, int remap) override;
    int SetPaletteFrom(cSurfaceBackend* other, int remap) override;
    int ReadPixels(HANDLE file) override;
    int WritePixels(HANDLE file) override;

    // Views `data`: rows of the bank layout of `depth` (or a compressed block when `compressed`), the palette (a
    // new reference is taken; 8-bit surfaces without one fail) and the transparent colour by the surface rule.
    bool View(unsigned char* data, int width, int height, int depth, SharedPalette* palette, COLORREF transparent,
              bool compressed);
};

// A new surface over an image of the application's bank, its alpha plane included (not owned); null when the
// image's mode has no surface format or no memory could be had.
cImageSurface* NewImageSurface(cApplication* app, ImageItem* image);

}  // namespace kx
