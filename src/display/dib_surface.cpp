// DIB-section surfaces. Their coordinates are the bitmap's pixels; the memory context's window origin follows the
// canvas position, so a host drawing through GetDC uses its own coordinates, and every GDI call made here on
// backend coordinates adds the origin back first.
#include "dib_surface.h"

#include "palette/palette.h"
#include "surface/mem_surface.h"
#include "surface/surface_size.h"

namespace kx {

// Copies the palette into RGBQUAD order, blue before red; slots at or past palette->count are
// filled with black, so all 256 quads are always defined whatever the count.
void PaletteToQuads(const SharedPalette* palette, RGBQUAD quads[256])
{
    for (int i = 0; i < 256; i++) {
        const PALETTEENTRY& e = palette->entries[i];
        quads[i] = i < (int)palette->count ? RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0} : RGBQUAD{0, 0, 0, 0};
    }
}

// A DIB has no 15-bit count: a 15-bit surface is stored as 16-bit pixels, which GDI reads as 5-5-5
// under BI_RGB.
static int BitCountOf(int depth) { return depth == 15 ? 16 : depth; }

cDibSurface::~cDibSurface()
{
    // The memory context goes first: a bitmap still selected into a context cannot be deleted.
    CloseMemoryDC();
    if (bitmap_) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
        // Both pixel pointers pointed into the section's memory, which is gone now.
        d.pixelBlock = d.rowZero = nullptr;
    }
}

int cDibSurface::InitFormat(int depth)
{
    if (!cSurfaceBackend::InitFormat(depth))
        return 0;
    // The header's height stays positive, so GDI lays the rows out bottom-up, last row first.
    d.bottomUp = 1;
    header_ = BITMAPINFOHEADER{};
    header_.biSize = sizeof(BITMAPINFOHEADER);
    header_.biPlanes = 1;
    header_.biBitCount = (WORD)BitCountOf(depth);
    header_.biCompression = BI_RGB;
    return 1;
}

// Builds a surface of type Surface with this one's format and window, backed by a DIB section made
// through a context compatible with the window's; with keepDC the context stays open with the
// bitmap selected. Returns null when any step fails.
template <class Surface>
cSurfaceBackend* cDibSurface::MakeLike(int width, int height, bool keepDC)
{
    SurfaceSize size;
    // GDI puts DIB rows on 4-byte boundaries, so size.pitch must match that layout for the row
    // arithmetic below to land on real rows.
    if (!ComputeSurfaceSize(width, height, header_.biBitCount, 4, &size))
        return nullptr;
    Surface* made = New<Surface>();
    if (!made)
        return nullptr;
    CopyFormat(made, this);
    made->d.bottomUp = 1;
    made->window_ = window_;
    made->header_ = header_;
    made->header_.biWidth = width;
    made->header_.biHeight = height;
    made->header_.biSizeImage = size.bytes;

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header = made->header_;
    UINT usage = DIB_RGB_COLORS;
    if (header_.biBitCount > 8) {
        // Depth 16 needs BI_BITFIELDS with 5-6-5 masks, which sit in the first three colour slots;
        // depth 15 keeps BI_RGB, which GDI reads as 5-5-5.
        if (d.depth == 16) {
            static const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
            info.header.biCompression = BI_BITFIELDS;
            memcpy(info.colours, masks, sizeof masks);
        }
    } else if (d.palette) {
        PaletteToQuads(d.palette, info.colours);
    } else {
        // With no palette, DIB_PAL_COLORS and identity indices make pixel value i mean entry i of
        // the logical palette selected in the context. For 8 bits that is 256 WORDs, 512 bytes,
        // well inside the colour table.
        WORD* indices = reinterpret_cast<WORD*>(info.colours);
        for (int i = 0; i < (1 << header_.biBitCount); i++)
            indices[i] = (WORD)i;
        usage = DIB_PAL_COLORS;
    }

    // With a null window_ this is the screen's context.
    HDC windowDC = ::GetDC(window_);
    HDC memory = windowDC ? CreateCompatibleDC(windowDC) : nullptr;
    void* bits = nullptr;
    made->bitmap_ = memory ? CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(&info), usage, &bits, nullptr, 0)
                           : nullptr;
    bool ok = made->bitmap_ && bits;
    if (ok) {
        made->d.pixelBlock = static_cast<unsigned char*>(bits);
        made->d.width = width;
        made->d.height = height;
        made->d.pitch = size.pitch;
        // Bottom-up storage puts row 0 at the end of the block and steps back one pitch per row.
        // Height 4 and pitch 32 give rowZero = block + 96, with row 1 at block + 64.
        made->d.rowStep = -size.pitch;
        made->d.rowZero = made->d.pixelBlock + (size_t)(height - 1) * size.pitch;
        made->ResetClipRect();
    }
    if (ok && keepDC) {
        // On success the kept context passes to made->dc_, and memory is nulled so the cleanup
        // below does not delete it.
        made->previousObject_ = SelectObject(memory, made->bitmap_);
        ok = made->previousObject_ && made->previousObject_ != HGDI_ERROR;
        if (ok) {
            made->dc_ = memory;
            memory = nullptr;
            if (header_.biBitCount <= 8 && d.palette)
                SetDIBColorTable(made->dc_, 0, 1u << header_.biBitCount, info.colours);
        } else {
            made->previousObject_ = nullptr;
        }
    }
    if (memory)
        DeleteDC(memory);
    if (windowDC)
        ::ReleaseDC(window_, windowDC);
    // made is discarded through Destroy, so a failed creation hands back no half-built surface.
    if (!ok) {
        made->Destroy(1);
        return nullptr;
    }
    return made;
}

