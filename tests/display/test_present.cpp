// Presentation of a managed window's drawing surface, read back from the screen as a person would see it: whole
// frames, update rectangles only, stretched windows, the erase path, and the refusals. The program runs on the
// 32-bit, the 16-bit and the 8-bit palette screen; the colours drawn are ones every display shows exactly (the
// palette display's static colours).
#include <windows.h>

#include <gtest/gtest.h>

#include "kalvex2/application.h"
#include "kalvex2/frame.h"
#include "kalvex2/canvas.h"
#include "screen_capture.h"

namespace {

const char kClass[] = "KxPresentTest";
// Every capture and scene check covers exactly this client size.
const int kW = 64, kH = 48;

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The library is initialised before the frame class is registered, and terminated once
        // after all tests.
        InitLibrary();
        WNDCLASSA frame = {};
        frame.lpfnWndProc = FrameWindowProc;
        // This reserves room for one pointer per window.
        frame.cbWndExtra = sizeof(void*);
        frame.hInstance = GetModuleHandleA(nullptr);
        frame.lpszClassName = kClass;
        ASSERT_TRUE(RegisterClassA(&frame));
    }
    void TearDown() override { TermLibrary(); }
};
// Registering at static initialisation lets gtest run SetUp once before the first test.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

const COLORREF kColours[] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),   RGB(255, 255, 0),
                             RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 255), RGB(0, 0, 0)};

// The scene: 8 x 8 tiles, the colour of tile (i, j) shifted by `phase`.
COLORREF SceneAt(int x, int y, int phase) { return kColours[(x / 8 + y / 8 * 3 + phase) % 8]; }

// It steps by whole tiles, so each FillRect paints one tile. Both canvas sizes used here, 64x48
// and 32x24, are multiples of 8.
void DrawScene(cCanvas* c, int phase)
{
    for (int y = 0; y < c->GetHeight(); y += 8)
        for (int x = 0; x < c->GetWidth(); x += 8)
            c->FillRect(x, y, 8, 8, SceneAt(x, y, phase));
}

// A managed window with a kW x kH client and a drawing canvas of the given class and depth.
class Presented {
public:
    Presented(int depth, int type, int surfaceWidth = kW, int surfaceHeight = kH)
    {
        app_ = CreateApplication(GetModuleHandleA(nullptr), nullptr);
        WindowCreateInfo r = {};
        // The declared size stops before the `existing` field.
        r.size = offsetof(WindowCreateInfo, existing);
        r.instance = GetModuleHandleA(nullptr);
        r.width = -kW;
        r.height = -kH;
        r.x = 40;
        r.y = 30;
        r.style = WS_POPUP | WS_VISIBLE;
        r.className = kClass;
        r.maxClientWidth = -kW;
        r.maxClientHeight = -kH;
        r.cursor = reinterpret_cast<HCURSOR>(1);
        r.background = RGB(0, 0, 0);
        r.type = FRAME_TYPE_MANAGED;
        record_ = CreateFrameWindow(app_, &r);
        // Any return of 2 or less is treated as no window, which leaves Ready() false.
        if ((ULONG_PTR)record_ <= 2)
            record_ = nullptr;
        canvas_ = NewCanvas();
        cCanvas* proto = nullptr;
        GetPrototype(&proto, depth, type, 0);
        // The canvas is attached only once the window exists and CreateLike succeeded. PumpWaiting
        // runs before the record has a drawing surface.
        if (record_ && canvas_->CreateLike(surfaceWidth, surfaceHeight, proto)) {
            PumpWaiting();
            record_->drawingCanvas = canvas_;
            record_->drawingSurface = GetBackend(canvas_);
        }
    }
    ~Presented()
    {
        // The record is detached first, so it no longer points at the canvas while DeleteCanvas
        // and DestroyApplication run.
        if (record_) {
            record_->drawingCanvas = nullptr;
            record_->drawingSurface = nullptr;
        }
        DeleteCanvas(canvas_);
        DestroyApplication(app_);
        PumpWaiting();
    }
    bool Ready() const { return record_ && record_->drawingSurface; }
    cFrameWindow* record() const { return record_; }
    cCanvas* canvas() const { return canvas_; }
    Capture Shot() const { return CaptureWindow(record_->window, kW, kH); }

private:
    cApplication* app_ = nullptr;
    cFrameWindow* record_ = nullptr;
    cCanvas* canvas_ = nullptr;
};

