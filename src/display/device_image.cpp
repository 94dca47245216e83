// CopyDeviceImage: a picture from one device context to another through a device-independent copy, so that the
// two contexts need not share a format (a window to a printer, a screen to a metafile).
#include "surface/backend.h"
#include "surface/surface_size.h"

namespace {

void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The bitmap's rows as GDI gives them, with the header and colour table that describe them; false when any step
// fails. `info` must hold a header and 256 colours.
bool ReadRows(HDC memory, HBITMAP bitmap, BITMAPINFO* info, void** rows)
{
    if (!GetDIBits(memory, bitmap, 0, (UINT)info->bmiHeader.biHeight, nullptr, info, DIB_RGB_COLORS))
        return false;
    // A size of 0 would allocate nothing and let the second call write past it.
    DWORD bytes = info->bmiHeader.biSizeImage;
    kx::SurfaceSize size;
    if (bytes == 0 || !kx::ComputeSurfaceSize(info->bmiHeader.biWidth, info->bmiHeader.biHeight,
                                              info->bmiHeader.biBitCount, 4, &size) ||
        bytes < size.bytes)
        return false;
    if (!AllocRetry(bytes, rows))
        return false;
    return GetDIBits(memory, bitmap, 0, (UINT)info->bmiHeader.biHeight, *rows, info, DIB_RGB_COLORS) != 0;
}

}  // namespace

int CopyDeviceImage(HDC source, HDC destination, int sx, int sy, int dx, int dy, int sw, int sh, int dw, int dh,
                    int pumpMessages, int keepAspect)
{
    if (pumpMessages)
        PumpMessages();
    if (!source || !destination || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return 0;
    if (keepAspect) {
        double scale = (double)dw / sw < (double)dh / sh ? (double)dw / sw : (double)dh / sh;
        dw = (int)(sw * scale);
        dh = (int)(sh * scale);
        if (dw <= 0 || dh <= 0)
            return 0;
    }
    HDC memory = CreateCompatibleDC(source);
    if (!memory)
        return 0;
    HBITMAP bitmap = CreateCompatibleBitmap(source, sw, sh);
    HGDIOBJ previous = bitmap ? SelectObject(memory, bitmap) : nullptr;
    int result = 0;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    void* rows = nullptr;
    // The copy starts at the source's (sx, sy): the rows read back are then the requested rectangle exactly.
    if (previous && previous != HGDI_ERROR && BitBlt(memory, 0, 0, sw, sh, source, sx, sy, SRCCOPY)) {
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = sw;
        info.header.biHeight = sh;
        info.header.biPlanes = (WORD)GetDeviceCaps(source, PLANES);
        info.header.biBitCount = (WORD)GetDeviceCaps(source, BITSPIXEL);
        // Select the bitmap out: GetDIBits wants a bitmap that no context holds.
        SelectObject(memory, previous);
        if (ReadRows(memory, bitmap, reinterpret_cast<BITMAPINFO*>(&info), &rows)) {
            HPALETTE palette = nullptr, previousPalette = nullptr;
            int bits = info.header.biBitCount;
            if (bits <= 8) {
                struct {
                    WORD version;
                    WORD count;
                    PALETTEENTRY entries[256];
                } logical = {0x300, (WORD)(1 << bits), {}};
                for (int i = 0; i < logical.count; i++)
                    logical.entries[i] = PALETTEENTRY{info.colours[i].rgbRed, info.colours[i].rgbGreen,
                                                      info.colours[i].rgbBlue, 0};
                palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
                if (palette) {
                    previousPalette = SelectPalette(destination, palette, TRUE);
                    RealizePalette(destination);
                }
            }
            result = StretchDIBits(destination, dx, dy, dw, dh, 0, 0, sw, sh, rows,
                                   reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY) != 0;
            if (palette) {
                // The destination must not keep a palette that is about to be deleted.
                SelectPalette(destination, previousPalette, TRUE);
                DeleteObject(palette);
            }
        }
        previous = nullptr;
    }
    FreeAndNull(&rows);
    if (previous && previous != HGDI_ERROR)
        SelectObject(memory, previous);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    return result;
}