cSurfaceBackend* cDibSurface::MakeInstance(int width, int height)
{
    return MakeLike<cDibSurface>(width, height, false);
}

cSurfaceBackend* cDibKeptDCSurface::MakeInstance(int width, int height)
{
    return MakeLike<cDibKeptDCSurface>(width, height, true);
}

// Opens a memory context on the bitmap, loads the palette into the DIB colour table for 8 bits or
// fewer, and sets the window origin to the canvas position. The window context only serves as the
// model and is released at once.
HDC cDibSurface::OpenMemoryDC()
{
    if (!bitmap_)
        return nullptr;
    HDC windowDC = ::GetDC(window_);
    if (!windowDC)
        return nullptr;
    HDC memory = CreateCompatibleDC(windowDC);
    ::ReleaseDC(window_, windowDC);
    if (!memory)
        return nullptr;
    HGDIOBJ previous = SelectObject(memory, bitmap_);
    if (!previous || previous == HGDI_ERROR) {
        DeleteDC(memory);
        return nullptr;
    }
    if (header_.biBitCount <= 8 && d.palette) {
        RGBQUAD quads[256];
        PaletteToQuads(d.palette, quads);
        SetDIBColorTable(memory, 0, 1u << header_.biBitCount, quads);
    }
    SetWindowOrgEx(memory, originX_, originY_, nullptr);
    previousObject_ = previous;
    dc_ = memory;
    return dc_;
}

void cDibSurface::CloseMemoryDC()
{
    if (!dc_)
        return;
    // Selecting the previous object back frees the bitmap for deletion or later selection.
    if (previousObject_)
        SelectObject(dc_, previousObject_);
    DeleteDC(dc_);
    dc_ = nullptr;
    previousObject_ = nullptr;
}

// The argument to ReleaseDC is unused: it closes whatever context dc_ holds.
HDC cDibSurface::GetDC() { return dc_ ? dc_ : OpenMemoryDC(); }

void cDibSurface::ReleaseDC(HDC) { CloseMemoryDC(); }

void cDibSurface::SetOrigin(int x, int y)
{
    originX_ = x;
    originY_ = y;
}

// A kept context lives on, so its origin must follow at once; a plain surface applies the origin
// only when OpenMemoryDC runs.
void cDibKeptDCSurface::SetOrigin(int x, int y)
{
    cDibSurface::SetOrigin(x, y);
    if (dc_)
        SetWindowOrgEx(dc_, x, y, nullptr);
}

unsigned long cDibSurface::GetOrigin()
{
    // y goes in the high 16 bits and x in the low 16: (3, 2) packs to 0x00020003, and a negative x
    // keeps only its low 16 bits.
    return (unsigned long)originY_ << 16 | (unsigned long)(originX_ & 0xFFFF);
}

int cDibSurface::AttachWindow(HWND window)
{
    int done = cSurfaceBackend::AttachWindow(window);
    if (done)
        window_ = window;
    return done;
}

int cDibSurface::SetPalette(SharedPalette* palette, int remap)
{
    int done = cSurfaceBackend::SetPalette(palette, remap);
    // Only an open 8-bit context needs its colour table reloaded now; closed contexts get the
    // table when they are opened.
    if (done && d.depth == 8 && dc_ && d.palette) {
        RGBQUAD quads[256];
        PaletteToQuads(d.palette, quads);
        SetDIBColorTable(dc_, 0, d.palette->count, quads);
    }
    return done;
}

// --- copies through GDI ---

int cDibSurface::BlitFromDevice(int dx, int dy, HDC source, int sx, int sy, int width, int height, int, int,
                                unsigned long)
{
    return StretchFromDevice(dx, dy, width, height, source, sx, sy, width, height, 0, 0, 0);
}

int cDibSurface::StretchFromDevice(int dx, int dy, int dw, int dh, HDC source, int sx, int sy, int sw, int sh, int,
                                   int, unsigned long)
{
    if (!source)
        return 0;
    HDC own = GetDC();
    // The context's window origin is the canvas position, so backend coordinates gain it back:
    // with origin (100, 50), dx 0 becomes logical x 100, which is bitmap column 0.
    bool done = own && GdiCopy(own, dx + originX_, dy + originY_, dw, dh, source, sx, sy, sw, sh);
    if (own)
        ReleaseDC(own);
    return done ? 1 : 0;
}

