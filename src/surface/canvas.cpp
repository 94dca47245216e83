// cCanvas: the exported 16-byte surface object. It owns one backend and forwards each member to one backend slot,
// host coordinates turned into backend coordinates by subtracting the origin. Blitting, drawing, palettes and
// images have their own files; this one holds lifetime, creation, geometry, position, clipping and pixel access.
#include "backend.h"

#include "display/window_surface.h"

#include "library/library.h"
#include "kernels/kernel_set.h"
#include "palette/palette.h"

using namespace kx;

// A new canvas holds the shared empty backend rather than null, so the members that forward
// without a check still reach an object; IsValid tells the two apart.
cCanvas::cCanvas() : backend(EmptyBackend()), originX(0), originY(0), lastError(0) {}

cCanvas::cCanvas(const cCanvas& source) : backend(EmptyBackend()), originX(0), originY(0), lastError(0)
{
    // With -1 as the width, CreateCopy keeps the source's own size and copies with Blit. If the
    // copy fails, this canvas stays empty and lastError says why.
    CreateCopy(const_cast<cCanvas*>(&source), -1, -1);
}

cCanvas::~cCanvas() { Release(); }

void cCanvas::Release()
{
    // The canvas is switched to the empty backend before the old one is destroyed, so it never
    // points at a destroyed backend. The empty backend itself is never destroyed.
    if (!IsEmptyBackend(backend)) {
        cSurfaceBackend* old = backend;
        backend = EmptyBackend();
        old->Destroy(1);
    }
}

int cCanvas::IsValid() { return !IsEmptyBackend(backend); }
unsigned long cCanvas::GetError() { return lastError; }

cSurfaceBackend* GetBackend(cCanvas* canvas) { return canvas->backend; }

cSurfaceBackend* AttachBackend(cCanvas* canvas, cSurfaceBackend* newBackend)
{
    // The current backend is always released first, so a null newBackend leaves the canvas empty
    // and returns null.
    canvas->Release();
    if (newBackend)
        canvas->backend = newBackend;
    return newBackend;
}

cCanvas* NewCanvas() { return New<cCanvas>(); }

void DeleteCanvas(cCanvas* canvas) { Delete(canvas); }

void ReleaseCanvas(cCanvas* canvas) { canvas->Release(); }

// --- creation ---

int cCanvas::CreateLike(int width, int height, cCanvas* prototype)
{
    Release();
    // Sizes below 1 are raised to 1: CreateLike(0, -5, p) asks p's backend for a 1x1 instance of
    // its own kind. prototype must not be null.
    cSurfaceBackend* made = prototype->backend->MakeInstance(width > 1 ? width : 1, height > 1 ? height : 1);
    // lastError is also reset on success, so a stale error does not outlive a good creation.
    lastError = made ? STATUS_OK : ERR_NO_MEMORY;
    AttachBackend(this, made);
    return made != nullptr;
}

void cCanvas::CreateCopy(cCanvas* source, int width, int height)
{
    cSurfaceBackend* from = source->backend;
    cSurfaceBackend* made = nullptr;
    // An empty source makes no backend and leaves lastError as it was, yet the canvas is still
    // emptied by the AttachBackend below.
    if (!IsEmptyBackend(from)) {
        int copied = 0;
        // A width of -1 means the source's own size, and height is then ignored. Any other width
        // stretches the source to width by height.
        if (width == -1) {
            made = from->MakeInstance(from->d.width, from->d.height);
            if (made)
                copied = from->Blit(made, 0, 0, 0, 0, from->d.width, from->d.height, 0, 0, 0, 2);
        } else {
            made = from->MakeInstance(width, height);
            if (made)
                copied = from->StretchBlit(made, 0, 0, made->d.width, made->d.height, 0, 0, from->d.width,
                                           from->d.height, 0, 0, 0, 4);
        }
        if (!made) {
            lastError = ERR_NO_MEMORY;
        } else if (!copied) {
            // A surface whose pixels could not be copied is no copy: its memory holds whatever was there.
            made->Destroy(1);
            made = nullptr;
            lastError = ERR_UNSUPPORTED;
        }
    }
    // The source may be this very canvas: its backend is released only after the copy has been made.
    AttachBackend(this, made);
}

int cCanvas::CreateOnDC(HDC dc)
{
    Release();
    cSurfaceBackend* made = cWindowSurface::CreateOnDC(dc);
    lastError = made ? STATUS_OK : ERR_NO_MEMORY;
    AttachBackend(this, made);
    return made != nullptr;
}

