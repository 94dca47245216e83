// DirectDraw back-ends. A surface is idle, locked (pixels reachable by the kernels) or holding its device context;
// the two exclude each other. Copies to a window go to the primary surface through the surface's clipper; copies
// between two idle DirectDraw surfaces and solid fills are the driver's; everything else is the software path on
// the locked pixels.
#include "ddraw_surface.h"

#include "kernels/palette_index.h"
#include "kernels/pixel_formats.h"
#include "palette/palette.h"
#include "surface/blit_support.h"
#include "surface/mem_surface.h"
#include "surface/surface_size.h"

#include "dib_surface.h"

namespace kx {

namespace {

// The clipper set on the primary last, so that it is set only when it changes.
IDirectDrawClipper* g_currentClipper = nullptr;

// Sent with OutputDebugStringA when MakeLike or AttachWindow fails; nothing else reports these
// failures.
const char kMakeFailed[] = ">> cDDSurface::MakeInstance failed!\n";
const char kAttachFailed[] = ">> cDDSurface::AttachWindow didn't succeed!\n";

// The caller owns the returned IDirectDraw2 reference; the first interface is released whether or
// not the query succeeds. The normal cooperative level is set with no window, so nothing is
// exclusive yet.
bool NewDirectDraw(IDirectDraw2** out)
{
    IDirectDraw* first = nullptr;
    if (DirectDrawCreate(nullptr, &first, nullptr) != DD_OK || !first)
        return false;
    if (first->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK) {
        first->Release();
        return false;
    }
    HRESULT result = first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(out));
    first->Release();
    return result == DD_OK && *out;
}

// With a back buffer, a flipping chain of one back buffer is asked for; the driver may refuse it,
// and callers then retry without one. Returns null on any failure.
IDirectDrawSurface* NewPrimary(IDirectDraw2* object, bool withBackBuffer)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (withBackBuffer) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    }
    IDirectDrawSurface* primary = nullptr;
    if (object->CreateSurface(&desc, &primary, nullptr) != DD_OK)
        return nullptr;
    return primary;
}

// Width and height are taken as given; the caps pick video or system memory.
IDirectDrawSurface* NewOffscreen(IDirectDraw2* object, int width, int height, DWORD caps)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = (DWORD)width;
    desc.dwHeight = (DWORD)height;
    desc.ddsCaps.dwCaps = caps;
    IDirectDrawSurface* surface = nullptr;
    if (object->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    return surface;
}

// Climbs GetParent until there is no parent; a null window stays null.
HWND TopLevel(HWND window)
{
    for (HWND parent = window ? GetParent(window) : nullptr; parent; parent = GetParent(window))
        window = parent;
    return window;
}

// The record is cleared even without a primary, so the next SetClipperOnPrimary always sets its
// clipper again.
void ClearPrimaryClipper()
{
    IDirectDrawSurface* primary = ThreadPrimary();
    if (primary)
        primary->SetClipper(nullptr);
    g_currentClipper = nullptr;
}

// The surface's native value of a colour (8 bits: the nearest palette index, or the index itself with bit 24).
unsigned long NativeColour(const SurfaceDesc& d, COLORREF colour)
{
    // At 24 and 32 bits a COLORREF keeps red in its low byte, while DepthOfPixelFormat only
    // accepts red in the 0xFF0000 mask: RGB(255, 0, 0), which is 0x0000FF, becomes 0xFF0000.
    switch (d.depth) {
    case 8: return (unsigned long)KernelColourToIndex(d.palette, colour);
    case 15: return Format15::ToNative(colour);
    case 16: return Format16::ToNative(colour);
    default: return SwapRedBlue(colour) & 0xFFFFFF;
    }
}

