// The presentation demo: a managed frame window whose drawing canvas holds the ink sampler scrolling sideways. Each
// frame copies the visible part of the sheet into the canvas, says the whole client changed and calls
// PresentFrame. Everything is bound by ordinal, as in the rest of the sample host.
#include "present_demo.h"

#include <stdio.h>

#include "bind_ordinal.h"
#include "kalvex2/application.h"
#include "kalvex2/canvas.h"
#include "kalvex2/image_file.h"

namespace {

// The client size that every frame fills and that the screenshot reads back; each copy in Scroll
// is clipped to it.
const int kWidth = 640, kHeight = 480;
// RunPresentDemo registers this class with the library's window procedure and then names it in the
// frame-window request, so both uses must share this one string.
const char kClass[] = "Kalvex2SampleWindow";

struct Api {
    cApplication*(__cdecl* CreateApplication)(HINSTANCE, HPALETTE);
    void(__cdecl* DestroyApplication)(cApplication*);
    cFrameWindow*(__cdecl* CreateFrameWindow)(cApplication*, WindowCreateInfo*);
    LRESULT(KX_STDCALL* FrameWindowProc)(HWND, UINT, WPARAM, LPARAM);
    int(__cdecl* AddUpdateRect)(cFrameWindow*, const RECT*);
    int(__cdecl* PresentFrame)(cFrameWindow*);
    int(__cdecl* GetPrototype)(cCanvas**, int, int, int);
    cCanvas*(__cdecl* NewCanvas)();
    void(__cdecl* DeleteCanvas)(cCanvas*);
    cSurfaceBackend*(__cdecl* GetBackend)(cCanvas*);
    int(KX_THISCALL* CreateLike)(cCanvas*, int, int, cCanvas*);
    int(KX_THISCALL* CreateOnWindow)(cCanvas*, HWND, int);
    int(KX_THISCALL* LoadBitmapFile)(cCanvas*, const char*, unsigned long);
    // As the calls below use it: source canvas, destination canvas, destination x and y, source x
    // and y, width, height, then four values this demo always passes as 0; a nonzero result is
    // treated as success.
    int(KX_THISCALL* Blit)(cCanvas*, cCanvas*, int, int, int, int, int, int, int, int, unsigned long,
                           unsigned long);
    int(KX_THISCALL* AttachWindow)(cCanvas*, HWND);
    int(KX_THISCALL* GetDepth)(cCanvas*);
    int(__cdecl* SaveImageFile)(cImageFilterSet*, const char*, cCanvas*, unsigned long);

