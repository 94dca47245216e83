// DirectDraw surfaces: the pixels of a DirectDraw surface, reached by locking it, so that the software kernels still
// do all pixel work while copies to the screen, fills and flips are the driver's. cDDSurface lets the driver place
// off-screen surfaces where it likes; cDDSystemSurface forces them into system memory. Each thread has its own
// DirectDraw object and primary surface, kept in a registry under the library lock.
#pragma once

#include <ddraw.h>

#include "window_surface.h"

namespace kx {

// --- the per-thread registry (library lock) ---
IDirectDraw2* ThreadDirectDraw();
IDirectDrawSurface* ThreadPrimary();
// Replaces both pointers of the calling thread's entry, or adds one. The registry holds no references of its own.
bool RegisterThreadDirectDraw(IDirectDraw2* object, IDirectDrawSurface* primary);
void UnregisterThreadDirectDraw();
// Releases the calling thread's primary and object and forgets them; run at library termination.
void ReleaseThreadDirectDraw();
// The number of threads with an entry, for tests.
int CountThreadDirectDraw();

// --- module state ---
void RecordDirectDrawDepth(int depth);
void SetFullScreen(bool on, int width, int height);
// The size of the full-screen mode; true while it is in force.
bool FullScreenSize(int* width, int* height);

// The 28-byte record GetDeviceInfo fills (in the 32-bit build).
struct DDDeviceInfo {
    unsigned long size;
    IDirectDraw2* object;
    IDirectDrawSurface* primary;
    IDirectDrawSurface* surface;
    IDirectDrawClipper* clipper;
    IUnknown* extra;
    unsigned long video;
};
#if KX_ABI32
static_assert(sizeof(DDDeviceInfo) == 28);
#endif

class cDDSurface : public cSurfaceBackend {
public:
    cDDSurface() = default;
    ~cDDSurface();

    void Destroy(unsigned flags) override { DestroyBackend(this, flags); }
    cSurfaceBackend* MakeInstance(int width, int height) override;
    cSurfaceBackend* MakeScreenInstance() override;
    int IsScreenInstance() override { return isScreen_; }
    void EnumDisplayModes(DisplayModeCallback callback, void* user) override;
    int SetDisplayMode(HWND window, int width, int height, int depth) override;
    void RestoreDisplayMode(HWND window) override;
    void CopyDisplayState(cSurfaceBackend* other) override;
    int WaitVerticalBlank() override;
    int GetScanLine() override;
    int InitFormat(int depth) override { return cSurfaceBackend::InitFormat(depth); }
    int GetKind() override { return SURFACE_KIND_DDRAW; }
    int GetDeviceInfo(void* record) override;
    void SetOrigin(int x, int y) override;
    unsigned long GetOrigin() override;
    int IsPositioned() override { return 1; }
    int Lock() override;
    void Unlock() override;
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
    int FillRectIndex(int x, int y, int width, int height, int index) override;
    int FillRect(int x, int y, int width, int height, COLORREF colour) override;
    int AttachWindow(HWND window) override;
    void RestoreSurface() override;

    IDirectDrawSurface* Surface() const { return surface_; }
    int ModeChanged() const { return modeChanged_; }
    int State() const { return state_; }

protected:
    template <class Surface>
    cSurfaceBackend* MakeLike(int width, int height, DWORD caps);
    // The back buffer of the thread's primary, fetched again (a flip or a restore may have changed it); the one
    // reference this surface holds moves to it. False when there is none.
    bool FetchBackBuffer();
    // Restores this surface and the primary when the driver has lost them; false when either stays lost.
    bool RestoreLost();
    void SetClipperOnPrimary();
    void ReleaseSurfaceObjects();
    // A colour-fill Blt of the clipped rectangle; 0 when nothing was filled.
    int HardwareFill(int x, int y, int width, int height, unsigned long native);

    IDirectDrawSurface* surface_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
    IUnknown* extra_ = nullptr;
    int isScreen_ = 0;
    HDC dc_ = nullptr;
    int originX_ = 0;
    int originY_ = 0;
    HWND window_ = nullptr;
    int state_ = 0;  // 0 idle, 1 pixels locked, 2 device context held
    int dcCount_ = 0;
    int lockCount_ = 0;
    int modeChanged_ = 0;
    RECT savedWindowRect_ = {};
    LONG savedStyle_ = 0;
};

class cDDSystemSurface : public cDDSurface {
public:
    cDDSystemSurface() = default;
    void Destroy(unsigned flags) override { DestroyBackend(this, flags); }
    cSurfaceBackend* MakeInstance(int width, int height) override;
    int GetKind() override { return SURFACE_KIND_DDRAW_SYSTEM; }
};

// Depth and format of a DirectDraw pixel format: 8, 15, 16, 24 or 32; 0 for a format the kernels cannot draw.
int DepthOfPixelFormat(const DDPIXELFORMAT& format);

}  // namespace kx
