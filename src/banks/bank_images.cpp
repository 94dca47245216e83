// Bank images: pictures that hosts put into the image row as raw pixels (in any display mode, packed, already
// compressed, with an alpha plane) and take out again, plus the small bitmap and palette helpers that go with
// them. Host data are bounded and checked once here, on the way in; what the bank holds is trusted afterwards.
#include <windows.h>
#include <string.h>

#include "bank_rows.h"
#include "image_layout.h"
#include "image_pack.h"
#include "image_surface.h"
#include "kalvex2/canvas.h"
#include "kalvex2/frame.h"
#include "kalvex2/palette.h"
#include "kernels/kernel_set.h"
#include "palette/palette.h"
#include "surface/blit_support.h"
#include "surface/dib_view.h"

namespace kx {

namespace {

// A block of the retrying allocator that goes when the scope ends.
struct Scratch {
    void* block = nullptr;
    ~Scratch() { FreeAndNull(&block); }
    unsigned char* bytes() const { return static_cast<unsigned char*>(block); }
    // Sizes above kMaxImageBytes are refused before the cast to size_t, and the block is
    // zero-filled by CallocRetry.
    bool Zeroed(uint64_t n) { return n <= kMaxImageBytes && CallocRetry((size_t)n, &block); }
};

// A backend that is destroyed when the scope ends.
template <class T>
struct Owned {
    // Each early return in the functions below leaves the held backend to this destructor, which
    // calls Destroy(1) on it when it is set.
    T* p = nullptr;
    ~Owned()
    {
        if (p)
            p->Destroy(1);
    }
};

// The palette 8-bit pictures of an application are drawn with: its own, else the library's default (a reference).
SharedPalette* ApplicationPaletteRef(cApplication* app)
{
    // Both branches hand the caller a reference, which is then released with ReleasePalette.
    SharedPalette* palette = ApplicationPalette(app);
    return palette ? AddPaletteRef(palette) : DefaultSharedPalette();
}

bool IsLogPalette256(const void* table)
{
    const LOGPALETTE* p = static_cast<const LOGPALETTE*>(table);
    // Only a version-0x300 LOGPALETTE with exactly 256 entries counts as a source palette; any
    // other table is not read as one.
    return p->palVersion == 0x300 && p->palNumEntries == 256;
}

COLORREF ReduceTransparentColour(cApplication* app, unsigned mode, COLORREF colour)
{
    // Colour 0 is returned unchanged in every mode.
    if (colour == 0)
        return 0;
    switch (mode) {
    // With an application palette the colour snaps to its nearest entry; with none it is kept
    // whole.
    case DISPLAY_MODE_256:
        if (SharedPalette* palette = ApplicationPalette(app))
            return PaletteEntryColour(palette, FindNearestIndex(palette, colour));
        return colour;
    // The low bits of each channel are dropped, e.g. 0x123456 becomes 0x103050 in 15-bit mode, and
    // 0x103450 in HI16, where green keeps six bits.
    case DISPLAY_MODE_15: return colour & 0xF8F8F8;
    case DISPLAY_MODE_HI16: return colour & 0xF8FCF8;
    default: return colour;
    }
}

// Source modes a host may give: the surface modes and the two 4-bit layouts.
bool IsSourceMode(unsigned mode) { return mode >= 2 && mode <= 8; }

// The uncompressed image item the data are stored or converted into, with its fields set.
ImageItem* NewImageItem(cApplication* app, unsigned long dataSize, long w, long h, unsigned mode,
                        unsigned long flags, COLORREF colour, unsigned long* id)
{
    *id = BankAdd(app, BANK_ROW_IMAGES, IMAGE_HEADER_SIZE, dataSize, BANK_ZERO_FILL, nullptr);
    // The new id is stored in *id before the lookup, so a caller sees BankAdd's result even when
    // null comes back.
    ImageItem* image = ImageAt(app, *id);
    if (!image)
        return nullptr;
    image->width = w;
    image->height = h;
    image->displayMode = mode;
    image->flags = flags;
    image->transparentColour = colour;
    image->reserved = 0;
    return image;
}

// Encodes the destination into the compressed form and puts that in place of item `id`. Returns the id of the
// compressed item; `id` itself when the picture does not compress; 0 when memory ran out (the uncompressed item is
// gone then too).
unsigned long CompressItem(cApplication* app, unsigned long id, cImageSurface* dst, long w, long h, unsigned mode,
                           COLORREF colour)
{
    // The kernel set comes from the destination's format, so the encoding matches the pixels the
    // destination actually holds.
    const BlitKernelSet* kernels = StandardKernels(dst->d.formatIndex);
    uint32_t sizes[3] = {0, 0, 0};
    kernels->compressedSize(sizes, dst->d.rowZero, (int)w, (int)h, dst->d.rowStep, dst->d.transparentNative);
    // A first size word of 0 means the picture does not compress, and the uncompressed item stays
    // in place.
    if (sizes[0] == 0)
        return id;
    Scratch block;
    // On allocation failure the uncompressed item is released too, which is why a 0 return means
    // nothing is left.
    if (!block.Zeroed((uint64_t)sizes[0] + 16)) {
        ReleaseImage(app, id);
        return 0;
    }
    // The three size words go to the head of the block before compress runs over it.
    memcpy(block.bytes(), sizes, sizeof sizes);
    kernels->compress(block.bytes(), dst->d.rowZero, (int)w, (int)h, dst->d.rowStep, dst->d.transparentNative);
    // The uncompressed item is released before the compressed one is added, so only sizes[0] bytes
    // are stored and the 16 bytes of slack stay behind.
    ReleaseImage(app, id);
    unsigned long packed = 0;
    ImageItem* image = NewImageItem(app, sizes[0], w, h, mode, IMAGE_ITEM_COMPRESSED, colour, &packed);
    if (!image)
        return 0;
    memcpy(ItemData(&image->item), block.bytes(), sizes[0]);
    return packed;
}

}  // namespace

}  // namespace kx

