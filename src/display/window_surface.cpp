// Window surfaces: every pixel operation is the system's, on the held device context. The context's window origin
// follows the canvas position (so a host drawing on GetDC uses its own coordinates) while the canvas hands the slots
// backend coordinates, the origin already taken off: each slot adds it back before it calls GDI, or the position
// would count twice.
#include "window_surface.h"

namespace kx {

// With a null context the screen's context is taken from GetDC(nullptr) and marked owned, so
// DetachDC will release it; a context passed in is never marked owned and is left to its lender.
// When no context results, Destroy(1) disposes of the new surface before null is returned.
cWindowSurface* cWindowSurface::CreateOnDC(HDC dc)
{
    cWindowSurface* s = New<cWindowSurface>();
    if (!s)
        return nullptr;
    if (dc) {
        s->dc_ = dc;
    } else {
        s->dc_ = ::GetDC(nullptr);
        s->ownsDC_ = 1;
    }
    if (!s->dc_) {
        s->Destroy(1);
        return nullptr;
    }
    return s;
}

cWindowSurface* cWindowSurface::CreateOnWindow(HWND window, int wholeWindow)
{
    cWindowSurface* s = New<cWindowSurface>();
    if (!s)
        return nullptr;
    // The window is kept because DetachDC must hand the context back through ReleaseDC with the
    // same window it came from.
    s->window_ = window;
    s->dc_ = wholeWindow ? ::GetWindowDC(window) : ::GetDC(window);
    s->ownsDC_ = 1;
    if (!s->dc_) {
        s->Destroy(1);
        return nullptr;
    }
    return s;
}

void cWindowSurface::AttachDC(HDC dc)
{
    // DetachDC releases an owned context and leaves ownsDC_ at 0, so an attached context is never
    // owned and never released here.
    DetachDC();
    dc_ = dc;
}

void cWindowSurface::DetachDC()
{
    if (ownsDC_ && dc_) {
        ::ReleaseDC(window_, dc_);
        ownsDC_ = 0;
        window_ = nullptr;
    }
    dc_ = nullptr;
}

void cWindowSurface::SetOrigin(int x, int y)
{
    // The origin is stored even without a context, because every slot adds originX_ and originY_
    // to its coordinates whether or not the context's window origin was set.
    originX_ = x;
    originY_ = y;
    if (dc_)
        SetWindowOrgEx(dc_, x, y, nullptr);
}

unsigned long cWindowSurface::GetOrigin()
{
    // Both halves are truncated to 16 bits: for x = -3 and y = 5 this gives 0x0005FFFD, and
    // AddDestinationOrigin reads the low half back as the short -3.
    return (unsigned long)originY_ << 16 | (unsigned long)(originX_ & 0xFFFF);
}

void cWindowSurface::GetClipRect(int* x, int* y, int* width, int* height)
{
    RECT box;
    // GetClipBox answers in logical coordinates, which include the window origin, so the origin is
    // taken off to give backend coordinates. Any other result, including an empty region or no
    // context, reports 0, 0 with 0x7FFF on each side.
    int kind = dc_ ? GetClipBox(dc_, &box) : ERROR;
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) {
        *x = box.left - originX_;
        *y = box.top - originY_;
        *width = box.right - box.left;
        *height = box.bottom - box.top;
    } else {
        *x = *y = 0;
        *width = *height = 0x7FFF;
    }
}

void cWindowSurface::SetClipRect(int x, int y, int width, int height)
{
    // IntersectClipRect only narrows the region, and ResetClipRect does nothing here, so
    // successive calls keep narrowing the context's clip.
    if (dc_)
        IntersectClipRect(dc_, x + originX_, y + originY_, x + originX_ + width, y + originY_ + height);
}

void cWindowSurface::SetPixelIndex(int x, int y, int index)
{
    // The index goes to GDI unchanged as a COLORREF value.
    if (dc_)
        ::SetPixel(dc_, x + originX_, y + originY_, (COLORREF)index);
}