    // Uses & rather than && so every ordinal is looked up even after one fails; any failure makes
    // the result false, and RunPresentDemo then returns -1.
    bool Bind(HMODULE dll)
    {
        return BindOrdinal(dll, 2, CreateApplication) & BindOrdinal(dll, 4, DestroyApplication) &
               BindOrdinal(dll, 12, CreateFrameWindow) & BindOrdinal(dll, 22, FrameWindowProc) &
               BindOrdinal(dll, 50, AddUpdateRect) & BindOrdinal(dll, 62, PresentFrame) &
               BindOrdinal(dll, 172, GetPrototype) & BindOrdinal(dll, 173, NewCanvas) &
               BindOrdinal(dll, 174, DeleteCanvas) & BindOrdinal(dll, 568, GetBackend) &
               BindOrdinal(dll, 372, CreateLike) & BindOrdinal(dll, 374, CreateOnWindow) &
               BindOrdinal(dll, 618, LoadBitmapFile) & BindOrdinal(dll, 343, Blit) &
               BindOrdinal(dll, 340, AttachWindow) & BindOrdinal(dll, 487, GetDepth) &
               BindOrdinal(dll, 140, SaveImageFile);
    }
};

// Drains every queued message without waiting, so the window is serviced between frames; PM_REMOVE
// takes each message off the queue.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The counter frequency does not change, so it is queried on the first call only and kept in the
// static.
double Seconds()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// The sheet at the canvas's depth, so that each frame is a plain copy; null when it cannot be had.
cCanvas* SheetLike(const Api& api, cCanvas* sheet, cCanvas* drawing)
{
    cCanvas* made = api.NewCanvas();
    cSurfaceBackend* b = api.GetBackend(sheet);
    cCanvas* prototype = nullptr;
    // The prototype takes the drawing canvas's depth, so the single Blit below converts the sheet
    // once; if creation or the copy fails, `made` is deleted before null is returned.
    api.GetPrototype(&prototype, api.GetDepth(drawing), 0, 0);
    if (!api.CreateLike(made, b->d.width, b->d.height, prototype) ||
        !api.Blit(sheet, made, 0, 0, 0, 0, b->d.width, b->d.height, 0, 0, 0, 0)) {
        api.DeleteCanvas(made);
        return nullptr;
    }
    return made;
}

// Scrolls the sheet through the drawing canvas for `seconds`; returns the frames per second, or 0 on a failure.
double Scroll(const Api& api, cFrameWindow* record, cCanvas* drawing, cCanvas* sheet, double seconds)
{
    // The sheet's size is read once and sets the tile step in both directions.
    cSurfaceBackend* s = api.GetBackend(sheet);
    int sheetWidth = s->d.width, sheetHeight = s->d.height;
    // The frame record must point at the drawing canvas and its backend before PresentFrame runs;
    // RunPresentDemo clears both afterwards.
    record->drawingCanvas = drawing;
    record->drawingSurface = api.GetBackend(drawing);
    int frames = 0;
    double start = Seconds(), now = start;
    bool ok = true;
    while (ok && now - start < seconds) {
        // Two copies per row of sheets, so that the picture wraps round; rows of sheets tile downwards.
        int offset = (frames * 4) % sheetWidth;
        // Example with a 500 x 300 sheet at frame 130: offset = 520 % 500 = 20; the row at y 0 is
        // 300 lines high and the row at y 300 is clipped to 180.
        for (int y = 0; y < kHeight; y += sheetHeight) {
            int h = sheetHeight < kHeight - y ? sheetHeight : kHeight - y;
            for (int x = -offset; x < kWidth; x += sheetWidth) {
                // For offset 20 the first copy has x -20, so from is 20, to is 0 and w is min(480,
                // 640) = 480; the second has x 480, from 0 and w min(500, 160) = 160; x 980 ends
                // the row.
                int from = x < 0 ? -x : 0, to = x < 0 ? 0 : x;
                int w = sheetWidth - from < kWidth - to ? sheetWidth - from : kWidth - to;
                // ok &= lets the rest of the frame draw after a failed copy, and the loop ends at
                // its next check.
                ok &= api.Blit(sheet, drawing, to, y, from, 0, w, h, 0, 0, 0, 0) != 0;
            }
        }
        api.AddUpdateRect(record, nullptr);
        ok &= api.PresentFrame(record) != 0;
        // Pumping after each present lets the window procedure handle paint and input for the
        // whole run.
        Pump();
        frames++;
        // now is taken after the frame, so the last frame's time counts in the elapsed total.
        now = Seconds();
    }
    // Example: 150 frames in 2.5 s gives 60; any failed copy or present gives 0, which
    // RunPresentDemo reports as not available.
    return ok ? frames / (now - start) : 0;
}

// The window's client area as the screen shows it, through a DIB surface that copies from the window's context.
bool SaveScreenshot(const Api& api, HWND window, cImageFilterSet* set, const char* path)
{
    cCanvas* onWindow = api.NewCanvas();
    cCanvas* shot = api.NewCanvas();
    cCanvas* prototype = nullptr;
    api.GetPrototype(&prototype, 24, 1, 0);
    // onWindow wraps the window itself and shot is a 24-bit canvas; the && chain stops at the
    // first failing step, and both canvases are deleted whatever happened.
    bool ok = api.CreateOnWindow(onWindow, window, 0) && api.CreateLike(shot, kWidth, kHeight, prototype) &&
              api.Blit(onWindow, shot, 0, 0, 0, 0, kWidth, kHeight, 0, 0, 0, 0) &&
              api.SaveImageFile(set, path, shot, KX_FILTER_ID('P', 'N', 'G', ' '));
    api.DeleteCanvas(shot);
    api.DeleteCanvas(onWindow);
    return ok;
}

}  // namespace