using namespace kx;

unsigned long AddImage(cApplication* application, unsigned long width, unsigned long height, int hotX, int hotY,
                       int actionX, int actionY, COLORREF transparentColour, unsigned long flags,
                       const void* source, const void* table)
{
    // Only the low 16 bits count, e.g. a width of 0x10005 is taken as 5, and 0x10000 as 0, which
    // is refused.
    long w = (long)(width & 0xFFFF), h = (long)(height & 0xFFFF);
    if (!application || w == 0 || h == 0)
        return 0;
    unsigned D = application->displayMode & 15;
    // A source-mode nibble of 0 means the data are already in the application's mode D.
    unsigned S = (flags & 15) ? (flags & 15) : D;
    // Bits 8 to 10 select the packing method M; 0 means unpacked.
    int M = (int)((flags >> 8) & 7);
    bool alpha = (flags & IMAGE_ALPHA_PLANE) != 0;
    bool K = (flags & IMAGE_SOURCE_COMPRESSED) != 0;
    // Compression on storage needs a source and no alpha plane, so a compressed item never carries
    // alpha.
    bool compress = source && (flags & IMAGE_STORE_COMPRESSED) && !alpha;
    int depthD = ImageModeDepth(D);
    if (!depthD || !IsSourceMode(S))
        return 0;
    bool fourBit = S == DISPLAY_MODE_16 || S == DISPLAY_MODE_16_ALT;
    // Combinations whose layout nothing defines are refused rather than read at a guessed place: an alpha plane
    // behind packed, compressed or 4-bit data, and compressed 4-bit data.
    if (source && alpha && (M || K || fourBit))
        return 0;
    if (source && K && fourBit)
        return 0;

    // The transparent colour is reduced to what mode D can hold, so the stored colour matches
    // pixels written in that mode.
    COLORREF colour = ReduceTransparentColour(application, D, transparentColour);
    uint64_t PD = ImagePixelBytes((uint64_t)w, (uint64_t)h, D);
    uint64_t A = alpha ? AlphaPlaneBytes((uint64_t)w, (uint64_t)h) : 0;
    uint64_t PS = fourBit ? FourBitSourceBytes((uint64_t)w, (uint64_t)h, (int)S, (flags & IMAGE_MASK_PLANE) != 0)
                          : ImagePixelBytes((uint64_t)w, (uint64_t)h, S);
    // All sizes are checked against the cap in 64 bits before anything is allocated or read from
    // the source.
    if (PD + A > kMaxImageBytes || PS > kMaxImageBytes)
        return 0;

    const unsigned char* src = static_cast<const unsigned char*>(source);
    Scratch unpacked, expanded;
    CompressedLayout block = {0, 0};
    if (src && M) {
        uint64_t written = 0;
        if (K) {
            // The size word, row table and control bytes come as they are; only the pixel bytes are packed.
            uint32_t total, pixelsAt;
            memcpy(&total, src, 4);
            if (total < 12)  // not even the size word and the first row's offsets: nothing more is read
                return 0;
            memcpy(&pixelsAt, src + 8, 4);
            // The head (size word, row table, control bytes) must reach past 4 + 8 bytes per row,
            // e.g. at least 84 bytes for h = 10, and must fit inside total.
            uint64_t head = (uint64_t)pixelsAt + 4;
            if (total > kMaxImageBytes || head > total || head < 4 + 8 * (uint64_t)h ||
                !unpacked.Zeroed((uint64_t)total + 32))
                return 0;
            memcpy(unpacked.bytes(), src, (size_t)head);
            // Only the bytes after head are unpacked, into room sized from the rest of the block.
            if (!UnpackUnits(unpacked.bytes() + head, PackedCapacity(total - head, M), src + head, UINT64_MAX, M,
                             &written))
                return 0;
        } else {
            if (!unpacked.Zeroed(PS + 32) ||
                !UnpackUnits(unpacked.bytes(), PackedCapacity(PS, M), src, UINT64_MAX, M, &written))
                return 0;
        }
        // From here on src is the unpacked copy, so later steps never see packed data.
        src = unpacked.bytes();
    }
    if (src && fourBit) {
        if (!expanded.Zeroed(ImagePixelBytes((uint64_t)w, (uint64_t)h, DISPLAY_MODE_256) + 16))
            return 0;
        // The 4-bit data become 8-bit indexes using the application's black index; S and PS then
        // describe that 8-bit copy.
        ExpandFourBits(expanded.bytes(), src, (int)w, (int)h, (int)S, (flags & IMAGE_MASK_PLANE) != 0,
                       (unsigned char)application->blackIndex);
        src = expanded.bytes();
        S = DISPLAY_MODE_256;
        PS = ImagePixelBytes((uint64_t)w, (uint64_t)h, S);
    }
    if (src && K) {
        // Checked once, here: every reader of the bank trusts a stored block.
        uint32_t total;
        memcpy(&total, src, 4);
        // Bytes per pixel round the depth up, e.g. 15 bits gives 2 and 24 gives 3; on success
        // block.total holds the size stored below.
        if (!CheckCompressedBlock(src, total, (int)w, (int)h, (ImageModeDepth(S) + 7) / 8, &block))
            return 0;
    }

    unsigned long id = 0;
    ImageItem* image = nullptr;
    // Data go in as they are when there is no source (the item stays zero-filled) or when mode,
    // compression state and table all match; otherwise they are converted.
    if (!src || (S == D && K == compress && !table)) {
        unsigned long itemFlags = (compress ? IMAGE_ITEM_COMPRESSED : 0) | (A ? IMAGE_ITEM_ALPHA : 0);
        // A compressed item has no alpha plane, so block.total alone is its size.
        image = NewImageItem(application, compress ? block.total : (unsigned long)(PD + A), w, h, D, itemFlags,
                             colour, &id);
        if (!image)
            return 0;
        unsigned char* data = ItemData(&image->item);
        if (src && compress) {
            memcpy(data, src, block.total);
        } else if (src) {
            memcpy(data, src, (size_t)PD);
            // The alpha plane follows the source pixels at PS and is placed right after the PD
            // pixel bytes.
            if (A)
                memcpy(data + PD, src + PS, (size_t)A);
        }
    } else {
        image = NewImageItem(application, (unsigned long)(PD + A), w, h, D, A ? IMAGE_ITEM_ALPHA : 0, colour, &id);
        if (!image)
            return 0;
        unsigned char* data = ItemData(&image->item);
        // Alpha is only allowed with plain, unpacked, uncompressed data, so src + PS is still the
        // caller's own plane.
        if (A)
            memcpy(data + PD, src + PS, (size_t)A);
        int depthS = ImageModeDepth(S);
        SharedPalette* appPalette = ApplicationPaletteRef(application);
        SharedPalette* srcPalette = nullptr;
        // A 256-entry table describes the source colours only when 8-bit data go to a non-256
        // mode; in every other case the application palette is used for both views.
        if (depthS == 8 && D != DISPLAY_MODE_256 && table && IsLogPalette256(table))
            srcPalette = GetSharedPalette(static_cast<const LOGPALETTE*>(table));
        Owned<cImageSurface> dst, from;
        dst.p = New<cImageSurface>();
        from.p = New<cImageSurface>();
        // The short-circuit chain stops at the first failure, and BLIT_COPY_ALPHA is passed with
        // the copy from the source view (marked compressed when K is set) into the item's pixels.
        bool ok = dst.p && from.p &&
                  dst.p->View(data, (int)w, (int)h, depthD, appPalette, colour, false) &&
                  from.p->View(const_cast<unsigned char*>(src), (int)w, (int)h, depthS,
                               srcPalette ? srcPalette : appPalette, colour, K) &&
                  from.p->Blit(dst.p, 0, 0, 0, 0, (int)w, (int)h, 0, 0, 0, BLIT_COPY_ALPHA);
        ReleasePalette(srcPalette);
        ReleasePalette(appPalette);
        if (!ok) {
            // A failed conversion drops the half-written item, so nothing is left in the bank.
            ReleaseImage(application, id);
            return 0;
        }
        // For a 256 to 256 copy the table is an index map, applied to the pixels after they have
        // been copied.
        if (table && S == DISPLAY_MODE_256 && D == DISPLAY_MODE_256)
            dst.p->ApplyIndexMap(static_cast<const unsigned char*>(table));
        if (compress) {
            id = CompressItem(application, id, dst.p, w, h, D, colour);
            if (!id)
                return 0;
            // The image is looked up again because CompressItem may have replaced the item and its
            // id.
            image = ImageAt(application, id);
        }
    }

    // The hot spot and action point are set on whichever item survived, truncated to short.
    image->hotX = (short)hotX;
    image->hotY = (short)hotY;
    image->actionX = (short)actionX;
    image->actionY = (short)actionY;
    // ChecksumAndShare's result is the id returned to the host.
    return ChecksumAndShare(application, BANK_ROW_IMAGES, id, (flags & BANK_SHARE_DUPLICATES) != 0);
}