// Cuts a copy of w x h pixels from (sx, sy) of a sw x sh source to (dx, dy) of a dw x dh destination down to what
// lies inside both; false when nothing is left.
bool ClipCopy(int* dx, int* dy, int* sx, int* sy, int* w, int* h, int sw, int sh, const RECT& destination)
{
    // Computed in 64 bits so that offsets plus sizes cannot wrap. With dx -3, sx 0, w 10,
    // destination 0..100 and sw 20, the left cut of 3 gives dx 0, sx 3 and w 7, and nothing else
    // is trimmed.
    long long x0 = *dx, y0 = *dy, s0 = *sx, t0 = *sy, ww = *w, hh = *h;
    long long cut;
    if ((cut = destination.left - x0) > 0) { x0 += cut; s0 += cut; ww -= cut; }
    if ((cut = destination.top - y0) > 0) { y0 += cut; t0 += cut; hh -= cut; }
    if ((cut = -s0) > 0) { x0 += cut; s0 += cut; ww -= cut; }
    if ((cut = -t0) > 0) { y0 += cut; t0 += cut; hh -= cut; }
    if ((cut = x0 + ww - destination.right) > 0) ww -= cut;
    if ((cut = y0 + hh - destination.bottom) > 0) hh -= cut;
    if ((cut = s0 + ww - sw) > 0) ww -= cut;
    if ((cut = t0 + hh - sh) > 0) hh -= cut;
    if (ww <= 0 || hh <= 0)
        return false;
    *dx = (int)x0; *dy = (int)y0; *sx = (int)s0; *sy = (int)t0; *w = (int)ww; *h = (int)hh;
    return true;
}

}  // namespace

// Only formats the kernels can draw get a depth: 16-bit surfaces are told apart by their masks
// (5-5-5 gives 15, 5-6-5 gives 16), and 24 or 32 bits count only with red in the high byte.
// Anything else gives 0.
int DepthOfPixelFormat(const DDPIXELFORMAT& f)
{
    switch (f.dwRGBBitCount) {
    case 8: return 8;
    case 16:
        if (f.dwRBitMask == 0x7C00 && f.dwGBitMask == 0x3E0 && f.dwBBitMask == 0x1F)
            return 15;
        if (f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x7E0 && f.dwBBitMask == 0x1F)
            return 16;
        return 0;
    case 24:
    case 32:
        if (f.dwRBitMask == 0xFF0000 && f.dwGBitMask == 0xFF00 && f.dwBBitMask == 0xFF)
            return (int)f.dwRGBBitCount;
        return 0;
    default: return 0;
    }
}

// A DirectDraw surface's format: depth and kernels, and a palette only at 8 bits.
static void TakeDepth(cSurfaceBackend* b, int depth)
{
    b->SetDepth(depth);
    // At 8 bits an existing palette is kept and the default shared palette is supplied only when
    // there is none.
    if (depth == 8) {
        if (!b->d.palette)
            b->d.palette = DefaultSharedPalette();
    } else {
        ReleaseSharedPalette(b->d.palette);
        b->d.palette = nullptr;
    }
}

// The format the driver gave the surface, recorded as the DirectDraw depth; false for one the kernels cannot draw.
static bool TakePixelFormat(cSurfaceBackend* b, IDirectDrawSurface* surface)
{
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof format;
    if (surface->GetPixelFormat(&format) != DD_OK)
        return false;
    int depth = DepthOfPixelFormat(format);
    if (!depth)
        return false;
    TakeDepth(b, depth);
    // Recorded globally, which also makes DirectDrawUsable answer yes from then on without
    // probing.
    RecordDirectDrawDepth(depth);
    return true;
}

cDDSurface::~cDDSurface() { ReleaseSurfaceObjects(); }

void cDDSurface::ReleaseSurfaceObjects()
{
    // The lock or device context is given up before the surface is released, because DirectDraw
    // pairs them with the surface that handed them out.
    if (surface_) {
        if (state_ == 2 && dc_)
            surface_->ReleaseDC(dc_);
        else if (state_ == 1)
            surface_->Unlock(nullptr);
    }
    state_ = dcCount_ = lockCount_ = 0;
    dc_ = nullptr;
    d.pixelBlock = d.rowZero = nullptr;
    d.pitch = d.rowStep = 0;
    if (clipper_) {
        // When the primary still carries this clipper it is cleared first, so g_currentClipper
        // never names a released clipper.
        if (g_currentClipper == clipper_)
            ClearPrimaryClipper();
        clipper_->Release();
        clipper_ = nullptr;
    }
    if (extra_) {
        extra_->Release();
        extra_ = nullptr;
    }
    // A back buffer is the primary's; the one reference taken when it was fetched is all this surface gives back.
    if (surface_) {
        surface_->Release();
        surface_ = nullptr;
    }
}

