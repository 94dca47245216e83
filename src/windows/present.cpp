// Presentation: the drawing surface of a window record copied to the window, rectangle by rectangle from the update
// list, or stretched whole onto the client area of a window shown stretched; optionally paced to the display beam.
#include "present.h"

#include "frame_window.h"
#include "display/ddraw_surface.h"
#include "display/window_surface.h"

namespace kx {

void PacePresentation(DWORD* lastPresentation, int targetLine, PaceClock& clock)
{
    long elapsed = (long)(clock.Now() - *lastPresentation);
    if (elapsed >= 0 && elapsed < 5)
        clock.Sleep((DWORD)(5 - elapsed));
    if (elapsed < 20) {
        int line = 0;
        bool read = clock.ScanLine(&line);
        for (int polls = 0; read && line < targetLine && polls < 40; polls++) {
            int previous = line;
            clock.Sleep(1);
            read = clock.ScanLine(&line);
            // A beam that stands still is no beam: the blank is the only thing left to wait for.
            if (read && line == previous)
                read = false;
            // Past the bottom and round again: the beam has gone by.
            if (read && line < previous)
                break;
        }
        if (!read)
            clock.WaitVerticalBlank();
    }
    *lastPresentation = clock.Now();
}

namespace {

class DisplayClock : public PaceClock {
public:
    explicit DisplayClock(IDirectDraw2* object) : object_(object) {}
    DWORD Now() override { return timeGetTime(); }
    void Sleep(DWORD milliseconds) override { ::Sleep(milliseconds); }
    bool ScanLine(int* line) override
    {
        DWORD value = 0;
        HRESULT result = object_->GetScanLine(&value);
        if (result == DDERR_VERTICALBLANKINPROGRESS) {
            *line = 32000;
            return true;
        }
        *line = (int)value;
        return result == DD_OK;
    }
    void WaitVerticalBlank() override { object_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr); }

private:
    IDirectDraw2* object_;
};

// The window's own DC, or one borrowed for the call.
struct PresentDC {
    HWND window;
    HDC dc;
    bool borrowed;
    PresentDC(cFrameWindow* record, HDC given) : window(record->window), dc(record->ownDC), borrowed(false)
    {
        if (!dc)
            dc = given;
        if (!dc) {
            dc = ::GetDC(window);
            borrowed = dc != nullptr;
        }
    }
    ~PresentDC()
    {
        if (borrowed)
            ::ReleaseDC(window, dc);
    }
};

// True when the surface is to be stretched onto the client area: a window shown stretched at another size than
// its surface's. A surface of no size is never stretched (nor divided by).
bool ShownStretched(cFrameWindow* record, cSurfaceBackend* surface, const RECT& client)
{
    if (!(record->flags & FRAME_STRETCH))
        return false;
    unsigned long long sw = (unsigned)surface->d.width, sh = (unsigned)surface->d.height;
    if (!sw || !sh)
        return false;
    unsigned long long fx = (unsigned long long)client.right * 65536 / sw;
    unsigned long long fy = (unsigned long long)client.bottom * 65536 / sh;
    return fx && fy && !(fx == 65536 && fy == 65536);
}

int StretchWhole(cSurfaceBackend* surface, cWindowSurface& window, const RECT& client)
{
    return surface->StretchBlit(&window, 0, 0, client.right, client.bottom, 0, 0, surface->d.width,
                                surface->d.height, BLIT_OPAQUE, 0, 0, 0);
}

int CopyPart(cSurfaceBackend* surface, cWindowSurface& window, const RECT& area, const RECT& client)
{
    RECT part;
    if (!IntersectRect(&part, &area, &client))
        return 0;
    return surface->Blit(&window, part.left, part.top, part.left, part.top, part.right - part.left,
                         part.bottom - part.top, BLIT_OPAQUE, 0, 0, 0);
}

// Surfaces whose copies to a window are GDI's, and so honour the window DC's clip region.
bool CopiesThroughGdi(cSurfaceBackend* surface)
{
    int kind = surface->GetKind();
    return kind == SURFACE_KIND_DIB || kind == SURFACE_KIND_DIB_KEPT_DC || kind == SURFACE_KIND_WINDOW;
}

// Many small rectangles in one GDI copy: the bounding box, clipped to the rectangles by a region on the window's
// DC, costs one call instead of one per rectangle, and still copies no pixel outside them. False when the region
// cannot be had (the caller then copies rectangle by rectangle).
bool CopyThroughRegion(cSurfaceBackend* surface, cWindowSurface& window, HDC dc, const DirtyRectList& list,
                       unsigned long count, const RECT& client, int* done)
{
    struct {
        RGNDATAHEADER header;
        RECT rects[MAX_UPDATE_RECTS];
    } data;
    RECT box = {0, 0, 0, 0};
    DWORD n = 0;
    for (unsigned long i = 0; i < count; i++) {
        RECT part;
        if (IntersectRect(&part, &list.rects[i], &client)) {
            data.rects[n++] = part;
            UnionRect(&box, &box, &part);
        }
    }
    if (n == 0) {
        *done = 0;
        return true;
    }
    data.header = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, n, n * (DWORD)sizeof(RECT), box};
    HRGN region = ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + n * sizeof(RECT),
                                  reinterpret_cast<const RGNDATA*>(&data));
    if (!region)
        return false;
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    if (saved && GetClipRgn(dc, saved) != 1) {
        DeleteObject(saved);
        saved = nullptr;
    }
    bool clipped = ExtSelectClipRgn(dc, region, RGN_AND) != ERROR;
    if (clipped)
        *done = surface->Blit(&window, box.left, box.top, box.left, box.top, box.right - box.left,
                              box.bottom - box.top, BLIT_OPAQUE, 0, 0, 0);
    SelectClipRgn(dc, saved);
    if (saved)
        DeleteObject(saved);
    DeleteObject(region);
    return clipped;
}