unsigned long GetImagePixels(cApplication* application, unsigned long id, int method, void* destination)
{
    ImageItem* image = ImageAt(application, id);
    if (!image)
        return 0;
    unsigned mode = image->displayMode;
    uint64_t P = ImagePixelBytes((uint64_t)image->width, (uint64_t)image->height, mode);
    bool alpha = (image->flags & IMAGE_ITEM_ALPHA) != 0;
    uint64_t A = alpha ? AlphaPlaneBytes((uint64_t)image->width, (uint64_t)image->height) : 0;
    const unsigned char* pixels = ItemData(&image->item);
    Scratch plain;
    // A compressed item is decoded through a blit into a zeroed plain view of the same depth and
    // palette, so the code below always works on plain rows.
    if (image->flags & IMAGE_ITEM_COMPRESSED) {
        // Unpacked into the bank row layout through the compressed-source kernels.
        Owned<cImageSurface> from, to;
        from.p = NewImageSurface(application, image);
        to.p = New<cImageSurface>();
        if (!from.p || !to.p || !plain.Zeroed(P) ||
            !to.p->View(plain.bytes(), (int)image->width, (int)image->height, from.p->d.depth, from.p->d.palette,
                        image->transparentColour, false) ||
            !from.p->Blit(to.p, 0, 0, 0, 0, (int)image->width, (int)image->height, 0, 0, 0, BLIT_COPY_ALPHA))
            return 0;
        pixels = plain.bytes();
    }
    int M = method & 7;
    // Images with alpha are never packed: pixels and plane are copied whole, and a null
    // destination turns the call into a size query.
    if (M == 0 || alpha) {
        if (destination)
            memcpy(destination, pixels, (size_t)(P + A));
        return (unsigned long)(P + A);
    }
    // Other methods hand the plain pixels to PackUnits and return its result.
    return (unsigned long)PackUnits(static_cast<unsigned char*>(destination), pixels, P, M);
}

