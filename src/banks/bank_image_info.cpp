// The image row's references and information: what hosts learn about an image without touching its pixels, and
// the sizes and bitmap headers they need to hold one.
#include <windows.h>
#include <string.h>

#include "bank_rows.h"
#include "image_layout.h"
#include "rotate_box.h"
#include "kalvex2/palette.h"
#include "library/library.h"

using namespace kx;

// Returns BankAddRef's count for the image row unchanged, with no effect on the mask rows that
// ReleaseImage also touches.
long AddRefImage(cApplication* application, unsigned long id)
{
    return BankAddRef(application, BANK_ROW_IMAGES, id);
}

long ReleaseImage(cApplication* application, unsigned long id)
{
    // Any nonzero count leaves both mask rows as they are, so the masks outlive each release but
    // the last.
    long count = BankRelease(application, BANK_ROW_IMAGES, id);
    // Masks are derived data: they go with their image (and with an id whose image is already gone).
    if (count == 0)
        ReleaseImageMasks(application, id);
    return count;
}

long ReleaseImageMasks(cApplication* application, unsigned long id)
{
    // The top-mask row is released under the same id as the mask row; its count is dropped and
    // only the mask row's count is returned.
    BankRelease(application, BANK_ROW_TOP_MASKS, id);
    return BankRelease(application, BANK_ROW_MASKS, id);
}

int GetImageInfo(cApplication* application, unsigned long id, ImageInfo* out)
{
    ImageItem* image = ImageAt(application, id);
    if (!image || !out)
        return 0;
    // Zeroed first, so every ImageInfo field not set below reads 0; out is left untouched when the
    // id does not resolve or out is null.
    memset(out, 0, sizeof(*out));
    out->checksum = (long)image->item.checksum;
    out->references = image->item.references;
    out->dataSize = (long)image->item.dataSize;
    out->width = (short)image->width;
    out->height = (short)image->height;
    out->displayMode = (unsigned char)image->displayMode;
    out->flags = (unsigned char)image->flags;
    out->hotX = (short)image->hotX;
    out->hotY = (short)image->hotY;
    out->actionX = (short)image->actionX;
    out->actionY = (short)image->actionY;
    out->transparentColour = image->transparentColour;
    return 1;
}

int GetImageInfoTransformed(cApplication* application, unsigned long id, int angle, float scaleX, float scaleY,
                            ImageInfo* out)
{
    ImageItem* image = ImageAt(application, id);
    if (!image || !out)
        return 0;
    // checksum and dataSize stay 0 from the memset, since the transformed sizes match no stored
    // item.
    memset(out, 0, sizeof(*out));
    out->references = image->item.references;
    out->displayMode = (unsigned char)image->displayMode;
    out->flags = (unsigned char)image->flags;
    out->transparentColour = image->transparentColour;
    int w = (int)image->width, h = (int)image->height;
    int hx = (int)image->hotX, hy = (int)image->hotY, ax = (int)image->actionX, ay = (int)image->actionY;
    // A scale of exactly 1 skips the multiply; otherwise the (int) casts truncate toward zero,
    // e.g. width 101 at scaleX 0.5 gives 50.5 and then 50, and a hot spot at 7 gives 3.
    if (scaleX != 1.0f) {
        long double sx = scaleX;
        w = (int)(w * sx);
        hx = (int)(hx * sx);
        ax = (int)(ax * sx);
    }
    if (scaleY != 1.0f) {
        long double sy = scaleY;
        h = (int)(h * sy);
        hy = (int)(hy * sy);
        ay = (int)(ay * sy);
    }
    // Rotation runs after scaling, so RotateBox sees the already scaled box and points; angle 0
    // keeps the scaled values as they are.
    if (angle != 0) {
        RotatedBox box = RotateBox(w, h, hx, hy, ax, ay, angle);
        w = box.width;
        h = box.height;
        hx = box.pivotX;
        hy = box.pivotY;
        ax = box.pointX;
        ay = box.pointY;
    }
    out->width = (short)w;
    out->height = (short)h;
    out->hotX = (short)hx;
    out->hotY = (short)hy;
    out->actionX = (short)ax;
    out->actionY = (short)ay;
    return 1;
}

unsigned long GetImageDataSize(int width, int height, unsigned long flags)
{
    // Both bad sizes and sizes past kMaxImageBytes return 0, so 0 cannot tell "nothing" from "too
    // big".
    if (width <= 0 || height <= 0)
        return 0;
    // The low four flag bits pick the display mode, and the 64-bit products cannot overflow before
    // the cap is checked.
    uint64_t bytes = ImagePixelBytes((uint64_t)width, (uint64_t)height, flags & 15);
    if (flags & IMAGE_ALPHA_PLANE)
        bytes += AlphaPlaneBytes((uint64_t)width, (uint64_t)height);
    return bytes > kMaxImageBytes ? 0 : (unsigned long)bytes;
}

unsigned long long MakeImageBitmapInfo(cApplication* application, int mode, int width, int height,
                                       BITMAPINFOHEADER* out)
{
    // High-colour images become 24-bit bitmaps: every reader takes those, not every reader takes 5-6-5 fields.
    if (mode == DISPLAY_MODE_15 || mode == DISPLAY_MODE_HI16 || mode == DISPLAY_MODE_32)
        mode = DISPLAY_MODE_24;
    // DisplayModeBits gives 0 for a mode it does not know, and that returns 0 with out untouched.
    int bits = DisplayModeBits(mode);
    if (!bits || width <= 0 || height <= 0)
        return 0;
    // Rows are padded to whole 32-bit words, e.g. width 10 at 24 bits: 240 bits plus 31 is 271,
    // divided by 32 gives 8 words, so 32 bytes per row.
    uint64_t imageBytes = (((uint64_t)width * bits + 31) / 32) * 4 * (uint64_t)height;
    // Only depths of 8 bits or less get a colour table of 4 bytes per entry, e.g. 8 bits gives 4
    // << 8 = 1024 bytes.
    uint64_t tableBytes = bits <= 8 ? 4ull << bits : 0;
    uint64_t total = sizeof(BITMAPINFOHEADER) + tableBytes + imageBytes;
    if (total > kMaxImageBytes)
        return 0;
    // With out null the call only measures; otherwise the caller's buffer must hold the header
    // plus tableBytes, because the table is written right after the header.
    if (out) {
        memset(out, 0, sizeof(*out));
        out->biSize = sizeof(BITMAPINFOHEADER);
        out->biWidth = width;
        out->biHeight = height;
        out->biPlanes = 1;
        out->biBitCount = (WORD)bits;
        out->biSizeImage = (DWORD)imageBytes;
        if (tableBytes) {
            RGBQUAD* table = reinterpret_cast<RGBQUAD*>(out + 1);
            memset(table, 0, (size_t)tableBytes);
            struct {
                WORD version, count;
                PALETTEENTRY entries[256];
            } palette;
            // Entries past the palette's count stay zero from the memset; the loop also stops at
            // the table's own entry count.
            int count = GetModePalette(reinterpret_cast<LOGPALETTE*>(&palette), mode, application);
            int limit = (int)(tableBytes / 4);
            for (int i = 0; i < count && i < limit; i++) {
                table[i].rgbRed = palette.entries[i].peRed;
                table[i].rgbGreen = palette.entries[i].peGreen;
                table[i].rgbBlue = palette.entries[i].peBlue;
            }
        }
    }
    // The high 32 bits carry the table size and the low 32 bits the total of header, table and
    // rows, so a caller can split the two without a second call.
    return (unsigned long long)tableBytes << 32 | (unsigned long)total;
}