// A window shown stretched whose surface has no size (a device-context surface) has no scale to show it at: it
// shows nothing rather than dividing by zero. Unstretched, such a surface is copied like any other.
bool NoScale(cFrameWindow* record, const cSurfaceBackend* surface)
{
    return (record->flags & FRAME_STRETCH) && (surface->d.width <= 0 || surface->d.height <= 0);
}

// The client rectangle, or false when there is nothing to present into.
bool ClientArea(cFrameWindow* record, RECT* client)
{
    return GetClientRect(record->window, client) && client->right > 0 && client->bottom > 0;
}

}  // namespace

int PresentFrameArea(cFrameWindow* record, const RECT& area, HDC dc)
{
    cSurfaceBackend* surface = record->drawingSurface;
    if (!surface || !record->window || NoScale(record, surface))
        return 0;
    GdiFlush();
    RECT client;
    if (!ClientArea(record, &client))
        return 0;
    PresentDC target(record, dc);
    if (!target.dc)
        return 0;
    cWindowSurface window;
    window.AttachDC(target.dc);
    if (ShownStretched(record, surface, client))
        return StretchWhole(surface, window, client);
    return CopyPart(surface, window, area, client);
}

}  // namespace kx

using namespace kx;

int PresentFrame(cFrameWindow* record)
{
    if (!record || (record->options & FRAME_PRESENTATION_OFF) || !record->drawingSurface || !record->window)
        return 0;
    cSurfaceBackend* surface = record->drawingSurface;
    if (NoScale(record, surface))
        return 0;
    GdiFlush();
    IDirectDraw2* object = ThreadDirectDraw();
    if ((record->options & FRAME_WAIT_VBLANK) && object) {
        RECT box = {};
        GetWindowRect(record->window, &box);
        int bottom = box.bottom, screen = GetSystemMetrics(SM_CYSCREEN);
        int target = bottom > screen ? screen : bottom < 0 ? 0 : bottom;
        DisplayClock clock(object);
        DWORD last = record->lastPresentation;
        PacePresentation(&last, target, clock);
        record->lastPresentation = last;
    }
    RECT client;
    if (!ClientArea(record, &client))
        return 0;
    PresentDC target(record, nullptr);
    if (!target.dc)
        return 0;
    cWindowSurface window;
    window.AttachDC(target.dc);
    if (ShownStretched(record, surface, client)) {
        int done = StretchWhole(surface, window, client);
        AddUpdateRect(record, nullptr);
        return done;
    }
    DirtyRectList* list = record->updateList;
    if (!list)
        return 0;
    int done = 0;
    unsigned long count = list->count < (unsigned long)MAX_UPDATE_RECTS ? list->count : (unsigned long)MAX_UPDATE_RECTS;
    if (count < 2 || !CopiesThroughGdi(surface) || !CopyThroughRegion(surface, window, target.dc, *list, count,
                                                                        client, &done)) {
        for (unsigned long i = 0; i < count; i++)
            done |= CopyPart(surface, window, list->rects[i], client);
    }
    ClearUpdateRects(record);
    return done;
}