int CreateFromBankImage(cApplication* application, unsigned long id, cCanvas* canvas, int uncompress)
{
    ImageItem* image = ImageAt(application, id);
    if (!image || !canvas)
        return 0;
    // Any earlier backend is released first, so the canvas ends up empty when a later step fails.
    canvas->Release();
    cImageSurface* surface = NewImageSurface(application, image);
    if (!surface)
        return 0;
    cSurfaceBackend* backend = surface;
    // Only a value of exactly 1 makes a plain copy of a compressed surface; the compressed
    // original is destroyed either way.
    if (uncompress == 1 && surface->IsCompressed()) {
        backend = CopyOfRect(surface, 0, 0, surface->d.width, surface->d.height);
        surface->Destroy(1);
        if (!backend)
            return 0;
    }
    canvas->backend = backend;
    return 1;
}

unsigned long AddImageFromDib(cApplication* application, const ImageInfo* info, const BITMAPINFOHEADER* bitmap,
                              COLORREF transparentColour, unsigned long flags)
{
    if (!application || !bitmap)
        return 0;
    DibLayout layout;
    const uint32_t* masks = reinterpret_cast<const uint32_t*>(bitmap + 1);
    // The three masks after the header are passed only for BI_BITFIELDS; top-down bitmaps and
    // sides above 0xFFFF, which AddImage would cut to 16 bits, are refused.
    if (CheckDibHeader(bitmap, bitmap->biCompression == BI_BITFIELDS ? masks : nullptr, &layout) != 0 ||
        layout.topDown || layout.width > 0xFFFF || layout.height > 0xFFFF)
        return 0;
    unsigned D = application->displayMode & 15;
    cCanvas* prototype = nullptr;
    cCanvas picture;
    // The picture is built like a prototype canvas of the application's depth, so LoadDib converts
    // into mode D.
    GetPrototype(&prototype, ImageModeDepth(D), 0, 0);
    if (!prototype || !picture.CreateLike(layout.width, layout.height, prototype))
        return 0;
    if (SharedPalette* palette = ApplicationPalette(application))
        picture.SetPalette(palette, 0);
    picture.LoadDib(bitmap, nullptr, D == DISPLAY_MODE_256 ? 1 : 0);
    unsigned long keep = flags & IMAGE_ALPHA_PLANE;
    // With no source, AddImage creates a zero-filled item in mode D, with room for an alpha plane
    // when keep is set; CopyTo then fills its pixels.
    unsigned long id = AddImage(application, (unsigned long)layout.width, (unsigned long)layout.height,
                                info ? info->hotX : 0, info ? info->hotY : 0, info ? info->actionX : 0,
                                info ? info->actionY : 0, transparentColour, D | keep, nullptr, nullptr);
    if (!id)
        return 0;
    cCanvas image;
    if (!CreateFromBankImage(application, id, &image, 0)) {
        ReleaseImage(application, id);
        return 0;
    }
    picture.CopyTo(&image);
    if (keep) {
        // The plane follows the bitmap's rows.
        int bits = layout.bitCount == 16 && bitmap->biCompression != BI_BITFIELDS ? 15 : layout.bitCount;
        unsigned long long sizes = DibSize(layout.width, layout.height, bits);
        const unsigned char* plane = reinterpret_cast<const unsigned char*>(bitmap) + (unsigned long)sizes;
        image.SetAlphaPlane(plane, 0);
    }
    // The canvas is released before the checksum so the item is final when it is summed.
    image.Release();
    return ChecksumAndShare(application, BANK_ROW_IMAGES, id, (flags & BANK_SHARE_DUPLICATES) != 0);
}