int RunPresentDemo(HMODULE dll, const char* samplerPath, cImageFilterSet* set, const char* screenshot,
                   double seconds)
{
    Api api;
    // Returns before anything has been created, so there is nothing to release.
    if (!api.Bind(dll))
        return -1;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = api.FrameWindowProc;
    // Reserves one pointer-sized slot of extra window memory for each window of this class.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    // The class must be registered before CreateFrameWindow names it in the request.
    RegisterClassA(&wc);
    cApplication* app = api.CreateApplication(instance, nullptr);
    WindowCreateInfo request = {};
    request.size = 76;
    request.instance = instance;
    request.className = kClass;
    request.title = "Kalvex2 sample host: presentation";
    request.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    request.x = 40;
    request.y = 40;
    request.width = -kWidth;
    request.height = -kHeight;
    request.maxClientWidth = -kWidth;
    request.maxClientHeight = -kHeight;
    request.cursor = (HCURSOR)1;
    request.type = FRAME_TYPE_MANAGED;
    cFrameWindow* record = app ? api.CreateFrameWindow(app, &request) : nullptr;
    // The values 1 and 2 count as no window, as does null; the application is destroyed and 2 is
    // returned, counting both paths as failed.
    if ((ULONG_PTR)record <= 2) {
        printf("  presentation: no window could be made\n");
        if (app)
            api.DestroyApplication(app);
        return 2;
    }
    // Handles the messages that creating the window produced before any drawing begins.
    Pump();

    // A file is loaded into a surface of some class: a memory one, resized to the picture.
    cCanvas* loaded = api.NewCanvas();
    cCanvas* memory = nullptr;
    // A 24-bit memory prototype; the 1 x 1 canvas made from it is what LoadBitmapFile fills.
    api.GetPrototype(&memory, 24, 0, 0);
    int failures = 0;
    if (!api.CreateLike(loaded, 1, 1, memory) || !api.LoadBitmapFile(loaded, samplerPath, 0)) {
        printf("  presentation: cannot read %s\n", samplerPath);
        // Setting failures to 2 keeps the loop below from running and reports both paths as
        // failed.
        failures = 2;
    }
    HDC screen = GetDC(nullptr);
    // Both paths ask for the desktop's depth, so the drawing canvas matches the screen.
    int screenBits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    struct Path {
        const char* name;
        int depth, type, mode;
    };
    const Path paths[] = {{"DIB section", screenBits, 2, 0}, {"DirectDraw", screenBits, 1, 2}};
    // The loop also stops after a path fails, so a failed DIB section path leaves DirectDraw
    // untried and the result is 1.
    for (int i = 0; !failures && i < 2; i++) {
        const Path& p = paths[i];
        cCanvas* prototype = nullptr;
        api.GetPrototype(&prototype, p.depth, p.type, p.mode);
        cCanvas* drawing = api.NewCanvas();
        cCanvas* sheet = nullptr;
        double fps = 0;
        // A backend kind below 3 is handled like a failed creation: fps stays 0.
        if (api.CreateLike(drawing, kWidth, kHeight, prototype) && api.GetBackend(drawing)->GetKind() >= 3) {
            // The canvas is tied to the frame window before the sheet is made at its depth and
            // scrolling starts.
            api.AttachWindow(drawing, record->window);
            sheet = SheetLike(api, loaded, drawing);
            if (sheet)
                fps = Scroll(api, record, drawing, sheet, seconds);
        }
        if (fps > 0)
            printf("  presentation through %s: %d x %d at %d bits, %.0f frames per second\n", p.name, kWidth,
                   kHeight, api.GetDepth(drawing), fps);
        else
            printf("  presentation through %s: not available here\n", p.name);
        failures += fps > 0 ? 0 : 1;
        // The last frame of the last path that ran stays on the screen for the screenshot.
        if (fps > 0 && set && screenshot)
            printf("  screenshot of the window (%s): %s\n", p.name,
                   SaveScreenshot(api, record->window, set, screenshot) ? screenshot : "not saved");
        // Cleared before the canvases are deleted below, so the record is not left pointing at
        // them.
        record->drawingCanvas = nullptr;
        record->drawingSurface = nullptr;
        if (sheet)
            api.DeleteCanvas(sheet);
        api.DeleteCanvas(drawing);
    }
    // The loaded bitmap outlives both paths because each call to SheetLike copies from it.
    api.DeleteCanvas(loaded);
    api.DestroyApplication(app);
    // Drains the messages left after the application is destroyed.
    Pump();
    return failures;
}