// Shared by both DirectDraw kinds; only the surface class and caps differ. The thread's DirectDraw
// object and primary are reused, or made and registered when missing. The new surface is then
// either the back buffer (for a screen instance) or a fresh offscreen surface.
template <class Surface>
cSurfaceBackend* cDDSurface::MakeLike(int width, int height, DWORD caps)
{
    SurfaceSize size;
    // Only the check matters: it refuses sizes the 32-bit layout cannot hold, while the driver
    // picks the real pitch.
    if (!ComputeSurfaceSize(width, height, 32, 4, &size))
        return nullptr;
    Surface* made = New<Surface>();
    if (!made)
        return nullptr;
    CopyFormat(made, this);
    made->isScreen_ = isScreen_;

    IDirectDraw2* object = ThreadDirectDraw();
    IDirectDrawSurface* primary = ThreadPrimary();
    bool madeHere = false;
    bool ok = true;
    // Without a thread object a new one is made, and the primary is made anew with it.
    if (!object) {
        ok = NewDirectDraw(&object);
        madeHere = ok;
        primary = nullptr;
    }
    if (ok && !primary) {
        primary = NewPrimary(object, false);
        ok = primary != nullptr;
    }
    // Registering an existing thread only rewrites its entry, so this also covers a primary just
    // made for a known object.
    if (ok)
        ok = RegisterThreadDirectDraw(object, primary);
    if (ok) {
        if (made->isScreen_)
            ok = made->FetchBackBuffer();
        else
            ok = (made->surface_ = NewOffscreen(object, width, height, caps)) != nullptr;
    }
    // On failure only what was made here is released. A primary made for a registered object is
    // released unless it is already the registered one.
    if (!ok) {
        OutputDebugStringA(kMakeFailed);
        made->Destroy(1);
        if (madeHere) {
            if (primary)
                primary->Release();
            object->Release();
            UnregisterThreadDirectDraw();
        } else if (primary && primary != ThreadPrimary()) {
            primary->Release();
        }
        return nullptr;
    }
    // The DirectDraw object and primary stay registered even when the driver's format is refused;
    // only the new surface goes.
    if (!TakePixelFormat(made, made->surface_)) {
        made->Destroy(1);
        return nullptr;
    }
    made->d.width = width;
    made->d.height = height;
    made->d.bottomUp = 0;
    made->ResetClipRect();
    // The surface it was made from (a prototype, most often) shows the display's DirectDraw depth from now on:
    // GetPrototype compares the depth asked for with it.
    if (d.depth != made->d.depth)
        TakeDepth(this, made->d.depth);
    return made;
}

cSurfaceBackend* cDDSurface::MakeInstance(int width, int height)
{
    return MakeLike<cDDSurface>(width, height, DDSCAPS_OFFSCREENPLAIN);
}