unsigned long AddSharedImageFromDib(cApplication* application, const ImageInfo* info, const BITMAPINFOHEADER* bitmap)
{
    return AddImageFromDib(application, info, bitmap, 0, BANK_SHARE_DUPLICATES);
}

unsigned long ImageToDib(cApplication* application, unsigned long id, int mode, BITMAPINFOHEADER* out)
{
    ImageItem* image = ImageAt(application, id);
    if (!image)
        return 0;
    // Mode 0 chooses 8 bits for 256-colour items and 24 bits for high-colour ones; any other
    // stored mode returns 0.
    if (mode == 0) {
        switch (image->displayMode) {
        case DISPLAY_MODE_256: mode = DISPLAY_MODE_256; break;
        case DISPLAY_MODE_24:
        case DISPLAY_MODE_15:
        case DISPLAY_MODE_HI16:
        case DISPLAY_MODE_32: mode = DISPLAY_MODE_24; break;
        default: return 0;
        }
    }
    // Only the modes whose bitmaps a view can take: 8 bits, and 24 bits for every high-colour mode.
    if (!ImageModeDepth((unsigned)mode))
        return 0;
    int depth = mode == DISPLAY_MODE_256 ? 8 : 24;
    // A null out makes the call a size query through DibSize.
    if (!out)
        return (unsigned long)DibSize((int)image->width, (int)image->height, depth);
    if (!MakeImageBitmapInfo(application, mode, (int)image->width, (int)image->height, out))
        return 0;
    Owned<cImageSurface> from;
    Owned<cDibView> view;
    from.p = NewImageSurface(application, image);
    view.p = New<cDibView>();
    // Over returns 0 on success; the view then covers the rows that follow the header and table.
    if (!from.p || !view.p || view.p->Over(out, DibBits(out), true) != 0)
        return 0;
    // The whole image is blitted into the bitmap, and the blit's result is returned.
    return (unsigned long)from.p->Blit(view.p, 0, 0, 0, 0, (int)image->width, (int)image->height, 0, 0, 0, 0);
}