int cCanvas::CreateOnWindow(HWND window, int wholeWindow)
{
    Release();
    cSurfaceBackend* made = cWindowSurface::CreateOnWindow(window, wholeWindow);
    lastError = made ? STATUS_OK : ERR_NO_MEMORY;
    AttachBackend(this, made);
    return made != nullptr;
}

int cCanvas::CreateScreen()
{
    // Outside DirectDraw mode nothing is attached, so the canvas stays empty while lastError still
    // reads STATUS_OK; only the return value shows the failure.
    lastError = STATUS_OK;
    Release();
    if (DirectDrawModeInForce())
        AttachBackend(this, Prototypes().ddraw->backend->MakeScreenInstance());
    return IsValid();
}

// --- geometry and information ---

int cCanvas::GetWidth() { return backend->d.width; }
int cCanvas::GetHeight() { return backend->d.height; }
int cCanvas::GetDepth() { return backend->d.depth; }

// The three values are written even for an empty canvas; the return value tells whether they
// describe a real surface.
int cCanvas::GetInfo(int* width, int* height, int* depth)
{
    *width = backend->d.width;
    *height = backend->d.height;
    *depth = backend->d.depth;
    return IsValid();
}

// Depths up to 8 count as palettised: depth 8 gives 1, depth 15 gives 0.
int cCanvas::IsPalettised() { return backend->d.depth < 9; }

int cCanvas::GetDeviceClass()
{
    // Plain DIB and DirectDraw surfaces share class 1; any kind not listed gives 0.
    switch (backend->GetKind()) {
    case SURFACE_KIND_DIB:
    case SURFACE_KIND_DDRAW: return 1;
    case SURFACE_KIND_DIB_KEPT_DC: return 2;
    case SURFACE_KIND_DDRAW_SYSTEM: return 3;
    default: return 0;
    }
}

int cCanvas::GetDirectDrawClass()
{
    int kind = backend->GetKind();
    // Both DirectDraw kinds give 2; every other kind gives 0.
    return kind == SURFACE_KIND_DDRAW || kind == SURFACE_KIND_DDRAW_SYSTEM ? 2 : 0;
}

int cCanvas::GetDeviceInfo(void* record) { return backend->GetDeviceInfo(record); }

// --- position and clipping ---

void cCanvas::SetPosition(int x, int y)
{
    // The origin is stored even when the backend is not positioned, because every pixel, clip and
    // blit member subtracts it from host coordinates.
    originX = x;
    originY = y;
    if (backend->IsPositioned())
        backend->SetOrigin(x, y);
}

void cCanvas::MoveBy(int dx, int dy) { SetPosition(originX + dx, originY + dy); }

void cCanvas::GetPosition(int* xy)
{
    xy[0] = originX;
    xy[1] = originY;
}

void cCanvas::GetPositionXY(int* x, int* y)
{
    *x = originX;
    *y = originY;
}

void cCanvas::GetClipRect(int* x, int* y, int* width, int* height)
{
    // The backend keeps its clip rectangle in its own coordinates, so the origin is added back
    // here. With origin (10,20), SetClipRect(15,25,w,h) stores (5,5), and GetClipRect returns
    // (15,25). Width and height are never shifted.
    backend->GetClipRect(x, y, width, height);
    *x += originX;
    *y += originY;
}

void cCanvas::SetClipRect(int x, int y, int width, int height)
{
    backend->SetClipRect(x - originX, y - originY, width, height);
}

// ResetClipRect needs no origin because it takes no coordinates.
void cCanvas::ResetClipRect() { backend->ResetClipRect(); }

// --- pixel access ---

unsigned char* cCanvas::Lock()
{
    backend->Lock();
    // The pointer is the backend's row-zero field, read after the lock. GetRowStep gives the
    // distance in bytes from one row to the next.
    return backend->d.rowZero;
}

void cCanvas::Unlock() { backend->Unlock(); }
int cCanvas::GetRowStep() { return backend->d.rowStep; }

void cCanvas::SetPixel(int x, int y, COLORREF colour) { backend->SetPixel(x - originX, y - originY, colour); }

