// DIB-section surfaces: the pixels live in a device-independent bitmap section, so the software kernels write them
// directly while GDI draws the same bitmap through a memory device context. cDibSurface makes that context only
// between GetDC and ReleaseDC; cDibKeptDCSurface keeps it for its whole life. Both carry the display-mode
// operations (enumerate, change, restore).
#pragma once

#include "window_surface.h"

namespace kx {

class cDibSurface : public cSurfaceBackend {
public:
    cDibSurface() = default;
    ~cDibSurface();

    void Destroy(unsigned flags) override { DestroyBackend(this, flags); }
    cSurfaceBackend* MakeInstance(int width, int height) override;
    void EnumDisplayModes(DisplayModeCallback callback, void* user) override;
    int SetDisplayMode(HWND window, int width, int height, int depth) override;
    void RestoreDisplayMode(HWND window) override;
    void CopyDisplayState(cSurfaceBackend* other) override;
    int InitFormat(int depth) override;
    int GetKind() override { return SURFACE_KIND_DIB; }
    void SetOrigin(int x, int y) override;
    unsigned long GetOrigin() override;
    int IsPositioned() override { return 1; }
    HDC GetDC() override;
    void ReleaseDC(HDC dc) override;
    int BlitFromDevice(int dx, int dy, HDC source, int sx, int sy, int width, int height, int mode, int effect,
                       unsigned long parameter) override;
    int Blit(cSurfaceBackend* destination, int dx, int dy, int sx, int sy, int width, int height, int mode,
             int effect, unsigned long parameter, unsigned long flags) override;
    int StretchFromDevice(int dx, int dy, int dw, int dh, HDC source, int sx, int sy, int sw, int sh, int mode,
                          int effect, unsigned long parameter) override;
    int StretchBlit(cSurfaceBackend* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                    int mode, int effect, unsigned long parameter, unsigned long flags) override;
    int SetPalette(SharedPalette* palette, int remap) override;
    int AttachWindow(HWND window) override;

    // What RestoreDisplayMode would give back; for tests and CopyDisplayState.
    int ModeChanged() const { return modeChanged_; }
    HBITMAP Bitmap() const { return bitmap_; }
    const BITMAPINFOHEADER& Header() const { return header_; }

protected:
    // Builds a new surface of this one's class and format around a fresh DIB section; null on any failure.
    template <class Surface>
    cSurfaceBackend* MakeLike(int width, int height, bool keepDC);
    // Selects the bitmap into a new memory context compatible with the window's (the screen's without one) and
    // loads the palette's colours at 8 bits; null when any step fails, with nothing left behind.
    HDC OpenMemoryDC();
    void CloseMemoryDC();

    HDC dc_ = nullptr;
    int originX_ = 0;
    int originY_ = 0;
    HWND window_ = nullptr;
    BITMAPINFOHEADER header_ = {};
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousObject_ = nullptr;
    int modeChanged_ = 0;
    RECT savedWindowRect_ = {};
    DEVMODEA savedMode_ = {};
    LONG savedStyle_ = 0;
};

class cDibKeptDCSurface : public cDibSurface {
public:
    cDibKeptDCSurface() = default;
    void Destroy(unsigned flags) override { DestroyBackend(this, flags); }
    cSurfaceBackend* MakeInstance(int width, int height) override;
    int GetKind() override { return SURFACE_KIND_DIB_KEPT_DC; }
    void SetOrigin(int x, int y) override;
    HDC GetDC() override { return dc_; }
    void ReleaseDC(HDC) override {}
};

// Whether a display mode set through this DIB or DirectDraw backend is still in force (a refused restore keeps it).
bool DisplayModeChangeInForce(cSurfaceBackend* backend);
// The bit counts a display mode can have.
bool IsDisplayBitCount(int bits);
// A window made to cover a full-screen mode of width x height (pop-up, at the screen's corner), and given back its
// style and rectangle afterwards.
void CoverScreen(HWND window, int width, int height);
void GiveWindowBack(HWND window, LONG style, const RECT& rect);

// The palette's colours as a DIB colour table (blue, green, red, 0); the unused entries black.
void PaletteToQuads(const SharedPalette* palette, RGBQUAD quads[256]);

}  // namespace kx
