#include "image_surface.h"

#include "bank_rows.h"
#include "image_layout.h"
#include "kernels/kernel_set.h"
#include "palette/palette.h"
#include "surface/surface_size.h"

namespace kx {

cSurfaceBackend* cImageSurface::MakeInstance(int width, int height)
{
    cImageSurface* made = New<cImageSurface>();
    if (!made)
        return nullptr;
    CopyFormat(made, this);
    made->d.kernels = StandardKernels(made->d.formatIndex);
    SurfaceSize size;
    int bits = d.depth == 15 ? 16 : d.depth;
    if (!ComputeSurfaceSize(width, height, bits, 4, &size) || !CallocRetry(size.bytes, &made->block_)) {
        made->Destroy(1);
        return nullptr;
    }
    made->d.pixelBlock = made->d.rowZero = static_cast<unsigned char*>(made->block_);
    made->d.width = width;
    made->d.height = height;
    made->d.pitch = made->d.rowStep = size.pitch;
    made->d.bottomUp = 0;
    made->ResetClipRect();
    return made;
}

int cImageSurface::Resize(int width, int height)
{
    if (!cMemSurface::Resize(width, height))
        return 0;
    // New rows of its own: whatever it viewed before, compressed or not, is gone.
    d.kernels = StandardKernels(d.formatIndex);
    return 1;
}

int cImageSurface::IsCompressed()
{
    return d.kernels != nullptr && d.kernels == CompressedSourceKernels(d.formatIndex);
}

bool cImageSurface::View(unsigned char* data, int width, int height, int depth, SharedPalette* palette,
                         COLORREF transparent, bool compressed)
{
    if (!data || width <= 0 || height <= 0 || FormatIndexOfDepth(depth) < 0 || (depth == 8 && !palette))
        return false;
    static const unsigned kModeOfDepth[33] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 6, 7,
                                              0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 8};
    uint64_t pitch = ImageRowBytes((uint64_t)width, kModeOfDepth[depth]);
    if (pitch > INT32_MAX || pitch * (uint64_t)height > kMaxImageBytes)
        return false;
    FreeAndNull(&block_);
    ForgetAlphaPlane(d);
    SetDepth(depth);
    ReleaseSharedPalette(d.palette);
    d.palette = palette ? AddPaletteRef(palette) : nullptr;
    d.pixelBlock = d.rowZero = data;
    d.width = width;
    d.height = height;
    d.pitch = d.rowStep = (int)pitch;
    d.bottomUp = 0;
    if (compressed)
        d.kernels = CompressedSourceKernels(d.formatIndex);
    SetTransparentColour(transparent);
    ResetClipRect();
    return true;
}

cImageSurface* NewImageSurface(cApplication* app, ImageItem* image)
{
    int depth = ImageModeDepth(image->displayMode);
    if (!depth)
        return nullptr;
    cImageSurface* surface = New<cImageSurface>();
    if (!surface)
        return nullptr;
    unsigned char* data = ItemData(&image->item);
    bool compressed = (image->flags & IMAGE_ITEM_COMPRESSED) != 0;
    SharedPalette* palette = depth == 8 ? ApplicationPalette(app) : nullptr;
    if (!surface->View(data, (int)image->width, (int)image->height, depth, palette, image->transparentColour,
                       compressed)) {
        surface->Destroy(1);
        return nullptr;
    }
    if ((image->flags & IMAGE_ITEM_ALPHA) && !compressed) {
        // The plane fills the last A(w, h) bytes of the data.
        uint64_t alpha = AlphaPlaneBytes((uint64_t)image->width, (uint64_t)image->height);
        if (alpha <= image->item.dataSize) {
            surface->d.alphaBlock = surface->d.alphaRowZero = data + image->item.dataSize - alpha;
            surface->d.alphaPitch = surface->d.alphaRowStep = (int)((image->width + 3) & ~3);
        }
    }
    return surface;
}

}  // namespace kx