void cCanvas::SetPixelRGB(int x, int y, int red, int green, int blue)
{
    // COLORREF keeps red in the low byte: (255,128,0) becomes 0x000080FF. Each channel is masked,
    // so 256 becomes 0.
    SetPixel(x, y, (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}

void cCanvas::SetPixelIndex(int x, int y, int index) { backend->SetPixelIndex(x - originX, y - originY, index); }

int cCanvas::GetPixel(int x, int y, COLORREF* colour) { return backend->GetPixel(x - originX, y - originY, colour); }

int cCanvas::GetPixelRGB(int x, int y, unsigned char* red, unsigned char* green, unsigned char* blue)
{
    COLORREF c;
    // On failure the three output bytes are left untouched.
    if (!GetPixel(x, y, &c))
        return 0;
    *red = (unsigned char)c;
    *green = (unsigned char)(c >> 8);
    *blue = (unsigned char)(c >> 16);
    return 1;
}

int cCanvas::GetPixelRaw(int x, int y, unsigned long* value)
{
    return backend->GetPixelRaw(x - originX, y - originY, value);
}

// The fast members skip the clip test and the lock: the host has locked the canvas and keeps inside it. The pixel
// is the standard set's slot 0 or 1 like any other; on 8-bit surfaces the index is chosen here, by the backend.
void cCanvas::SetPixelFast(int x, int y, COLORREF c)
{
    SurfaceDesc& d = backend->d;
    // On an 8-bit surface the colour is first mapped to the nearest palette index; that index,
    // masked to 8 bits, is combined with 0x01000000.
    d.kernels->setPixel(&d, x, y, d.depth == 8 ? 0x01000000u | (unsigned long)(backend->NearestIndex(c) & 0xFF) : c);
}

void cCanvas::SetPixelIndexFast(int x, int y, int index)
{
    SurfaceDesc& d = backend->d;
    // On surfaces that are not 8-bit this does nothing.
    if (d.depth == 8)
        d.kernels->setPixel(&d, x, y, 0x01000000u | (unsigned long)(index & 0xFF));
}

COLORREF cCanvas::GetPixelFast(int x, int y)
{
    SurfaceDesc& d = backend->d;
    unsigned long raw = d.kernels->getPixel(&d, x, y);
    // On an 8-bit surface the raw value is a palette index and is turned into a colour; without a
    // palette the result is 0.
    if (d.depth == 8)
        return d.palette ? PaletteEntryColour(d.palette, (int)raw) : 0;
    return (COLORREF)raw;
}

int cCanvas::GetPixelIndexFast(int x, int y)
{
    SurfaceDesc& d = backend->d;
    // Surfaces that are not 8-bit always give index 0.
    return d.depth == 8 ? (int)d.kernels->getPixel(&d, x, y) : 0;
}

// --- devices and display ---

HDC cCanvas::GetDC() { return backend->GetDC(); }
void cCanvas::ReleaseDC(HDC dc) { backend->ReleaseDC(dc); }

HRGN cCanvas::ClipDC(HDC dc)
{
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only when the DC has a clip region. Otherwise saved becomes null, and
    // UnclipDC's SelectClipRgn(dc, null) then removes clipping altogether.
    if (saved && GetClipRgn(dc, saved) != 1) {
        DeleteObject(saved);
        saved = nullptr;
    }
    int x, y, w, h;
    x = y = w = h = 0;
    GetClipRect(&x, &y, &w, &h);
    // The canvas clip, in host coordinates, narrows the DC's clip. Right and bottom are exclusive:
    // x=10 with w=5 covers 10 to 14.
    IntersectClipRect(dc, x, y, x + w, y + h);
    return saved;
}

void cCanvas::UnclipDC(HDC dc, HRGN saved)
{
    // This must follow ClipDC with the region it returned. SelectClipRgn copies the region, so it
    // is deleted straight after.
    SelectClipRgn(dc, saved);
    if (saved)
        DeleteObject(saved);
}

void cCanvas::EnumDisplayModes(DisplayModeCallback callback, void* user) { backend->EnumDisplayModes(callback, user); }

int cCanvas::SetDisplayMode(HWND window, int width, int height, int depth)
{
    return backend->SetDisplayMode(window, width, height, depth);
}

void cCanvas::RestoreDisplayMode(HWND window) { backend->RestoreDisplayMode(window); }

void cCanvas::CopyDisplayState(cCanvas* other)
{
    // The state is copied only between canvases of equal device class and DirectDraw class;
    // otherwise nothing happens.
    if (GetDeviceClass() == other->GetDeviceClass() && GetDirectDrawClass() == other->GetDirectDrawClass())
        backend->CopyDisplayState(other->backend);
}

int cCanvas::IsScreenInstance() { return backend->IsScreenInstance(); }
int cCanvas::WaitVerticalBlank() { return backend->WaitVerticalBlank(); }
int cCanvas::AttachWindow(HWND window) { return backend->AttachWindow(window); }
void cCanvas::RestoreSurface() { backend->RestoreSurface(); }
void cCanvas::Reserved1() { backend->Reserved68(); }
void cCanvas::Reserved2() { backend->Reserved69(); }
void cCanvas::Reserved3() { backend->Reserved70(); }