void ScaleImageInto(cApplication* application, unsigned long id, int width, int height, void* buffer)
{
    ImageItem* image = ImageAt(application, id);
    // As in AddImage only the low 16 bits count; the buffer must hold a w by h picture at the
    // depth chosen next.
    int w = width & 0xFFFF, h = height & 0xFFFF;
    if (!image || !buffer || w == 0 || h == 0)
        return;
    unsigned D = application->displayMode & 15;
    int depth = D == DISPLAY_MODE_HI16 ? 15 : ImageModeDepth(D);
    SharedPalette* palette = ApplicationPaletteRef(application);
    Owned<cImageSurface> from, to;
    from.p = NewImageSurface(application, image);
    to.p = New<cImageSurface>();
    if (from.p && to.p &&
        to.p->View(static_cast<unsigned char*>(buffer), w, h, depth, palette, image->transparentColour, false))
        from.p->StretchBlit(to.p, 0, 0, w, h, 0, 0, (int)image->width, (int)image->height, 0, 0, 0, 0);
    // The palette reference is released whether or not the view or the stretch worked.
    ReleasePalette(palette);
}

int IsImageBlank(cApplication* application, unsigned long id)
{
    cCanvas canvas;
    // The plain copy lets IsBlank see decoded pixels; 0 is returned both for a picture that is not
    // blank and for an id that cannot be loaded.
    if (!CreateFromBankImage(application, id, &canvas, 1))
        return 0;
    int blank = canvas.IsBlank();
    canvas.Release();
    return blank;
}