int cDibSurface::Blit(cSurfaceBackend* destination, int dx, int dy, int sx, int sy, int width, int height, int mode,
                      int effect, unsigned long parameter, unsigned long flags)
{
    // Only device-only destinations go through GDI; any other destination takes the software path.
    if (!destination || !destination->IsDeviceOnly())
        return cSurfaceBackend::Blit(destination, dx, dy, sx, sy, width, height, mode, effect, parameter, flags);
    return CopyToDevice(this, originX_, originY_, destination, dx, dy, width, height, sx, sy, width, height);
}

int cDibSurface::StretchBlit(cSurfaceBackend* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                             int sh, int mode, int effect, unsigned long parameter, unsigned long flags)
{
    if (!destination || !destination->IsDeviceOnly())
        return cSurfaceBackend::StretchBlit(destination, dx, dy, dw, dh, sx, sy, sw, sh, mode, effect, parameter,
                                            flags);
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return 0;
    // Only a shrink along both axes goes through the software stretch; any other size goes to GDI
    // directly.
    if (dw < sw && dh < sh) {
        // GDI's shrink drops whole rows and columns; the software stretch weighs them, so the picture survives.
        cSurfaceBackend* shrunk = MakeInstance(dw, dh);
        if (!shrunk)
            return 0;
        int done = cSurfaceBackend::StretchBlit(shrunk, 0, 0, dw, dh, sx, sy, sw, sh, 0, 0, 0, flags) &&
                   shrunk->Blit(destination, dx, dy, 0, 0, dw, dh, mode, effect, parameter, 0);
        shrunk->Destroy(1);
        return done ? 1 : 0;
    }
    return CopyToDevice(this, originX_, originY_, destination, dx, dy, dw, dh, sx, sy, sw, sh);
}

// --- display modes ---

void cDibSurface::EnumDisplayModes(DisplayModeCallback callback, void* user)
{
    if (!callback)
        return;
    // Modes are numbered from 0 until the system has no more; a callback that returns 0 also ends
    // the walk.
    for (DWORD number = 0;; number++) {
        DEVMODEA mode = {};
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, number, &mode))
            return;
        DisplayModeRecord record = {(int)mode.dmPelsWidth, (int)mode.dmPelsHeight, (int)mode.dmBitsPerPel};
        if (!callback(&record, user))
            return;
    }
}

// Anything else is a host's mistake, not a mode to ask the system for.
bool IsDisplayBitCount(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

void CoverScreen(HWND window, int width, int height)
{
    // A popup style drops the caption and border, and the window then covers the whole mode from
    // (0, 0).
    SetWindowLongA(window, GWL_STYLE, (LONG)(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_SHOWWINDOW | SWP_NOZORDER);
}

void GiveWindowBack(HWND window, LONG style, const RECT& rect)
{
    SetWindowLongA(window, GWL_STYLE, style);
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_SHOWWINDOW | SWP_NOZORDER);
}

int cDibSurface::SetDisplayMode(HWND window, int width, int height, int bits)
{
    if (width <= 0 || height <= 0 || !IsDisplayBitCount(bits))
        return 0;
    if (!modeChanged_) {
        // Only the first change saves: a second one before a restore must not forget the original settings.
        if (window)
            GetWindowRect(window, &savedWindowRect_);
        savedMode_ = DEVMODEA{};
        savedMode_.dmSize = sizeof savedMode_;
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &savedMode_);
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = (DWORD)bits;
    mode.dmPelsWidth = (DWORD)width;
    mode.dmPelsHeight = (DWORD)height;
    // CDS_FULLSCREEN makes the change temporary and leaves the stored settings alone.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
        return 0;
    if (window) {
        // The style is kept only on the first change, by the same rule as the saved rect and mode.
        if (!modeChanged_)
            savedStyle_ = GetWindowLongA(window, GWL_STYLE);
        CoverScreen(window, width, height);
    }
    modeChanged_ = 1;
    return 1;
}

void cDibSurface::RestoreDisplayMode(HWND window)
{
    if (!modeChanged_)
        return;
    // A refused restore keeps the change in force, so that a later call can still bring the settings back.
    if (ChangeDisplaySettingsA(&savedMode_, 0) != DISP_CHANGE_SUCCESSFUL)
        return;
    if (window)
        GiveWindowBack(window, savedStyle_, savedWindowRect_);
    modeChanged_ = 0;
}

void cDibSurface::CopyDisplayState(cSurfaceBackend* other)
{
    if (!other || other == this)
        return;
    // Only DIB kinds are accepted, since the static_cast below needs a cDibSurface. This lets a
    // new surface undo a mode change that another one made.
    int kind = other->GetKind();
    if (kind != SURFACE_KIND_DIB && kind != SURFACE_KIND_DIB_KEPT_DC)
        return;
    const cDibSurface* from = static_cast<const cDibSurface*>(other);
    modeChanged_ = from->modeChanged_;
    savedWindowRect_ = from->savedWindowRect_;
    savedMode_ = from->savedMode_;
    savedStyle_ = from->savedStyle_;
}

}  // namespace kx
