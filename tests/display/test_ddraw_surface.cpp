// DirectDraw back-ends under Wine's GDI renderer (no3d), so that what reaches the screen can be read back: surfaces
// of the display's format, lock and device-context states, hardware fills and copies clipped to both surfaces,
// copies and presentation to a window, the per-thread registry, exclusive mode with a flipping back buffer, and the
// refusals.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "display/ddraw_surface.h"
#include "kalvex2/application.h"
#include "library/library.h"
#include "screen_capture.h"

using namespace kx;

namespace {

// Initialises the library once before all tests and terminates it after the last.
class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitLibrary(); }
    void TearDown() override { TermLibrary(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Bits per pixel of the screen's device context, which the DirectDraw surfaces are expected to
// match.
int ScreenBits()
{
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

// The prototype of the screen's depth for a given type. Type 1 gives SURFACE_KIND_DDRAW in video
// memory; type 3 gives the system kind.
cCanvas* DDPrototype(int type)
{
    cCanvas* p = nullptr;
    GetPrototype(&p, ScreenBits(), type, 2);
    return p;
}

// Valid only for canvases made from a DirectDraw prototype or by CreateScreen.
cDDSurface* DD(cCanvas& c) { return static_cast<cDDSurface*>(GetBackend(&c)); }

// AddRef followed by Release leaves the count as it was and returns it, per COM's Release.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

TEST(DDSurface, SurfacesTakeTheDisplayFormat)
{
    ASSERT_TRUE(DirectDrawUsable());
    for (int type : {1, 3}) {
        cCanvas c;
        ASSERT_TRUE(c.CreateLike(40, 30, DDPrototype(type))) << type;
        EXPECT_EQ(GetBackend(&c)->GetKind(), type == 1 ? SURFACE_KIND_DDRAW : SURFACE_KIND_DDRAW_SYSTEM);
        EXPECT_EQ(c.GetDirectDrawClass(), 2);
        int bits = ScreenBits();
        // A 15-bit surface sits on a screen that reports 16 bits, so 15 is compared as 16.
        EXPECT_EQ(c.GetDepth() == 15 ? 16 : c.GetDepth(), bits);
        EXPECT_EQ(DirectDrawScreenDepth(), c.GetDepth());
        EXPECT_EQ(c.GetPalette() != nullptr, c.GetDepth() == 8) << "only 8-bit surfaces keep a palette";
        DDDeviceInfo info = {};
        EXPECT_EQ(c.GetDeviceInfo(&info), (int)sizeof info);
        // A null buffer still returns the size, so a caller can ask for it first.
        EXPECT_EQ(c.GetDeviceInfo(nullptr), (int)sizeof info);
        EXPECT_EQ(info.size, sizeof info);
        EXPECT_EQ(info.object, ThreadDirectDraw());
        EXPECT_EQ(info.primary, ThreadPrimary());
        EXPECT_EQ(info.surface, DD(c)->Surface());
        EXPECT_EQ(info.video, type == 1 ? 1u : 0u);
    }
    // Both surfaces made on this thread share the one registry entry.
    EXPECT_EQ(CountThreadDirectDraw(), 1);
}

TEST(DDSurface, PixelFormatsTheKernelsCanDraw)
{
    struct Case {
        DWORD bits, red, green, blue;
        int depth;
    };
    // Depth 0 means no kernels can draw the format: a 4-bit format, 4-4-4-4, or red and blue
    // swapped.
    const Case cases[] = {
        {8, 0, 0, 0, 8},
        {16, 0x7C00, 0x3E0, 0x1F, 15},
        {16, 0xF800, 0x7E0, 0x1F, 16},
        {16, 0xF000, 0xF00, 0xF0, 0},  // 4-4-4-4: no kernels
        {24, 0xFF0000, 0xFF00, 0xFF, 24},
        {32, 0xFF0000, 0xFF00, 0xFF, 32},
        {32, 0xFF, 0xFF00, 0xFF0000, 0},  // red and blue swapped
        {4, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        DDPIXELFORMAT f = {};
        f.dwSize = sizeof f;
        f.dwRGBBitCount = k.bits;
        f.dwRBitMask = k.red;
        f.dwGBitMask = k.green;
        f.dwBBitMask = k.blue;
        EXPECT_EQ(DepthOfPixelFormat(f), k.depth) << k.bits << " " << std::hex << k.red;
    }
}

TEST(DDSurface, LockAndDeviceContextExcludeEachOther)
{
    cCanvas c;
    ASSERT_TRUE(c.CreateLike(16, 16, DDPrototype(1)));
    cDDSurface* b = DD(c);
    EXPECT_EQ(b->d.pixelBlock, nullptr) << "pixels are reachable only while locked";
    // Locks nest; each returns 1 while a lock is held.
    ASSERT_EQ(b->Lock(), 1);
    ASSERT_EQ(b->Lock(), 1);
    EXPECT_NE(b->d.pixelBlock, nullptr);
    EXPECT_EQ(b->GetDC(), nullptr) << "no context while locked";
    b->Unlock();
    // State 1 is locked, state 2 is a context held, 0 is neither.
    EXPECT_EQ(b->State(), 1) << "two locks need two unlocks";
    b->Unlock();
    EXPECT_EQ(b->State(), 0);
    EXPECT_EQ(b->d.pixelBlock, nullptr);
    HDC dc = b->GetDC();
    ASSERT_NE(dc, nullptr);
    // A second GetDC returns the context already held, and it too needs its own release.
    EXPECT_EQ(b->GetDC(), dc);
    EXPECT_EQ(b->Lock(), 0) << "no lock while the context is held";
    b->ReleaseDC(dc);
    EXPECT_EQ(b->State(), 2);
    b->ReleaseDC(dc);
    EXPECT_EQ(b->State(), 0);
}

TEST(DDSurface, FillsAreClippedAndReadBackBySoftware)
{
    cCanvas c;
    ASSERT_TRUE(c.CreateLike(16, 12, DDPrototype(1)));
    ASSERT_EQ(c.FillRect(0, 0, 16, 12, RGB(0, 0, 255)), 1);
    c.SetClipRect(2, 2, 8, 6);
    // Still 1 although most of the rectangle is clipped away.
    EXPECT_EQ(c.FillRect(-100, -100, 1000, 1000, RGB(255, 0, 0)), 1) << "the driver fills the clipped part";
    // Called on the back-end directly, a rectangle wholly outside the surface returns 0.
    EXPECT_EQ(GetBackend(&c)->FillRectIndex(50, 50, 4, 4, 0), 0) << "nothing inside the surface";
    c.ResetClipRect();
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) {
            COLORREF read = 0;
            ASSERT_TRUE(c.GetPixel(x, y, &read));
            bool inside = x >= 2 && x < 10 && y >= 2 && y < 8;
            ASSERT_EQ(read, inside ? RGB(255, 0, 0) : RGB(0, 0, 255)) << x << "," << y;
        }
}

TEST(DDSurface, CopiesBetweenSurfacesAreClippedToBoth)
{
    struct Case {
        const char* what;
        int dx, dy, sx, sy, w, h;
    };
    // "past the source's end": target x 5 to 14 maps to source x 8 to 17, which is cut to 8 to 11,
    // so only target x 5 to 8 is copied.
    const Case cases[] = {
        {"inside", 2, 3, 1, 1, 4, 4},
        {"past the destination's corner", 14, 10, 0, 0, 8, 8},
        {"from before the source", 0, 0, -3, -2, 6, 6},
        {"past the source's end", 5, 5, 8, 8, 10, 10},
        {"nothing left", 40, 0, 0, 0, 4, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        cCanvas source, target;
        // A video-memory source copied into a system-memory target, so the copy crosses the two
        // kinds.
        ASSERT_TRUE(source.CreateLike(12, 12, DDPrototype(1)));
        ASSERT_TRUE(target.CreateLike(16, 12, DDPrototype(3)));
        for (int y = 0; y < 12; y++)
            source.FillRect(0, y, 12, 1, RGB(y * 20, 255 - y * 20, 0));
        // A white column 0 on top of the row gradient marks the left edge, so a shifted copy
        // shows.
        source.FillRect(0, 0, 1, 12, RGB(255, 255, 255));
        target.FillRect(0, 0, 16, 12, RGB(0, 0, 0));
        int done = source.Blit(&target, k.dx, k.dy, k.sx, k.sy, k.w, k.h, 0, 0, 0, 0);
        int drawn = 0;
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 16; x++) {
                // The expected picture is worked out on its own by mapping each target pixel back
                // into the source. Outside the copied area it is the black fill.
                int sx = x - k.dx + k.sx, sy = y - k.dy + k.sy;
                bool copied = x >= k.dx && x < k.dx + k.w && y >= k.dy && y < k.dy + k.h && sx >= 0 && sx < 12 &&
                              sy >= 0 && sy < 12;
                // read starts at 1, so a GetPixel that writes nothing cannot pass as black.
                COLORREF expected = 0, read = 1;
                if (copied)
                    source.GetPixel(sx, sy, &expected);
                target.GetPixel(x, y, &read);
                ASSERT_EQ(read, expected) << x << "," << y;
                drawn += copied;
            }
        // Blit returns 1 only if some pixel was copied; "nothing left" returns 0.
        EXPECT_EQ(done, drawn ? 1 : 0);
    }
}

TEST(DDSurface, CopiesWithAnEffectRunInSoftware)
{
    cCanvas source, target, reference, memorySource;
    cCanvas* memory = nullptr;
    GetPrototype(&memory, 32, 0, 0);
    ASSERT_TRUE(source.CreateLike(8, 8, DDPrototype(1)));
    ASSERT_TRUE(target.CreateLike(8, 8, DDPrototype(1)));
    // The reference is a 32-bit memory canvas, so the two are compared only on a 32-bit screen.
    if (source.GetDepth() != 32)
        GTEST_SKIP() << "the reference is a 32-bit memory surface";
    ASSERT_TRUE(reference.CreateLike(8, 8, memory));
    ASSERT_TRUE(memorySource.CreateLike(8, 8, memory));
    for (cCanvas* c : {&source, &memorySource})
        c->FillRect(0, 0, 8, 8, RGB(200, 100, 50));
    for (cCanvas* c : {&target, &reference})
        c->FillRect(0, 0, 8, 8, RGB(10, 20, 30));
    // Effect 1 with parameter 128 goes through the software path; a memory-to-memory blit with the
    // same values is the reference.
    ASSERT_EQ(source.Blit(&target, 0, 0, 0, 0, 8, 8, 0, 1, 128, 0), 1);  // a blend
    ASSERT_EQ(memorySource.Blit(&reference, 0, 0, 0, 0, 8, 8, 0, 1, 128, 0), 1);
    COLORREF a = 0, b = 1;
    target.GetPixel(3, 3, &a);
    reference.GetPixel(3, 3, &b);
    EXPECT_EQ(a, b);
}

// A visible pop-up window with the client area at (x, y) on the screen.
struct Window {
    HWND hwnd;
    Window(int x, int y, int w, int h)
    {
        hwnd = CreateWindowA("STATIC", "dd", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
        // The window's first paint and erase are handled now, so they cannot overwrite what the
        // test draws later.
        PumpWaiting();
    }
    ~Window() { DestroyWindow(hwnd); }
};

TEST(DDSurface, CopiesToAWindowReachTheScreen)
{
    Window w(50, 60, 32, 24);
    ASSERT_NE(w.hwnd, nullptr);
    cCanvas source, window;
    ASSERT_TRUE(source.CreateLike(32, 24, DDPrototype(1)));
    EXPECT_EQ(source.AttachWindow(w.hwnd), 1);
    ASSERT_TRUE(window.CreateOnWindow(w.hwnd, 0));
    source.FillRect(0, 0, 32, 24, RGB(0, 255, 0));
    source.FillRect(8, 4, 8, 8, RGB(255, 0, 255));
    ASSERT_EQ(source.Blit(&window, 0, 0, 0, 0, 32, 24, 0, 0, 0, 0), 1);
    // Read back through GDI from the window itself, so only what reached the screen counts.
    Capture shot = CaptureWindow(w.hwnd, 32, 24);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 32; x++) {
            bool inner = x >= 8 && x < 16 && y >= 4 && y < 12;
            ASSERT_EQ(shot.At(x, y), inner ? RGB(255, 0, 255) : RGB(0, 255, 0)) << x << "," << y;
        }
    // A source rectangle wholly outside the surface has nothing to copy, which is no failure.
    source.FillRect(0, 0, 32, 24, RGB(255, 0, 0));
    // Source x 40 is past the 32-pixel width.
    EXPECT_EQ(source.Blit(&window, 0, 0, 40, 0, 8, 8, 0, 0, 0, 0), 1);
    // Still the first copy's green, so none of the red fill was copied.
    EXPECT_EQ(CaptureWindow(w.hwnd, 32, 24).At(0, 0), RGB(0, 255, 0));
}

TEST(DDSurface, PresentFrameThroughDirectDraw)
{
    Window w(100, 80, 40, 30);
    ASSERT_NE(w.hwnd, nullptr);
    cCanvas canvas;
    ASSERT_TRUE(canvas.CreateLike(40, 30, DDPrototype(1)));
    canvas.AttachWindow(w.hwnd);
    canvas.FillRect(0, 0, 40, 30, RGB(0, 0, 255));
    canvas.FillRect(10, 10, 5, 5, RGB(255, 255, 0));
    // Zeroed, with only the fields presentation needs filled in.
    cFrameWindow record = {};
    DirtyRectList list = {};
    record.window = w.hwnd;
    record.updateList = &list;
    record.drawingCanvas = &canvas;
    record.drawingSurface = GetBackend(&canvas);
    record.maxClientWidth = 40;
    record.maxClientHeight = 30;
    record.options = FRAME_WAIT_VBLANK;  // paced: the thread has a DirectDraw object
    // With nullptr, the checks below expect the whole 40 by 30 client area to be presented,
    // corners included.
    AddUpdateRect(&record, nullptr);
    ASSERT_EQ(PresentFrame(&record), 1);
    // Set by PresentFrame once it has presented.
    EXPECT_NE(record.lastPresentation, 0u);
    Capture shot = CaptureWindow(w.hwnd, 40, 30);
    EXPECT_EQ(shot.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(shot.At(12, 12), RGB(255, 255, 0));
    EXPECT_EQ(shot.At(39, 29), RGB(0, 0, 255));
}

TEST(DDSurface, EachThreadHasItsOwnObject)
{
    cCanvas mine;
    ASSERT_TRUE(mine.CreateLike(8, 8, DDPrototype(1)));
    IDirectDraw2* own = ThreadDirectDraw();
    ASSERT_NE(own, nullptr);
    IDirectDraw2* other = nullptr;
    int entries = 0;
    // The thread makes its own canvas, reads its object and the entry count, then releases the
    // canvas before its registry entry.
    std::thread t([&] {
        cCanvas theirs;
        if (theirs.CreateLike(8, 8, DDPrototype(1)))
            other = ThreadDirectDraw();
        entries = CountThreadDirectDraw();
        theirs.Release();
        ReleaseThreadDirectDraw();
    });
    t.join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, own);
    // Two entries while both threads hold one.
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(CountThreadDirectDraw(), 1) << "the other thread's entry went with its release";
    EXPECT_EQ(ThreadDirectDraw(), own);
}

TEST(DDSurface, ExclusiveModeFlipsTheBackBuffer)
{
    // The mode change uses the current size and depth, so it needs no mode the display lacks.
    DEVMODEA now = {};
    now.dmSize = sizeof now;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now);
    int width = (int)now.dmPelsWidth, height = (int)now.dmPelsHeight, bits = (int)now.dmBitsPerPel;
    Window w(10, 10, 100, 80);
    ASSERT_NE(w.hwnd, nullptr);
    // The window's rectangle and style are saved to check that restoring the mode puts them back.
    RECT before;
    GetWindowRect(w.hwnd, &before);
    LONG style = GetWindowLongA(w.hwnd, GWL_STYLE);

    cCanvas holder;
    ASSERT_TRUE(holder.CreateLike(8, 8, DDPrototype(1)));
    cCanvas old;
    // Made before the mode change, so it is lost when the mode changes.
    ASSERT_TRUE(old.CreateLike(8, 8, DDPrototype(1)));
    cCanvas screen;
    EXPECT_EQ(screen.CreateScreen(), 0) << "no screen while windowed";
    EXPECT_EQ(holder.SetDisplayMode(w.hwnd, width, height, 12), 0) << "no display has 12 bits";
    // A negative width is refused too, and the refusals leave the window's style as it was.
    EXPECT_EQ(holder.SetDisplayMode(w.hwnd, -width, height, bits), 0);
    EXPECT_EQ(GetWindowLongA(w.hwnd, GWL_STYLE), style);
    ASSERT_EQ(holder.SetDisplayMode(w.hwnd, width, height, bits), 1);
    // A second change before the restore keeps the window that the first one saved.
    ASSERT_EQ(holder.SetDisplayMode(w.hwnd, width, height, bits), 1);
    EXPECT_TRUE(DirectDrawModeInForce());

    ASSERT_EQ(screen.CreateScreen(), 1);
    EXPECT_EQ(screen.IsScreenInstance(), 1);
    EXPECT_EQ(screen.GetWidth(), width);
    IDirectDrawSurface* primary = ThreadPrimary();
    ASSERT_NE(primary, nullptr);
    IDirectDrawSurface* back = DD(screen)->Surface();
    ASSERT_NE(back, nullptr);
    // A baseline; 50 rounds of fill and lock must leave the back buffer's count unchanged.
    ULONG references = References(back);
    for (int i = 0; i < 50; i++) {
        ASSERT_EQ(screen.FillRect(0, 0, 16, 16, RGB(255, 0, 0)), 1);
        unsigned char* p = screen.Lock();
        ASSERT_NE(p, nullptr);
        screen.Unlock();
    }
    EXPECT_EQ(References(DD(screen)->Surface()), references) << "fetching the back buffer keeps one reference";

    screen.FillRect(0, 0, width, height, RGB(0, 255, 255));
    screen.RestoreSurface();  // flips
    HDC dc = nullptr;
    // Reads the front buffer through the primary's own context after the flip.
    ASSERT_EQ(primary->GetDC(&dc), DD_OK);
    COLORREF shown = ::GetPixel(dc, 5, 5);
    primary->ReleaseDC(dc);
    EXPECT_EQ(shown, RGB(0, 255, 255));

    // The surface made before the change was lost with the old mode; it is restored before the driver uses it.
    EXPECT_EQ(DD(old)->Surface()->IsLost(), DDERR_SURFACELOST);
    // Filling through the driver restores the lost surface first, so IsLost reports DD_OK
    // afterwards.
    EXPECT_EQ(old.FillRect(0, 0, 8, 8, RGB(255, 255, 0)), 1);
    EXPECT_EQ(DD(old)->Surface()->IsLost(), DD_OK);
    EXPECT_EQ(old.Blit(&screen, 0, 0, 0, 0, 8, 8, 0, 0, 0, 0), 1);
    COLORREF copied = 0;
    EXPECT_TRUE(screen.GetPixel(7, 7, &copied));
    EXPECT_EQ(copied, RGB(255, 255, 0));

    // The screen is released before the mode is restored.
    screen.Release();
    holder.RestoreDisplayMode(w.hwnd);
    EXPECT_FALSE(DirectDrawModeInForce());
    RECT after;
    GetWindowRect(w.hwnd, &after);
    EXPECT_TRUE(EqualRect(&after, &before));
    EXPECT_EQ(GetWindowLongA(w.hwnd, GWL_STYLE), style);
    EXPECT_EQ(screen.CreateScreen(), 0);
    EXPECT_NE(ThreadPrimary(), nullptr) << "a windowed primary again";
    // Surfaces still work in the windowed mode.
    cCanvas again;
    ASSERT_TRUE(again.CreateLike(8, 8, DDPrototype(1)));
    EXPECT_EQ(again.FillRect(0, 0, 8, 8, RGB(1, 2, 3)), 1);
}

// Counts modes with a positive width and height, and returns 1 for every mode.
int KX_STDCALL CountModes(DisplayModeRecord* mode, void* user)
{
    int* count = static_cast<int*>(user);
    if (mode->width > 0 && mode->height > 0)
        ++*count;
    return 1;
}

TEST(DDSurface, ModesAreEnumerated)
{
    cCanvas c;
    ASSERT_TRUE(c.CreateLike(8, 8, DDPrototype(1)));
    int count = 0;
    c.EnumDisplayModes(CountModes, &count);
    EXPECT_GE(count, 1);
}

}  // namespace

// --- other display modes, which Wine offers only in a virtual desktop ---

namespace {

// Set only in the environment of the copy started inside the virtual desktop.
const char kInDesktop[] = "KX_IN_VIRTUAL_DESKTOP";

// The checks, run by the copy of this program that the test below starts inside a virtual desktop.
void ChangeModesInTheDesktop()
{
    DEVMODEA now = {};
    now.dmSize = sizeof now;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now));
    int bits = (int)now.dmBitsPerPel;
    cCanvas dib;
    cCanvas* dibProto = nullptr;
    // A canvas from a 32-bit prototype of type 2, not a DirectDraw one, so mode changes are tried
    // without DirectDraw first.
    GetPrototype(&dibProto, 32, 2, 0);
    ASSERT_TRUE(dib.CreateLike(8, 8, dibProto));
    int count = 0;
    dib.EnumDisplayModes(CountModes, &count);
    EXPECT_GT(count, 1) << "the desktop offers several modes";

    Window w(30, 40, 200, 100);
    RECT before;
    GetWindowRect(w.hwnd, &before);
    // 640 by 480 at the current depth, which the 1024 by 768 desktop can offer.
    ASSERT_EQ(dib.SetDisplayMode(w.hwnd, 640, 480, bits), 1);
    DEVMODEA changed = {};
    changed.dmSize = sizeof changed;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &changed);
    EXPECT_EQ(changed.dmPelsWidth, 640u);
    EXPECT_EQ(changed.dmPelsHeight, 480u);
    RECT full;
    GetWindowRect(w.hwnd, &full);
    // The window is stretched to the new screen's width.
    EXPECT_EQ(full.right - full.left, 640);
    dib.RestoreDisplayMode(w.hwnd);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &changed);
    EXPECT_EQ(changed.dmPelsWidth, now.dmPelsWidth);
    RECT after;
    GetWindowRect(w.hwnd, &after);
    EXPECT_TRUE(EqualRect(&after, &before));

    // Through DirectDraw: the screen takes the new mode's size, and a surface of the old mode is lost and restored.
    cCanvas holder, old, screen;
    ASSERT_TRUE(holder.CreateLike(8, 8, DDPrototype(1)));
    ASSERT_TRUE(old.CreateLike(8, 8, DDPrototype(1)));
    ASSERT_EQ(holder.SetDisplayMode(w.hwnd, 640, 480, bits), 1);
    ASSERT_EQ(screen.CreateScreen(), 1);
    EXPECT_EQ(screen.GetWidth(), 640);
    EXPECT_EQ(screen.GetHeight(), 480);
    // The system metrics follow the DirectDraw mode change, and go back after the restore.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(old.FillRect(0, 0, 8, 8, RGB(0, 255, 0)), 1);
    EXPECT_EQ(old.Blit(&screen, 0, 0, 0, 0, 8, 8, 0, 0, 0, 0), 1);
    screen.Release();
    holder.RestoreDisplayMode(w.hwnd);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), (int)now.dmPelsWidth);
    GetWindowRect(w.hwnd, &after);
    EXPECT_TRUE(EqualRect(&after, &before));
}

