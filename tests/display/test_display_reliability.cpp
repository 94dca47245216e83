// Leaks of the display back-ends: 10,000 create/destroy cycles of every kind of display surface and 10,000
// presentations leave the process's GDI objects and the heap in use where they started.
#include <windows.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include <functional>

#include "kalvex2/application.h"
#include "kalvex2/canvas.h"
#include "kalvex2/frame.h"
#include "gdi_objects.h"
#include "screen_capture.h"

namespace {

// Each test hands a cycle to ExpectNoGrowth, which runs it once to warm up, counts GDI objects and
// heap bytes in use, repeats it kCycles times and compares the counts. The global environment
// initialises the library before any test and terminates it after all of them. Surfaces come from
// prototypes chosen by depth, device class and mode; presentations go through a frame window whose
// drawing canvas and surface point at a local canvas only while the cycles run.
const int kCycles = 10000;

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitLibrary(); }
    void TearDown() override { TermLibrary(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Walks the CRT heap summing used blocks; the loop ends on the first status other than _HEAPOK,
// the end of the heap included.
size_t HeapInUse()
{
    _HEAPINFO entry = {};
    size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    return used;
}

struct Counts {
    DWORD gdi;
    size_t heap;
    static Counts Now() { return {GdiObjectsInUse(), HeapInUse()}; }
};

// Runs the cycle once to let first-use allocations settle, then kCycles times, and compares.
void ExpectNoGrowth(const char* what, const std::function<bool()>& cycle)
{
    SCOPED_TRACE(what);
    ASSERT_TRUE(cycle());
    Counts before = Counts::Now();
    // A zero total would mean the walk saw nothing, and growth could not be detected.
    ASSERT_GT(before.heap, 0u) << "the heap walk sees the library's blocks";
    ASSERT_GT(before.gdi, 0u);
    for (int i = 0; i < kCycles; i++)
        ASSERT_TRUE(cycle()) << "cycle " << i;
    Counts after = Counts::Now();
    EXPECT_LE(after.gdi, before.gdi + kGdiSlack);
    // A few hundred bytes of slack for the system's own caches; one lost surface per cycle would be megabytes.
    EXPECT_LE(after.heap, before.heap + 4096) << "heap in use grew from " << before.heap;
}

cCanvas* Prototype(int depth, int type, int mode)
{
    cCanvas* p = nullptr;
    GetPrototype(&p, depth, type, mode);
    return p;
}

TEST(DisplayReliability, SurfacesComeAndGoWithoutLeaks)
{
    HDC screen = GetDC(nullptr);
    // DirectDraw prototypes are requested at the display's current bit depth.
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    HWND window = CreateWindowA("STATIC", "kx", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(window, nullptr);
    struct Kind {
        const char* what;
        cCanvas* prototype;
    };
    const Kind kinds[] = {
        {"DIB 8", Prototype(8, 1, 0)},           {"DIB 32", Prototype(32, 1, 0)},
        {"DIB kept DC 16", Prototype(16, 2, 0)}, {"DIB kept DC 24", Prototype(24, 2, 0)},
        {"DirectDraw", Prototype(bits, 1, 2)},   {"DirectDraw system", Prototype(bits, 3, 2)},
    };
    for (const Kind& k : kinds) {
        // Create, fill, take and return a context; the cycle fails if creation fails or no context
        // is given.
        ExpectNoGrowth(k.what, [&] {
            cCanvas c;
            if (!c.CreateLike(48, 32, k.prototype))
                return false;
            c.FillRect(0, 0, 8, 8, RGB(1, 2, 3));
            HDC dc = c.GetDC();
            c.ReleaseDC(dc);
            return dc != nullptr;
        });
    }
    ExpectNoGrowth("DirectDraw with a window", [&] {
        cCanvas c;
        // && skips AttachWindow when creation fails.
        return c.CreateLike(16, 16, Prototype(bits, 1, 2)) && c.AttachWindow(window);
    });
    ExpectNoGrowth("window surface", [&] {
        cCanvas c;
        return c.CreateOnWindow(window, 0) == 1;
    });
    ExpectNoGrowth("screen surface", [&] {
        cCanvas c;
        return c.CreateOnDC(nullptr) == 1;
    });
    DestroyWindow(window);
}

TEST(DisplayReliability, PresentationsLeakNothing)
{
    const char kClass[] = "KxReliability";
    WNDCLASSA frame = {};
    frame.lpfnWndProc = FrameWindowProc;
    frame.cbWndExtra = sizeof(void*);
    frame.hInstance = GetModuleHandleA(nullptr);
    frame.lpszClassName = kClass;
    ASSERT_TRUE(RegisterClassA(&frame));
    cApplication* app = CreateApplication(GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(app, nullptr);
    WindowCreateInfo r = {};
    // size is set to the offset of existing, so that member and any after it fall outside the
    // declared size.
    r.size = offsetof(WindowCreateInfo, existing);
    r.instance = GetModuleHandleA(nullptr);
    r.width = r.maxClientWidth = -64;
    r.height = r.maxClientHeight = -48;
    r.style = WS_POPUP | WS_VISIBLE;
    r.className = kClass;
    r.cursor = reinterpret_cast<HCURSOR>(1);
    r.type = FRAME_TYPE_MANAGED;
    cFrameWindow* record = CreateFrameWindow(app, &r);
    // Values up to 2 count as failure, not a record.
    ASSERT_GT((ULONG_PTR)record, 2u);
    PumpWaiting();
    // A DIB presented rectangle by rectangle, and a kept-DC DIB of half the size stretched onto the window.
    for (int type = 1; type <= 2; type++) {
        cCanvas canvas;
        // Type 2 gets a half-size canvas, 32 x 24, presented with FRAME_STRETCH; type 1 clears
        // that flag.
        ASSERT_TRUE(canvas.CreateLike(64 / type, 48 / type, Prototype(32, type, 0)));
        int flags = GetFrameFlags(record);
        SetFrameFlags(record, type == 2 ? flags | FRAME_STRETCH : flags & ~FRAME_STRETCH);
        record->drawingCanvas = &canvas;
        record->drawingSurface = GetBackend(&canvas);
        int i = 0;
        ExpectNoGrowth(type == 1 ? "presenting rectangles" : "presenting stretched", [&] {
            // Each cycle redraws an 8 x 8 block at x = i % 24 and marks the same rectangle, so
            // updates stay within columns 0 to 31, inside even the half-size canvas.
            canvas.FillRect(i % 24, 0, 8, 8, RGB(i & 0xFF, 0, 0));
            AddUpdateRectXY(record, i % 24, 0, i % 24 + 8, 8);
            i++;
            return PresentFrame(record) == 1;
        });
        // Cleared before the canvas leaves scope so the frame holds no pointer to it.
        record->drawingCanvas = nullptr;
        record->drawingSurface = nullptr;
    }
    DestroyApplication(app);
    PumpWaiting();
}

}  // namespace