struct Surface {
    int depth, type;
};
// Each test loops over these six depth and type combinations. SceneAt gives tile (i,j) index i +
// 3j + phase mod 8; for example (8,0) at phase 1 is 1+0+1=2, blue. Horizontal neighbours differ by
// 1 and vertical ones by 3, so no two adjacent tiles match.
const Surface kSurfaces[] = {{8, 1}, {8, 2}, {16, 1}, {16, 2}, {32, 1}, {32, 2}};

::testing::AssertionResult ShowsScene(const Capture& shot, int phase)
{
    // It stops at the first mismatch and reports its coordinates and both colours in hex.
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            if (shot.At(x, y) != SceneAt(x, y, phase))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                                     << shot.At(x, y) << ", scene " << SceneAt(x, y, phase);
    return ::testing::AssertionSuccess();
}

TEST(PresentFrame, WholeFrameReachesTheScreen)
{
    for (const Surface& s : kSurfaces) {
        SCOPED_TRACE(testing::Message() << "depth " << s.depth << " type " << s.type);
        Presented p(s.depth, s.type);
        ASSERT_TRUE(p.Ready());
        DrawScene(p.canvas(), 1);
        // A null rectangle is passed, and the test then expects every client pixel of the scene on
        // screen.
        AddUpdateRect(p.record(), nullptr);
        EXPECT_EQ(PresentFrame(p.record()), 1);
        EXPECT_EQ(p.record()->updateList->count, 0u) << "presenting empties the list";
        EXPECT_TRUE(ShowsScene(p.Shot(), 1));
    }
}

TEST(PresentFrame, OnlyTheUpdateRectanglesAreCopied)
{
    for (const Surface& s : kSurfaces) {
        SCOPED_TRACE(testing::Message() << "depth " << s.depth << " type " << s.type);
        Presented p(s.depth, s.type);
        ASSERT_TRUE(p.Ready());
        DrawScene(p.canvas(), 0);
        AddUpdateRect(p.record(), nullptr);
        ASSERT_EQ(PresentFrame(p.record()), 1);
        // The whole canvas changes, but only two rectangles are said to have; one reaches past the client area.
        DrawScene(p.canvas(), 5);
        // The rectangles are left, top, right, bottom with exclusive right and bottom, as the
        // `updated` test below shows. The second one is cut to the 64x48 client.
        AddUpdateRectXY(p.record(), 8, 8, 24, 16);
        AddUpdateRectXY(p.record(), 40, 32, 80, 90);
        ASSERT_EQ(PresentFrame(p.record()), 1);
        Capture shot = p.Shot();
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                bool updated = (x >= 8 && x < 24 && y >= 8 && y < 16) || (x >= 40 && y >= 32);
                ASSERT_EQ(shot.At(x, y), SceneAt(x, y, updated ? 5 : 0)) << x << "," << y;
            }
    }
}