TEST(DisplayModes, ChangeAndRestoreInAVirtualDesktop)
{
    // Non-zero only when the variable is set, that is, in the copy run inside the desktop.
    if (GetEnvironmentVariableA(kInDesktop, nullptr, 0)) {
        ChangeModesInTheDesktop();
        return;
    }
    // Wine's explorer runs a program inside a desktop of its own but does not pass its exit status on: the copy
    // writes its results as XML, and they are read here.
    char self[MAX_PATH], folder[MAX_PATH], report[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    GetTempPathA(MAX_PATH, folder);
    // GetTempFileNameA with 0 creates the empty file, so a copy that never writes its report
    // leaves no XML and the check below fails.
    GetTempFileNameA(folder, "kxm", 0, report);
    // Runs this same program inside a 1024 by 768 desktop, limited to this one test, with XML
    // output to the report file.
    std::string command = std::string("explorer.exe /desktop=kxmodes,1024x768 \"") + self +
                          "\" --gtest_filter=DisplayModes.ChangeAndRestoreInAVirtualDesktop --gtest_output=xml:" +
                          report;
    // Set just for CreateProcessA so the child inherits it, then cleared so this process stays the
    // parent.
    SetEnvironmentVariableA(kInDesktop, "1");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // The command line is passed as a writable buffer, since CreateProcessA may change it.
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    SetEnvironmentVariableA(kInDesktop, nullptr);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string xml;
    HANDLE file = CreateFileA(report, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
            xml.append(buffer, got);
        CloseHandle(file);
    }
    DeleteFileA(report);
    // Exactly one test ran and none failed; the XML is printed if not.
    EXPECT_NE(xml.find("tests=\"1\" failures=\"0\""), std::string::npos) << xml;
}

}  // namespace
