/*
 * Wraps bank image memory in a memory surface that does not own it. View adopts the caller's rows
 * and palette reference, and NewImageSurface feeds it an image item's data. For uncompressed
 * images flagged with alpha, NewImageSurface also points the alpha plane at the tail of that same
 * data. A compressed image is marked only by its kernel set being the compressed-source set of its
 * format, which is what IsCompressed tests. Each override then delegates to cMemSurface, reads
 * through a temporary uncompressed copy, or refuses. MakeInstance and Resize always leave a
 * surface with the standard kernels of its format.
 */
#include "image_surface.h"

#include "bank_rows.h"
#include "image_layout.h"
#include "kernels/kernel_set.h"
#include "palette/palette.h"
#include "surface/blit_support.h"
#include "surface/surface_size.h"

namespace kx {

cSurfaceBackend* cImageSurface::MakeInstance(int width, int height)
{
    cImageSurface* made = New<cImageSurface>();
    if (!made)
        return nullptr;
    CopyFormat(made, this);
    // Standard kernels even when this surface views a compressed block: the new instance's block
    // holds plain pixels.
    made->d.kernels = StandardKernels(made->d.formatIndex);
    SurfaceSize size;
    // Depth 15 is stored two bytes per pixel, so it is sized as 16.
    int bits = d.depth == 15 ? 16 : d.depth;
    // On a failed size computation or allocation the half-built instance is destroyed before null
    // is returned.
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
    // A null kernel set never counts as compressed, even for a format whose compressed-source
    // lookup also yields null.
    return d.kernels != nullptr && d.kernels == CompressedSourceKernels(d.formatIndex);
}

namespace {

// An uncompressed copy of a rectangle of a compressed surface, destroyed with the scope.
struct Plain {
    cSurfaceBackend* copy;
    // CopyOfRect may yield null; every user checks copy before calling through it, and the
    // destructor only destroys a real copy.
    Plain(cSurfaceBackend* from, int x, int y, int w, int h) : copy(CopyOfRect(from, x, y, w, h)) {}
    ~Plain()
    {
        if (copy)
            copy->Destroy(1);
    }
};

bool Inside(const SurfaceDesc& d, int x, int y) { return x >= 0 && y >= 0 && x < d.width && y < d.height; }

}  // namespace

void cImageSurface::SetPixelIndex(int x, int y, int index)
{
    if (!IsCompressed())
        cMemSurface::SetPixelIndex(x, y, index);
}

void cImageSurface::SetPixel(int x, int y, COLORREF colour)
{
    if (!IsCompressed())
        cMemSurface::SetPixel(x, y, colour);
}

int cImageSurface::GetPixelRaw(int x, int y, unsigned long* value)
{
    if (!IsCompressed())
        return cMemSurface::GetPixelRaw(x, y, value);
    // Checked here so that the 1x1 copy is never asked for outside the image.
    if (!Inside(d, x, y))
        return 0;
    Plain one(this, x, y, 1, 1);
    return one.copy ? one.copy->GetPixelRaw(0, 0, value) : 0;
}

int cImageSurface::GetPixel(int x, int y, COLORREF* colour)
{
    if (!IsCompressed())
        return cMemSurface::GetPixel(x, y, colour);
    if (!Inside(d, x, y))
        return 0;
    Plain one(this, x, y, 1, 1);
    return one.copy ? one.copy->GetPixel(0, 0, colour) : 0;
}

int cImageSurface::MoveRect(int sx, int sy, int dx, int dy, int width, int height)
{
    return IsCompressed() ? 0 : cMemSurface::MoveRect(sx, sy, dx, dy, width, height);
}

int cImageSurface::StretchBlit(cSurfaceBackend* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                               int sh, int mode, int effect, unsigned long parameter, unsigned long flags)
{
    if (!IsCompressed())
        return cMemSurface::StretchBlit(destination, dx, dy, dw, dh, sx, sy, sw, sh, mode, effect, parameter, flags);
    // The whole image is decompressed on every stretch, whatever the source rectangle.
    Plain whole(this, 0, 0, d.width, d.height);
    return whole.copy ? whole.copy->StretchBlit(destination, dx, dy, dw, dh, sx, sy, sw, sh, mode, effect, parameter,
                                                flags)
                      : 0;
}

int cImageSurface::MirrorHorizontal(int x, int y, int width, int height)
{
    return IsCompressed() ? 0 : cMemSurface::MirrorHorizontal(x, y, width, height);
}

int cImageSurface::MirrorVertical(int x, int y, int width, int height)
{
    return IsCompressed() ? 0 : cMemSurface::MirrorVertical(x, y, width, height);
}

int cImageSurface::GetContentRect(RECT* out)
{
    if (!IsCompressed())
        return cMemSurface::GetContentRect(out);
    Plain whole(this, 0, 0, d.width, d.height);
    return whole.copy ? whole.copy->GetContentRect(out) : 0;
}

int cImageSurface::FillRectIndex(int x, int y, int width, int height, int index)
{
    return IsCompressed() ? 0 : cMemSurface::FillRectIndex(x, y, width, height, index);
}

int cImageSurface::FillRect(int x, int y, int width, int height, COLORREF colour)
{
    return IsCompressed() ? 0 : cMemSurface::FillRect(x, y, width, height, colour);
}

int cImageSurface::IsBlank()
{
    if (!IsCompressed())
        return cMemSurface::IsBlank();
    Plain whole(this, 0, 0, d.width, d.height);
    return whole.copy ? whole.copy->IsBlank() : 0;
}

int cImageSurface::ReplaceColour(COLORREF newColour, COLORREF oldColour)
{
    return IsCompressed() ? 0 : cMemSurface::ReplaceColour(newColour, oldColour);
}

void cImageSurface::RemapFromPalette(SharedPalette* palette)
{
    if (!IsCompressed())
        cMemSurface::RemapFromPalette(palette);
}

void cImageSurface::ApplyIndexMap(const unsigned char* map)
{
    if (!IsCompressed())
        cMemSurface::ApplyIndexMap(map);
}

// A new palette is fine; remapping the pixels to it is not, over a block that only blits can read.
int cImageSurface::SetPalette(SharedPalette* palette, int remap)
{
    // With remap 0 the call passes through even when compressed; only a remapping call is refused.
    return IsCompressed() && remap ? 0 : cMemSurface::SetPalette(palette, remap);
}

int cImageSurface::SetPaletteEntries(const LOGPALETTE* palette, int remap)
{
    return IsCompressed() && remap ? 0 : cMemSurface::SetPaletteEntries(palette, remap);
}

int cImageSurface::SetPaletteFrom(cSurfaceBackend* other, int remap)
{
    return IsCompressed() && remap ? 0 : cMemSurface::SetPaletteFrom(other, remap);
}

int cImageSurface::ReadPixels(HANDLE file) { return IsCompressed() ? 0 : cMemSurface::ReadPixels(file); }

int cImageSurface::WritePixels(HANDLE file) { return IsCompressed() ? 0 : cMemSurface::WritePixels(file); }

bool cImageSurface::View(unsigned char* data, int width, int height, int depth, SharedPalette* palette,
                         COLORREF transparent, bool compressed)
{
    // Every check comes before anything is released, so a refused view leaves the previous view
    // and its palette intact.
    if (!data || width <= 0 || height <= 0 || FormatIndexOfDepth(depth) < 0 || (depth == 8 && !palette))
        return false;
    // Indexed by depth from 0 to 32; the depths FormatIndexOfDepth accepts map to the image mode
    // whose row size ImageRowBytes computes, and the others map to 0.
    static const unsigned kModeOfDepth[33] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 6, 7,
                                              0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 8};
    uint64_t pitch = ImageRowBytes((uint64_t)width, kModeOfDepth[depth]);
    // The pitch must fit the int fields of the description and the whole block must stay within
    // kMaxImageBytes; both are computed in 64 bits, so pitch times height cannot wrap before the
    // test.
    if (pitch > INT32_MAX || pitch * (uint64_t)height > kMaxImageBytes)
        return false;
    // Any block this surface owns and any alpha plane are dropped before the caller's memory is
    // adopted.
    FreeAndNull(&block_);
    ForgetAlphaPlane(d);
    SetDepth(depth);
    ReleaseSharedPalette(d.palette);
    // The old palette reference is given up and a new one taken, so the caller keeps its own
    // reference.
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
    // An image mode with no surface depth gives 0 here, and then no surface is made.
    if (!depth)
        return nullptr;
    cImageSurface* surface = New<cImageSurface>();
    if (!surface)
        return nullptr;
    unsigned char* data = ItemData(&image->item);
    bool compressed = (image->flags & IMAGE_ITEM_COMPRESSED) != 0;
    // Only 8-bit surfaces take the application palette; View rejects an 8-bit view without one.
    SharedPalette* palette = depth == 8 ? ApplicationPalette(app) : nullptr;
    if (!surface->View(data, (int)image->width, (int)image->height, depth, palette, image->transparentColour,
                       compressed)) {
        surface->Destroy(1);
        return nullptr;
    }
    // A compressed image gets no alpha plane, even when it is flagged with one.
    if ((image->flags & IMAGE_ITEM_ALPHA) && !compressed) {
        // The plane fills the last A(w, h) bytes of the data.
        uint64_t alpha = AlphaPlaneBytes((uint64_t)image->width, (uint64_t)image->height);
        // If the plane would be larger than the item data, the surface is still returned, only
        // without alpha.
        if (alpha <= image->item.dataSize) {
            surface->d.alphaBlock = surface->d.alphaRowZero = data + image->item.dataSize - alpha;
            // Alpha rows are the width rounded up to a multiple of 4: a width of 5 gives a pitch
            // of 8.
            surface->d.alphaPitch = surface->d.alphaRowStep = (int)((image->width + 3) & ~3);
        }
    }
    return surface;
}

}  // namespace kx
