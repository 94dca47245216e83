// Presentation speed: full frames of 640x480 and 1920x1080 presented to a window through PresentFrame with a DIB
// section and with DirectDraw, against the raw GDI floor (SetDIBitsToDevice of the same bits) and SDL2's software
// window surface (SDL_UpdateWindowSurface) when bench/build-peers.sh has built it; and 50 small update rectangles
// against a full frame. Contenders run interleaved in every round; figures are medians.
//
//   present_bench.exe [rounds]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#if KX_BENCH_SDL2
#include <SDL.h>
#endif

#include "bench_common.h"
#include "display/ddraw_surface.h"
#include "kalvex2/application.h"
#include "kalvex2/canvas.h"
#include "kalvex2/frame.h"

namespace {

// Each sample times this many presentations in a row and divides by the count, so one sample is
// the mean milliseconds per frame over 10 frames and the clock's resolution weighs less.
const int kFramesPerSample = 10;

// One path under test: frame presents a single frame and answers false on failure, after which the
// contender is skipped in later rounds and its row reads "failed".
struct Contender {
    std::string name;
    std::function<bool()> frame;
    std::vector<double> samples = {};  // ms per frame
    bool failed = false;
};

// Taken by value so sorting leaves the caller's samples alone; an even count gives the upper
// middle, so {1, 2, 3, 9} gives 3, and no samples give 0.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Drains every message queued for this thread, so creation and paint traffic is handled before a
// timed sample starts rather than inside it.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// A borderless popup at the screen's top-left corner, shown before any timing begins.
HWND NewWindow(int w, int h)
{
    HWND window = CreateWindowA("STATIC", "present bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    Pump();
    return window;
}

// A record such as a managed window has, for a window the benchmark made.
struct Record {
    cFrameWindow rec = {};
    DirtyRectList list = {};
    // The list is a member and updateList points at it, so a Record must stay where it was built;
    // a copy would still point at the original's list.
    Record(HWND window, HDC ownDC, cCanvas* canvas, int w, int h)
    {
        rec.window = window;
        rec.ownDC = ownDC;
        rec.updateList = &list;
        rec.drawingCanvas = canvas;
        rec.drawingSurface = GetBackend(canvas);
        rec.maxClientWidth = w;
        rec.maxClientHeight = h;
    }
};

// Tiles of 32 x 32 with red rising across and green rising down; at 640 wide, x = 320 gives red
// 320 * 255 / 640 = 127. When a side is not a multiple of 32 (1080 = 33 * 32 + 24), the last tiles
// reach past the edge.
void Paint(cCanvas& c, int w, int h)
{
    for (int y = 0; y < h; y += 32)
        for (int x = 0; x < w; x += 32)
            c.FillRect(x, y, 32, 32, RGB(x * 255 / w, y * 255 / h, (x ^ y) & 0xFF));
}

void RunSize(int w, int h, int rounds)
{
    // The screen's depth picks the prototypes, so the canvases share the display's pixel format.
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    cCanvas* dibProto = nullptr;
    cCanvas* ddProto = nullptr;
    GetPrototype(&dibProto, bits, 2, 0);
    GetPrototype(&ddProto, bits, 1, 2);

    HWND window = NewWindow(w, h);
    cCanvas dib, dd;
    dib.CreateLike(w, h, dibProto);
    Paint(dib, w, h);
    // The DirectDraw row exists only when the canvas was made and its backend really reports the
    // DirectDraw kind; otherwise that contender is left out.
    bool haveDD = dd.CreateLike(w, h, ddProto) && GetBackend(&dd)->GetKind() == SURFACE_KIND_DDRAW;
    if (haveDD) {
        dd.AttachWindow(window);
        Paint(dd, w, h);
    }
    // The window's DC held for the run, as a window of a class with its own DC has it (and as the floor uses it).
    HDC windowDC = GetDC(window);
    // Both records share the window and the one DC, which stays valid until every contender has
    // finished.
    Record dibRecord(window, windowDC, &dib, w, h), ddRecord(window, windowDC, &dd, w, h);

    std::vector<Contender> contenders;
    // Each frame queues a null update rectangle and presents; any answer but 1 counts as a
    // failure.
    contenders.push_back({"DIB section (PresentFrame)", [&] {
                              AddUpdateRect(&dibRecord.rec, nullptr);
                              return PresentFrame(&dibRecord.rec) == 1;
                          }});
    if (haveDD)
        contenders.push_back({"DirectDraw (PresentFrame)", [&] {
                                  AddUpdateRect(&ddRecord.rec, nullptr);
                                  return PresentFrame(&ddRecord.rec) == 1;
                              }});
    // The floor: the same bits handed to GDI in one call.
    cSurfaceBackend* b = GetBackend(&dib);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    // A 15-bit backend is described as 16 bits, the DIB header's way of naming 5-5-5 pixels.
    info.bmiHeader.biBitCount = (WORD)(b->d.depth == 15 ? 16 : b->d.depth);
    contenders.push_back({"raw GDI (SetDIBitsToDevice)", [&] {
                              // Flushes batched GDI work before the copy, so the call reads
                              // finished bits.
                              GdiFlush();
                              return SetDIBitsToDevice(windowDC, 0, 0, w, h, 0, 0, 0, h, b->d.pixelBlock, &info,
                                                       DIB_RGB_COLORS) != 0;
                          }});
#if KX_BENCH_SDL2
    SDL_Window* sdlWindow = SDL_CreateWindow("sdl", 0, 0, w, h, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    SDL_Surface* sdlSurface = sdlWindow ? SDL_GetWindowSurface(sdlWindow) : nullptr;
    if (sdlSurface) {
        SDL_FillRect(sdlSurface, nullptr, SDL_MapRGB(sdlSurface->format, 40, 80, 120));
        contenders.push_back({"SDL2 (SDL_UpdateWindowSurface)", [&] {
                                  SDL_PumpEvents();
                                  return SDL_UpdateWindowSurface(sdlWindow) == 0;
                              }});
    }
#endif
    // 50 rectangles of 16 x 16 spread over the frame, against the full frame above.
    contenders.push_back({"DIB section, 50 rectangles of 16x16", [&] {
                              for (int i = 0; i < 50; i++) {
                                  // A grid of 10 columns by 5 rows: at 640 x 480 the steps are 64
                                  // and 96, so rectangle 23 covers (192, 192) to (208, 208); all
                                  // 50 cover 12,800 of 307,200 pixels.
                                  int x = (i % 10) * (w / 10), y = (i / 10) * (h / 5);
                                  AddUpdateRectXY(&dibRecord.rec, x, y, x + 16, y + 16);
                              }
                              return PresentFrame(&dibRecord.rec) == 1;
                          }});

    // Interleaving gives every contender one sample per round, so slow drift in the machine falls
    // on all of them alike.
    for (int round = 0; round < rounds; round++) {
        for (Contender& c : contenders) {
            if (c.failed)
                continue;
            Pump();
            double start = bench::Now();
            for (int i = 0; i < kFramesPerSample && !c.failed; i++)
                c.failed = !c.frame();
            // A failing round still stores a sample, divided by the full count even though fewer
            // frames ran.
            c.samples.push_back((bench::Now() - start) / kFramesPerSample);
        }
    }

    // The floor is found by its name's prefix and the full frame by its exact name; a missing one
    // leaves 0, and its ratios print as 0.
    double floor = 0, full = 0;
    for (Contender& c : contenders) {
        if (c.name.rfind("raw GDI", 0) == 0)
            floor = Median(c.samples);
        if (c.name == "DIB section (PresentFrame)")
            full = Median(c.samples);
    }
    for (Contender& c : contenders) {
        double ms = Median(c.samples);
        if (c.failed) {
            printf("| %4dx%-4d | %-37s | failed |        |          |\n", w, h, c.name.c_str());
            continue;
        }
        // Update-rectangle rows compare with the full-frame DIB instead: full 4 ms against 0.5 ms
        // prints 8.00; other rows print floor/this, where 2 ms against 4 ms prints 0.50.
        bool dirty = c.name.find("rectangles") != std::string::npos;
        printf("| %4dx%-4d | %-37s | %8.3f | %7.0f | %s %5.2f |\n", w, h, c.name.c_str(), ms, 1000.0 / ms,
               dirty ? "full/this" : "floor/this", dirty ? full / ms : floor / ms);
    }
#if KX_BENCH_SDL2
    if (sdlWindow)
        SDL_DestroyWindow(sdlWindow);
#endif
    // The DC is released and the canvases freed before the window goes; the last Pump handles the
    // destruction messages.
    ReleaseDC(window, windowDC);
    dd.Release();
    dib.Release();
    DestroyWindow(window);
    Pump();
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 15;
    if (rounds < 1)
        rounds = 1;
    InitLibrary();
#if KX_BENCH_SDL2
    SDL_SetMainReady();
    SDL_Init(SDL_INIT_VIDEO);
#endif
    HDC screen = GetDC(nullptr);
    printf("Presentation to a window, %d rounds of %d frames, medians (screen %d bits, %d x %d)\n\n", rounds,
           kFramesPerSample, GetDeviceCaps(screen, BITSPIXEL), GetSystemMetrics(SM_CXSCREEN),
           GetSystemMetrics(SM_CYSCREEN));
    ReleaseDC(nullptr, screen);
    printf("| size      | path                                  | ms/frame | frames/s | ratio            |\n");
    printf("|---|---|---|---|---|\n");
    RunSize(640, 480, rounds);
    RunSize(1920, 1080, rounds);
#if KX_BENCH_SDL2
    SDL_Quit();
#endif
    TermLibrary();
    return 0;
}