TEST(PresentFrame, StretchedWindowsShowTheWholeSurfaceScaled)
{
    for (const Surface& s : kSurfaces) {
        SCOPED_TRACE(testing::Message() << "depth " << s.depth << " type " << s.type);
        // The surface is half the client size. With FRAME_STRETCH each screen pixel (x,y) shows
        // surface pixel (x/2,y/2); for example (17,9) maps to (8,4), tile index 1+0+2=3, yellow.
        Presented p(s.depth, s.type, kW / 2, kH / 2);
        ASSERT_TRUE(p.Ready());
        DrawScene(p.canvas(), 2);
        SetFrameFlags(p.record(), GetFrameFlags(p.record()) | FRAME_STRETCH);
        // Even a 1x1 update produces the whole scaled surface.
        AddUpdateRectXY(p.record(), 0, 0, 1, 1);
        ASSERT_EQ(PresentFrame(p.record()), 1);
        Capture shot = p.Shot();
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                ASSERT_EQ(shot.At(x, y), SceneAt(x / 2, y / 2, 2)) << x << "," << y;
        // The next frame is stretched whole again: the list says the whole client.
        ASSERT_EQ(p.record()->updateList->count, 1u);
        RECT all = p.record()->updateList->rects[0];
        EXPECT_EQ(all.right, kW);
        EXPECT_EQ(all.bottom, kH);
    }
}

// Here the stretch flag is set but the surface equals the client size, so the update list is
// consumed like an unstretched window rather than refilled with the whole client.
TEST(PresentFrame, AStretchedWindowAtItsSurfaceSizePresentsRectangles)
{
    Presented p(32, 2);
    ASSERT_TRUE(p.Ready());
    SetFrameFlags(p.record(), GetFrameFlags(p.record()) | FRAME_STRETCH);
    DrawScene(p.canvas(), 3);
    AddUpdateRectXY(p.record(), 0, 0, kW, kH);
    ASSERT_EQ(PresentFrame(p.record()), 1);
    EXPECT_TRUE(ShowsScene(p.Shot(), 3));
    EXPECT_EQ(p.record()->updateList->count, 0u);
}

TEST(PresentFrame, ErasingTheWindowPresentsTheArea)
{
    for (int stretched = 0; stretched <= 1; stretched++) {
        SCOPED_TRACE(stretched ? "stretched" : "same size");
        Presented p(32, 1, stretched ? kW / 2 : kW, stretched ? kH / 2 : kH);
        ASSERT_TRUE(p.Ready());
        if (stretched)
            SetFrameFlags(p.record(), GetFrameFlags(p.record()) | FRAME_STRETCH);
        DrawScene(p.canvas(), 4);
        // Erasing and then UpdateWindow sends WM_PAINT at once. PresentFrame is never called, yet
        // the scene must appear in both the plain and the stretched case.
        InvalidateRect(p.record()->window, nullptr, TRUE);
        UpdateWindow(p.record()->window);
        Capture shot = p.Shot();
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                ASSERT_EQ(shot.At(x, y), stretched ? SceneAt(x / 2, y / 2, 4) : SceneAt(x, y, 4)) << x << "," << y;
    }
}

TEST(PresentFrame, RefusalsDrawNothing)
{
    EXPECT_EQ(PresentFrame(nullptr), 0);
    Presented p(32, 2);
    ASSERT_TRUE(p.Ready());
    DrawScene(p.canvas(), 6);
    // With presentation off, PresentFrame returns 0 and the pending rectangle stays queued.
    SetPresentation(p.record(), 0);
    AddUpdateRect(p.record(), nullptr);
    EXPECT_EQ(PresentFrame(p.record()), 0);
    EXPECT_EQ(p.record()->updateList->count, 1u) << "nothing presented, nothing forgotten";
    // Presentation is turned back on so that the next refusal comes only from the size-less
    // surface.
    SetPresentation(p.record(), 1);

    // A surface without a size (a device-context surface) shown stretched: no scale, so nothing is drawn.
    cCanvas onScreen;
    ASSERT_TRUE(onScreen.CreateOnDC(nullptr));
    cSurfaceBackend* kept = p.record()->drawingSurface;
    p.record()->drawingSurface = GetBackend(&onScreen);
    SetFrameFlags(p.record(), GetFrameFlags(p.record()) | FRAME_STRETCH);
    EXPECT_EQ(PresentFrame(p.record()), 0);
    // The original backend is put back before onScreen, which was declared after p, is destroyed.
    p.record()->drawingSurface = kept;
}

}  // namespace
