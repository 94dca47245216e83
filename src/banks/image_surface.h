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

    // Views `data`: rows of the bank layout of `depth` (or a compressed block when `compressed`), the palette (a
    // new reference is taken; 8-bit surfaces without one fail) and the transparent colour by the surface rule.
    bool View(unsigned char* data, int width, int height, int depth, SharedPalette* palette, COLORREF transparent,
              bool compressed);
};

// A new surface over an image of the application's bank, its alpha plane included (not owned); null when the
// image's mode has no surface format or no memory could be had.
cImageSurface* NewImageSurface(cApplication* app, ImageItem* image);

}  // namespace kx