namespace {

// The rows of a plain bitmap of 8 bits or more, after the header and its real colour table; null when the
// header is out of bounds or compressed.
unsigned char* PlainDibBits(BITMAPINFOHEADER* header, DibLayout* layout)
{
    // Only uncompressed bitmaps of 8 to 32 bits pass, so the rows are a fixed offset from the
    // header.
    if (!header || header->biBitCount < 8 || header->biBitCount > 32 || header->biCompression != BI_RGB ||
        CheckDibHeader(header, nullptr, layout) != 0)
        return nullptr;
    return reinterpret_cast<unsigned char*>(header) + sizeof(BITMAPINFOHEADER) + layout->tableBytes;
}

}  // namespace

void FillDib(BITMAPINFOHEADER* header, COLORREF colour)
{
    DibLayout layout;
    unsigned char* bits = PlainDibBits(header, &layout);
    if (!bits)
        return;
    Owned<cDibView> view;
    view.p = New<cDibView>();
    // 8-bit bitmaps get true as the third argument; nothing is filled for any bitmap that
    // PlainDibBits refuses.
    if (view.p && view.p->Over(header, bits, header->biBitCount == 8) == 0)
        view.p->FillRect(0, 0, layout.width, layout.height, colour);
}

void RemapDibToApplication(BITMAPINFOHEADER* header, cApplication* application, const unsigned char* map)
{
    DibLayout layout;
    unsigned char* bits = PlainDibBits(header, &layout);
    SharedPalette* palette = ApplicationPalette(application);
    // Only 8-bit bitmaps change, and only when the application has a palette.
    if (!bits || header->biBitCount != 8 || !palette)
        return;
    Owned<cDibView> view;
    view.p = New<cDibView>();
    if (!view.p || view.p->Over(header, bits, true) != 0)
        return;
    // With a map the indexes are rewritten through it; without one SetPalette(palette, 1) moves
    // the pixels onto the application palette.
    if (map)
        view.p->ApplyIndexMap(map);
    else
        view.p->SetPalette(palette, 1);
    // Only the entries the bitmap has room for: a short table is followed by its rows.
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(header + 1);
    // E.g. a 16-entry table gets only the first 16 application colours.
    for (int i = 0; i < layout.colours && i < 256; i++) {
        table[i].rgbRed = palette->entries[i].peRed;
        table[i].rgbGreen = palette->entries[i].peGreen;
        table[i].rgbBlue = palette->entries[i].peBlue;
        table[i].rgbReserved = 0;
    }
}

int BuildIndexMap(unsigned char* map, const LOGPALETTE* target, const LOGPALETTE* source, unsigned short reserveZero)
{
    if (!map || !target || !source)
        return 0;
    // Counts are capped at 256 because each map entry is a single byte.
    int targetCount = target->palNumEntries > 256 ? 256 : target->palNumEntries;
    int sourceCount = source->palNumEntries > 256 ? 256 : source->palNumEntries;
    if (targetCount == 256 && sourceCount == 256) {
        bool same = true;
        for (int i = 0; i < 256 && same; i++) {
            const PALETTEENTRY &a = target->palPalEntry[i], &b = source->palPalEntry[i];
            same = a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
        }
        // Two identical 256-entry palettes need no map: 0 is returned with map untouched, as for
        // an empty target.
        if (same)
            return 0;
    }
    if (targetCount == 0)
        return 0;
    for (int i = 0; i < sourceCount; i++) {
        const PALETTEENTRY& e = source->palPalEntry[i];
        COLORREF c = RGB(e.peRed, e.peGreen, e.peBlue);
        // With reserveZero every source entry but 0 is matched against target entries 1 and up and
        // never maps to 0, e.g. a nearest offset of 4 stores 5; a one-entry target gives 0.
        if (reserveZero && i > 0)
            map[i] = targetCount > 1 ? (unsigned char)(1 + NearestEntry(target->palPalEntry + 1, targetCount - 1, c)) : 0;
        else
            map[i] = (unsigned char)NearestEntry(target->palPalEntry, targetCount, c);
    }
    // map holds one byte for each source entry up to sourceCount; later entries are not written.
    return 1;
}