cSurfaceBackend* cDDSystemSurface::MakeInstance(int width, int height)
{
    // Same as cDDSurface's MakeInstance but asks for the surface in system memory.
    return MakeLike<cDDSystemSurface>(width, height, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
}

cSurfaceBackend* cDDSurface::MakeScreenInstance()
{
    // Works only in full-screen mode with a registered object and primary, taking the recorded
    // full-screen size.
    int width, height;
    if (!ThreadDirectDraw() || !ThreadPrimary() || !FullScreenSize(&width, &height))
        return nullptr;
    // isScreen_ is raised only for the call, so MakeLike copies it into the new surface and
    // fetches the back buffer. The flag of this surface is then put back.
    int saved = isScreen_;
    isScreen_ = 1;
    cSurfaceBackend* made = MakeInstance(width, height);
    isScreen_ = saved;
    return made;
}

bool cDDSurface::FetchBackBuffer()
{
    IDirectDrawSurface* primary = ThreadPrimary();
    if (!primary)
        return false;
    DDSCAPS caps = {DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    // GetAttachedSurface adds a reference; releasing the previous surface_ keeps exactly one
    // reference per surface held.
    if (primary->GetAttachedSurface(&caps, &back) != DD_OK || !back)
        return false;
    if (surface_)
        surface_->Release();
    surface_ = back;
    return true;
}

bool cDDSurface::RestoreLost()
{
    if (!surface_)
        return false;
    // Both this surface and the primary must be present or restorable; a failed restore of either
    // fails the copy that asked for it.
    if (surface_->IsLost() == DDERR_SURFACELOST && surface_->Restore() != DD_OK)
        return false;
    IDirectDrawSurface* primary = ThreadPrimary();
    if (primary && primary->IsLost() == DDERR_SURFACELOST && primary->Restore() != DD_OK)
        return false;
    return true;
}

void cDDSurface::SetClipperOnPrimary()
{
    IDirectDrawSurface* primary = ThreadPrimary();
    // The primary's clipper is set only when it changes, tracked in g_currentClipper.
    if (primary && g_currentClipper != clipper_) {
        primary->SetClipper(clipper_);
        g_currentClipper = clipper_;
    }
}

int cDDSurface::WaitVerticalBlank()
{
    IDirectDraw2* object = ThreadDirectDraw();
    return object && object->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr) == DD_OK ? 1 : 0;
}

// Returns 32000 while the vertical blank is in progress and -1 without an object or on another
// error.
int cDDSurface::GetScanLine()
{
    IDirectDraw2* object = ThreadDirectDraw();
    if (!object)
        return -1;
    DWORD line = 0;
    HRESULT result = object->GetScanLine(&line);
    if (result == DDERR_VERTICALBLANKINPROGRESS)
        return 32000;
    return result == DD_OK ? (int)line : -1;
}

int cDDSurface::GetDeviceInfo(void* record)
{
    // The size is returned even with a null record, so a caller can ask how many bytes to provide.
    // The last field is 1 only for the video-memory kind.
    if (record) {
        DDDeviceInfo info = {sizeof(DDDeviceInfo), ThreadDirectDraw(), ThreadPrimary(), surface_, clipper_, extra_,
                             GetKind() == SURFACE_KIND_DDRAW ? 1ul : 0ul};
        memcpy(record, &info, sizeof info);
    }
    return (int)sizeof(DDDeviceInfo);
}

void cDDSurface::SetOrigin(int x, int y)
{
    originX_ = x;
    originY_ = y;
    // A device context already held takes the new origin at once; a later GetDC applies it as
    // well.
    if (state_ == 2 && dc_)
        SetWindowOrgEx(dc_, x, y, nullptr);
}

unsigned long cDDSurface::GetOrigin()
{
    // y goes in the high 16 bits and x in the low 16: x 5, y 3 gives 0x00030005. A negative x
    // keeps only its low 16 bits.
    return (unsigned long)originY_ << 16 | (unsigned long)(originX_ & 0xFFFF);
}

// --- pixels and device context ---

int cDDSurface::Lock()
{
    // A nested lock only counts. While a device context is held (state 2) the lock is refused.
    if (state_ == 1)
        return lockCount_ > 0 && d.pixelBlock ? (lockCount_++, 1) : 0;
    if (state_ != 0 || !surface_)
        return 0;
    // A screen surface fetches the back buffer again before every lock.
    if (isScreen_ && !FetchBackBuffer())
        return 0;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    if (surface_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return 0;
    // A lock that returns no pointer is undone and counted as failure.
    if (!desc.lpSurface) {
        surface_->Unlock(nullptr);
        return 0;
    }
    // The pitch is the driver's and may be wider than the row's pixels.
    d.pitch = d.rowStep = (int)desc.lPitch;
    d.pixelBlock = d.rowZero = static_cast<unsigned char*>(desc.lpSurface);
    lockCount_ = 1;
    state_ = 1;
    return 1;
}

void cDDSurface::Unlock()
{
    if (state_ != 1)
        return;
    // Only the last of nested unlocks gives the pixels back, after which the description holds no
    // pixel pointer.
    if (lockCount_ > 1) {
        lockCount_--;
        return;
    }
    surface_->Unlock(d.pixelBlock);
    lockCount_ = 0;
    state_ = 0;
    d.pixelBlock = d.rowZero = nullptr;
    d.pitch = d.rowStep = 0;
}

HDC cDDSurface::GetDC()
{
    // Device contexts nest like locks; a locked surface gives none.
    if (state_ == 2) {
        dcCount_++;
        return dc_;
    }
    if (state_ != 0 || !surface_)
        return nullptr;
    if (isScreen_ && !FetchBackBuffer())
        return nullptr;
    HDC dc = nullptr;
    if (surface_->GetDC(&dc) != DD_OK || !dc)
        return nullptr;
    dc_ = dc;
    dcCount_ = 1;
    // Applied to each new device context so that GDI drawing follows the origin set by SetOrigin.
    SetWindowOrgEx(dc_, originX_, originY_, nullptr);
    state_ = 2;
    return dc_;
}

void cDDSurface::ReleaseDC(HDC)
{
    if (state_ != 2)
        return;
    // The handle passed in is ignored: the surface's own device context is released on the last
    // call.
    if (--dcCount_ > 0)
        return;
    if (surface_ && dc_)
        surface_->ReleaseDC(dc_);
    dc_ = nullptr;
    dcCount_ = 0;
    state_ = 0;
}

// --- copies ---

int cDDSurface::BlitFromDevice(int dx, int dy, HDC, int sx, int sy, int width, int height, int, int, unsigned long)
{
    // Copies from the screen, meaning the primary, into this idle surface; the HDC and the
    // trailing arguments are ignored. The copy is clipped to this surface as destination and to
    // the screen's size as source.
    IDirectDrawSurface* primary = ThreadPrimary();
    if (!primary || !surface_ || state_ != 0 || !RestoreLost())
        return 0;
    DDSURFACEDESC screen = {};
    screen.dwSize = sizeof screen;
    if (primary->GetSurfaceDesc(&screen) != DD_OK)
        return 0;
    RECT inside = {0, 0, d.width, d.height};
    if (!ClipCopy(&dx, &dy, &sx, &sy, &width, &height, (int)screen.dwWidth, (int)screen.dwHeight, inside))
        return 0;
    RECT source = {sx, sy, sx + width, sy + height};
    return surface_->BltFast((DWORD)dx, (DWORD)dy, primary, &source, DDBLTFAST_WAIT) == DD_OK ? 1 : 0;
}

int cDDSurface::Blit(cSurfaceBackend* destination, int dx, int dy, int sx, int sy, int width, int height, int mode,
                     int effect, unsigned long parameter, unsigned long flags)
{
    if (!destination)
        return 0;
    // A copy to a device-only destination goes to the primary through this surface's clipper, at
    // the window's client position on the screen.
    if (destination->IsDeviceOnly()) {
        IDirectDrawSurface* primary = ThreadPrimary();
        if (!primary || !surface_ || state_ != 0 || width <= 0 || height <= 0 || !RestoreLost())
            return 0;
        SetClipperOnPrimary();
        POINT corner = {0, 0};
        if (window_)
            ClientToScreen(window_, &corner);
        long long left = sx, top = sy, right = (long long)sx + width, bottom = (long long)sy + height;
        // A source wholly outside this surface copies nothing but still returns 1.
        if (right <= 0 || bottom <= 0 || left >= d.width || top >= d.height)
            return 1;
        long long x = (long long)dx + corner.x, y = (long long)dy + corner.y;
        // Cuts apply to source and target alike. With sx -2, width 10 and a surface width of 6,
        // cutLeft and cutRight are both 2, so the source is 0..6 and the target x+2..x+8.
        long long cutLeft = left < 0 ? -left : 0, cutTop = top < 0 ? -top : 0;
        long long cutRight = right > d.width ? right - d.width : 0, cutBottom = bottom > d.height ? bottom - d.height : 0;
        RECT source = {(LONG)(left + cutLeft), (LONG)(top + cutTop), (LONG)(right - cutRight),
                       (LONG)(bottom - cutBottom)};
        RECT target = {(LONG)(x + cutLeft), (LONG)(y + cutTop), (LONG)(x + width - cutRight),
                       (LONG)(y + height - cutBottom)};
        // The copy is tried first without waiting and then once more with DDBLT_WAIT.
        if (primary->Blt(&target, surface_, &source, 0, nullptr) == DD_OK)
            return 1;
        return primary->Blt(&target, surface_, &source, DDBLT_WAIT, nullptr) == DD_OK ? 1 : 0;
    }
    int kind = destination->GetKind();
    // The driver copies only plain copies, with no mode, effect, parameter or flags, between two
    // idle DirectDraw surfaces of either kind.
    if (state_ == 0 && !mode && !effect && !parameter && !flags &&
        (kind == SURFACE_KIND_DDRAW || kind == SURFACE_KIND_DDRAW_SYSTEM)) {
        cDDSurface* target = static_cast<cDDSurface*>(destination);
        if (target->state_ == 0 && target->surface_ && surface_) {
            if (!RestoreLost() || !target->RestoreLost())
                return 0;
            int cx, cy, cw, ch;
            target->GetClipRect(&cx, &cy, &cw, &ch);
            RECT clip = {cx, cy, cx + cw, cy + ch};
            // Clipped to the target's clip rectangle and this surface's size; nothing left to copy
            // returns 0.
            if (!ClipCopy(&dx, &dy, &sx, &sy, &width, &height, d.width, d.height, clip))
                return 0;
            RECT source = {sx, sy, sx + width, sy + height};
            return target->surface_->BltFast((DWORD)dx, (DWORD)dy, surface_, &source, DDBLTFAST_WAIT) == DD_OK ? 1
                                                                                                              : 0;
        }
    }
    // Every other case takes the software path of the base class.
    return cSurfaceBackend::Blit(destination, dx, dy, sx, sy, width, height, mode, effect, parameter, flags);
}

int cDDSurface::StretchFromDevice(int dx, int dy, int dw, int dh, HDC source, int sx, int sy, int sw, int sh, int,
                                  int, unsigned long)
{
    if (!source)
        return 0;
    // Copies through GDI on this surface's own device context, offset by the origin; GetDC fails
    // while the surface is locked.
    HDC own = GetDC();
    if (!own)
        return 0;
    SetClipperOnPrimary();
    bool done = GdiCopy(own, dx + originX_, dy + originY_, dw, dh, source, sx, sy, sw, sh);
    ReleaseDC(own);
    return done ? 1 : 0;
}

int cDDSurface::StretchBlit(cSurfaceBackend* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                            int sh, int mode, int effect, unsigned long parameter, unsigned long flags)
{
    if (!destination || !destination->IsDeviceOnly())
        return cSurfaceBackend::StretchBlit(destination, dx, dy, dw, dh, sx, sy, sw, sh, mode, effect, parameter,
                                            flags);
    // Copies to a device-only destination go through CopyToDevice with this surface's origin; all
    // others take the base class path.
    return CopyToDevice(this, originX_, originY_, destination, dx, dy, dw, dh, sx, sy, sw, sh);
}

// --- fills ---

int cDDSurface::HardwareFill(int x, int y, int width, int height, unsigned long native)
{
    RECT r;
    // ClipToClipRect yields the rectangle inside the clip rectangle; an empty one fails before any
    // restore.
    if (!surface_ || !ClipToClipRect(d, x, y, width, height, r) || !RestoreLost())
        return 0;
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = native;
    return surface_->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) == DD_OK ? 1 : 0;
}

int cDDSurface::FillRectIndex(int x, int y, int width, int height, int index)
{
    // While locked or holding a device context, fills take the base class path instead of the
    // driver.
    if (state_ != 0)
        return cSurfaceBackend::FillRectIndex(x, y, width, height, index);
    return HardwareFill(x, y, width, height, (unsigned long)index);
}

int cDDSurface::FillRect(int x, int y, int width, int height, COLORREF colour)
{
    if (state_ != 0)
        return cSurfaceBackend::FillRect(x, y, width, height, colour);
    // Colour 0 fills with native 0 without a lookup, which at 8 bits is index 0 rather than the
    // nearest palette entry.
    return HardwareFill(x, y, width, height, colour == 0 ? 0 : NativeColour(d, colour));
}

// --- window and flipping ---

int cDDSurface::AttachWindow(HWND window)
{
    // The base class attaches first, and its result is what is returned; screen surfaces get no
    // clipper.
    int done = cSurfaceBackend::AttachWindow(window);
    if (isScreen_)
        return done;
    // An earlier clipper is dropped, and taken off the primary if it is set there.
    if (clipper_) {
        if (g_currentClipper == clipper_)
            ClearPrimaryClipper();
        clipper_->Release();
        clipper_ = nullptr;
    }
    IDirectDraw2* object = ThreadDirectDraw();
    // A clipper is made only with a window and a thread object; only then is window_ changed.
    if (window && object && object->CreateClipper(0, &clipper_, nullptr) == DD_OK &&
        clipper_->SetHWnd(0, window) == DD_OK) {
        window_ = window;
        return done;
    }
    // On failure the surface is left with no clipper, so window copies are not clipped to the
    // window.
    OutputDebugStringA(kAttachFailed);
    if (clipper_) {
        clipper_->Release();
        clipper_ = nullptr;
    }
    return done;
}

void cDDSurface::RestoreSurface()
{
    if (!isScreen_)
        return;
    IDirectDrawSurface* primary = ThreadPrimary();
    // Only screen surfaces flip; after a flip the back buffer is fetched again.
    if (primary && primary->Flip(nullptr, DDFLIP_WAIT) == DD_OK)
        FetchBackBuffer();
}

// --- display modes ---

namespace {

struct EnumContext {
    DisplayModeCallback callback;
    void* user;
};

// A callback returning false stops the enumeration.
HRESULT WINAPI EnumOne(LPDDSURFACEDESC desc, LPVOID context)
{
    EnumContext* c = static_cast<EnumContext*>(context);
    DisplayModeRecord record = {(int)desc->dwWidth, (int)desc->dwHeight, (int)desc->ddpfPixelFormat.dwRGBBitCount};
    return c->callback(&record, c->user) ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

}  // namespace

void cDDSurface::EnumDisplayModes(DisplayModeCallback callback, void* user)
{
    // A thread without a registered object enumerates through a temporary one, released right
    // after.
    if (!callback || !DirectDrawUsable())
        return;
    IDirectDraw2* object = ThreadDirectDraw();
    bool temporary = false;
    if (!object) {
        if (!NewDirectDraw(&object))
            return;
        temporary = true;
    }
    EnumContext context = {callback, user};
    object->EnumDisplayModes(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES, nullptr, &context, EnumOne);
    if (temporary)
        object->Release();
}

int cDDSurface::SetDisplayMode(HWND window, int width, int height, int bits)
{
    // Any bit count is refused unless IsDisplayBitCount accepts it and DirectDraw is usable.
    if (width <= 0 || height <= 0 || !IsDisplayBitCount(bits) || !DirectDrawUsable())
        return 0;
    // The window as the host left it: taken before the exclusive level, which may restyle it on its own.
    RECT windowRect = {};
    LONG windowStyle = 0;
    if (window) {
        GetWindowRect(window, &windowRect);
        windowStyle = GetWindowLongA(window, GWL_STYLE);
    }
    IDirectDraw2* object = ThreadDirectDraw();
    bool temporary = false;
    if (!object) {
        if (!NewDirectDraw(&object))
            return 0;
        temporary = true;
    }
    HWND top = TopLevel(window);
    // The exclusive level goes on the top-level window, not on the child passed in.
    bool ok = object->SetCooperativeLevel(top, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT) == DD_OK;
    if (ok) {
        ClearPrimaryClipper();
        // When the mode is refused, the object goes back to the normal level before failing.
        if (object->SetDisplayMode((DWORD)width, (DWORD)height, (DWORD)bits, 0, 0) != DD_OK) {
            object->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
            ok = false;
        }
    }
    if (!ok) {
        if (temporary) {
            object->Release();
            UnregisterThreadDirectDraw();
        }
        return 0;
    }
    // The surfaces of the old mode go; the new primary has a back buffer to flip when the driver allows one.
    ReleaseSurfaceObjects();
    IDirectDrawSurface* old = ThreadPrimary();
    if (old)
        old->Release();
    // The old primary was just released, so the entry is cleared first; it must never hand out a
    // released primary.
    RegisterThreadDirectDraw(object, nullptr);
    IDirectDrawSurface* primary = NewPrimary(object, true);
    // Without a back buffer the mode still works; RestoreSurface's flip then fails and does
    // nothing.
    if (!primary)
        primary = NewPrimary(object, false);
    if (primary) {
        RegisterThreadDirectDraw(object, primary);
        // This surface's own surface becomes a system-memory offscreen surface of the screen's
        // size.
        surface_ = NewOffscreen(object, width, height, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    }
    // The mode asked for must be the one the kernels draw: a screen of another bit count would be written wrongly.
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof format;
    int depth = 0;
    if (primary && surface_ && primary->GetPixelFormat(&format) == DD_OK) {
        depth = DepthOfPixelFormat(format);
        // A request for 15 bits is compared with a bit count of 16; the masks alone decide whether
        // the depth is 15 or 16.
        if ((int)format.dwRGBBitCount != (bits == 15 ? 16 : bits))
            depth = 0;
    }
    if (!depth || !TakePixelFormat(this, surface_)) {
        // Undo the mode; the window is given back only when its style was saved by an earlier change.
        RestoreDisplayMode(modeChanged_ ? window : nullptr);
        modeChanged_ = 0;
        ReleaseSurfaceObjects();
        if (temporary) {
            IDirectDrawSurface* current = ThreadPrimary();
            if (current)
                current->Release();
            object->Release();
            UnregisterThreadDirectDraw();
        }
        return 0;
    }
    d.width = width;
    d.height = height;
    ResetClipRect();
    if (window) {
        // Only the first change saves: a second one before a restore must not forget the original window.
        if (!modeChanged_) {
            savedWindowRect_ = windowRect;
            savedStyle_ = windowStyle;
        }
        // The window is resized to cover the new screen.
        CoverScreen(window, width, height);
    }
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    RECT all = {0, 0, width, height};
    // The whole primary is filled with colour 0, since fx is all zeros.
    primary->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    modeChanged_ = 1;
    // Recorded so that MakeScreenInstance can size screen surfaces and DirectDrawModeInForce
    // reports the mode.
    SetFullScreen(true, width, height);
    return 1;
}

void cDDSurface::RestoreDisplayMode(HWND window)
{
    IDirectDraw2* object = ThreadDirectDraw();
    if (!object)
        return;
    ClearPrimaryClipper();
    // A refused restore keeps the change in force (the full-screen flag included), so that it can be tried again.
    if (object->RestoreDisplayMode() != DD_OK)
        return;
    SetFullScreen(false, 0, 0);
    if (modeChanged_ && window)
        GiveWindowBack(window, savedStyle_, savedWindowRect_);
    modeChanged_ = 0;
    // The old primary is released and the entry cleared before the level changes. A refused normal
    // level leaves the thread with no primary.
    IDirectDrawSurface* old = ThreadPrimary();
    if (old)
        old->Release();
    RegisterThreadDirectDraw(object, nullptr);
    if (object->SetCooperativeLevel(TopLevel(window), DDSCL_NORMAL) != DD_OK)
        return;
    IDirectDrawSurface* primary = NewPrimary(object, false);
    if (primary)
        RegisterThreadDirectDraw(object, primary);
}

// Only the record of a mode change and the saved window move across, so that another DirectDraw
// surface can restore the mode and the window.
void cDDSurface::CopyDisplayState(cSurfaceBackend* other)
{
    if (!other || other == this)
        return;
    int kind = other->GetKind();
    if (kind != SURFACE_KIND_DDRAW && kind != SURFACE_KIND_DDRAW_SYSTEM)
        return;
    const cDDSurface* from = static_cast<const cDDSurface*>(other);
    modeChanged_ = from->modeChanged_;
    savedWindowRect_ = from->savedWindowRect_;
    savedStyle_ = from->savedStyle_;
}

bool DisplayModeChangeInForce(cSurfaceBackend* backend)
{
    // Only DIB and DirectDraw kinds can record a change; a null backend or any other kind counts
    // as none.
    switch (backend ? backend->GetKind() : 0) {
    case SURFACE_KIND_DIB:
    case SURFACE_KIND_DIB_KEPT_DC: return static_cast<cDibSurface*>(backend)->ModeChanged() != 0;
    case SURFACE_KIND_DDRAW:
    case SURFACE_KIND_DDRAW_SYSTEM: return static_cast<cDDSurface*>(backend)->ModeChanged() != 0;
    default: return false;
    }
}

}  // namespace kx