void cWindowSurface::SetPixel(int x, int y, COLORREF colour)
{
    if (dc_)
        ::SetPixel(dc_, x + originX_, y + originY_, colour);
}

int cWindowSurface::BlitFromDevice(int dx, int dy, HDC source, int sx, int sy, int width, int height, int, int,
                                   unsigned long)
{
    // mode, effect and parameter are not used; this is a plain GDI copy, stretched only when the
    // sizes differ.
    return dc_ && GdiCopy(dc_, dx + originX_, dy + originY_, width, height, source, sx, sy, width, height) ? 1 : 0;
}

int cWindowSurface::StretchFromDevice(int dx, int dy, int dw, int dh, HDC source, int sx, int sy, int sw, int sh,
                                      int, int, unsigned long)
{
    return dc_ && GdiCopy(dc_, dx + originX_, dy + originY_, dw, dh, source, sx, sy, sw, sh) ? 1 : 0;
}

void AddDestinationOrigin(cSurfaceBackend* destination, int* dx, int* dy)
{
    if (!destination->IsPositioned())
        return;
    unsigned long origin = destination->GetOrigin();
    *dx += (short)(origin & 0xFFFF);
    *dy += (short)(origin >> 16);
}

bool GdiCopy(HDC target, int dx, int dy, int dw, int dh, HDC source, int sx, int sy, int sw, int sh)
{
    if (!target || !source || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    if (dw == sw && dh == sh)
        return BitBlt(target, dx, dy, dw, dh, source, sx, sy, SRCCOPY) != 0;
    // The previous stretch mode is put back so that a context lent by a host is left as it was.
    int previous = SetStretchBltMode(target, COLORONCOLOR);
    bool done = StretchBlt(target, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY) != 0;
    SetStretchBltMode(target, previous);
    return done;
}

int CopyToDevice(cSurfaceBackend* source, int originX, int originY, cSurfaceBackend* destination, int dx, int dy,
                 int dw, int dh, int sx, int sy, int sw, int sh)
{
    HDC own = source->GetDC();
    HDC target = destination->GetDC();
    AddDestinationOrigin(destination, &dx, &dy);
    // When either context is missing no copy is made, but whichever one was obtained is still
    // released below. The source origin is added here by hand, and the destination's through
    // AddDestinationOrigin.
    bool done = own && target && GdiCopy(target, dx, dy, dw, dh, own, sx + originX, sy + originY, sw, sh);
    if (target)
        destination->ReleaseDC(target);
    if (own)
        source->ReleaseDC(own);
    return done ? 1 : 0;
}

int cWindowSurface::Blit(cSurfaceBackend* destination, int dx, int dy, int sx, int sy, int width, int height,
                         int mode, int effect, unsigned long parameter, unsigned long)
{
    // A destination with its own pixels copies out of this context through its BlitFromDevice;
    // only a device-only destination goes through CopyToDevice, which adds this surface's origin
    // to the source.
    if (!destination->IsDeviceOnly())
        return dc_ ? destination->BlitFromDevice(dx, dy, dc_, sx, sy, width, height, mode, effect, parameter) : 0;
    return CopyToDevice(this, originX_, originY_, destination, dx, dy, width, height, sx, sy, width, height);
}

int cWindowSurface::StretchBlit(cSurfaceBackend* destination, int dx, int dy, int dw, int dh, int sx, int sy,
                                int sw, int sh, int mode, int effect, unsigned long parameter, unsigned long)
{
    // The same routing as Blit, with separate source and destination sizes.
    if (!destination->IsDeviceOnly())
        return dc_ ? destination->StretchFromDevice(dx, dy, dw, dh, dc_, sx, sy, sw, sh, mode, effect, parameter)
                   : 0;
    return CopyToDevice(this, originX_, originY_, destination, dx, dy, dw, dh, sx, sy, sw, sh);
}

}  // namespace kx
