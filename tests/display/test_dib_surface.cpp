// DIB-section surfaces through the import library, as a host uses them: the bitmap behind each depth, pixels shared
// between the kernels and GDI, copies to and from device contexts (origins included), the colour table of 8-bit
// surfaces, display modes, and CopyDeviceImage.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "kalvex2/canvas.h"
#include "gdi_objects.h"
#include "screen_capture.h"

namespace {

// Each test builds a canvas from a prototype chosen by depth and device class, reaches its backend
// through GetBackend to check layout fields, and checks the GDI side through the context the
// canvas hands out, returning it with ReleaseDC before reading pixels back. Device targets are
// white MemoryDC bitmaps wrapped with CreateOnDC and read with CaptureDC, so results compare
// against Quadrant or plain colours. Depth 15 is listed apart from 16 because it is stored in
// 16-bit pixels with different masks.
const int kDepths[] = {8, 15, 16, 24, 32};

// Asks GetPrototype for the prototype of a depth and device class, with the last argument fixed at
// 0; p starts null, so a call that writes nothing returns null.
cCanvas* Prototype(int depth, int type)
{
    cCanvas* p = nullptr;
    GetPrototype(&p, depth, type, 0);
    return p;
}

// Reads the DIBSECTION of whatever bitmap is selected into dc; any field GetObjectA does not fill
// stays zero from the initialiser.
DIBSECTION SectionOf(HDC dc)
{
    DIBSECTION s = {};
    GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof s, &s);
    return s;
}

// A 64 x 48 screen-compatible bitmap in a memory context, white: the stand-in for a window's device context.
struct MemoryDC {
    HDC dc;
    HBITMAP bitmap;
    // The bitmap the memory context was created with, selected back in the destructor so the
    // created bitmap is no longer selected when it is deleted.
    HGDIOBJ old;
    // The bitmap is made compatible with the screen context, not the memory context, whose default
    // bitmap is monochrome; the screen context is only needed for its format and is released at
    // once.
    MemoryDC(int w = 64, int h = 48)
    {
        HDC screen = ::GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        // Starting white lets a test tell untouched pixels from copied ones.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~MemoryDC()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

TEST(DibSurface, BitmapLayoutAtEveryDepth)
{
    // Type 2 keeps one context for the surface's life, type 1 does not; both run through every
    // depth.
    for (int type = 1; type <= 2; type++) {
        for (int depth : kDepths) {
            SCOPED_TRACE(testing::Message() << "type " << type << " depth " << depth);
            cCanvas c;
            ASSERT_TRUE(c.CreateLike(3, 5, Prototype(depth, type)));
            cSurfaceBackend* b = GetBackend(&c);
            EXPECT_EQ(b->GetKind(), type == 2 ? SURFACE_KIND_DIB_KEPT_DC : SURFACE_KIND_DIB);
            EXPECT_EQ(c.GetDeviceClass(), type);
            EXPECT_EQ(c.GetDepth(), depth);
            EXPECT_EQ(b->IsPositioned(), 1);
            EXPECT_EQ(b->IsDeviceOnly(), 0);
            // Depth 15 occupies 16 bits per pixel, so the stride is computed with 16.
            int bits = depth == 15 ? 16 : depth;
            // Rows are padded to a multiple of 32 bits: 3 pixels at 24 bits is 72 bits, rounded to
            // 96, a pitch of 12 bytes; at 8 bits, 24 rounds to 32, a pitch of 4.
            int pitch = ((3 * bits + 31) & ~31) / 8;
            EXPECT_EQ(b->d.pitch, pitch);
            // A negative row step means moving down one canvas row moves back one pitch in memory.
            EXPECT_EQ(b->d.rowStep, -pitch);
            EXPECT_NE(b->d.bottomUp, 0);
            // With 5 rows, row 0 begins 4 pitches past the block start, for example 48 bytes at 24
            // bits.
            EXPECT_EQ(b->d.rowZero, b->d.pixelBlock + 4 * pitch) << "row 0 is the bitmap's last";
            HDC dc = c.GetDC();
            ASSERT_NE(dc, nullptr);
            DIBSECTION s = SectionOf(dc);
            // GDI's section and the backend name the same pixel block, which is what the next test
            // relies on.
            EXPECT_EQ(s.dsBm.bmBits, b->d.pixelBlock);
            EXPECT_EQ(s.dsBmih.biBitCount, bits);
            EXPECT_EQ(s.dsBmih.biHeight, 5) << "positive: bottom-up rows";
            // 5-6-5 pixels can only be described to GDI with explicit masks: red 0xF800, green
            // 0x7E0, blue 0x1F.
            if (depth == 16) {
                EXPECT_EQ(s.dsBmih.biCompression, (DWORD)BI_BITFIELDS);
                EXPECT_EQ(s.dsBitfields[0], 0xF800u);
                EXPECT_EQ(s.dsBitfields[1], 0x7E0u);
                EXPECT_EQ(s.dsBitfields[2], 0x1Fu);
            } else if (depth == 15) {
                // Plain 16-bit pixels are the system's 5-5-5 (some systems report the masks as bit fields).
                if (s.dsBmih.biCompression == BI_BITFIELDS) {
                    EXPECT_EQ(s.dsBitfields[0], 0x7C00u);
                    EXPECT_EQ(s.dsBitfields[1], 0x3E0u);
                }
            } else {
                EXPECT_EQ(s.dsBmih.biCompression, (DWORD)BI_RGB);
            }
            if (depth == 24) {
                EXPECT_EQ(pitch, 12);
            }
            c.ReleaseDC(dc);
            // Asking again after the release must give the same handle back.
            if (type == 2) {
                EXPECT_EQ(c.GetDC(), dc) << "the kept context lives as long as the surface";
            }
        }
    }
}

TEST(DibSurface, KernelsAndGdiShareThePixels)
{
    for (int type = 1; type <= 2; type++) {
        for (int depth : kDepths) {
            SCOPED_TRACE(testing::Message() << "type " << type << " depth " << depth);
            cCanvas c;
            ASSERT_TRUE(c.CreateLike(6, 4, Prototype(depth, type)));
            ASSERT_EQ(c.FillRect(0, 0, 6, 4, RGB(0, 0, 255)), 1);
            c.SetPixel(2, 3, RGB(255, 0, 255));
            HDC dc = c.GetDC();
            ASSERT_NE(dc, nullptr);
            COLORREF expected = RGB(255, 0, 255), blue = RGB(0, 0, 255);
            // At 8 bits each colour is mapped to a palette entry, so exact values are not known in
            // advance.
            if (depth == 8) {
                // Whatever entries the palette search chose: GDI must show those entries' colours.
                ASSERT_TRUE(c.GetPixel(2, 3, &expected));
                ASSERT_TRUE(c.GetPixel(0, 0, &blue));
            }
            EXPECT_EQ(::GetPixel(dc, 2, 3), expected);
            // Pixel (5, 0) is away from the magenta one, so it still shows the fill.
            EXPECT_EQ(::GetPixel(dc, 5, 0), blue);
            // And what GDI draws, the kernels read.
            ::SetPixel(dc, 4, 1, RGB(0, 255, 0));
            // GdiFlush makes batched GDI drawing reach the pixels before the canvas reads memory
            // directly.
            GdiFlush();
            c.ReleaseDC(dc);
            COLORREF read = 0;
            ASSERT_TRUE(c.GetPixel(4, 1, &read));
            // At 8 bits the read-back is the colour of the palette entry nearest pure green;
            // otherwise 255 kept in 5 bits reads back as 31 << 3 = 0xF8, in 6 bits as 63 << 2 =
            // 0xFC.
            if (depth == 8)
                EXPECT_EQ(read, c.IndexToColour(c.NearestIndex(RGB(0, 255, 0))));
            else  // the surface reads its own format back: 5 or 6 bits of green, shifted up
                EXPECT_EQ(read, RGB(0, depth == 15 ? 0xF8 : depth == 16 ? 0xFC : 0xFF, 0));
        }
    }
}

TEST(DibSurface, OriginFollowsTheCanvasPosition)
{
    cCanvas kept, plain;
    ASSERT_TRUE(kept.CreateLike(8, 8, Prototype(32, 2)));
    ASSERT_TRUE(plain.CreateLike(8, 8, Prototype(32, 1)));
    GetBackend(&kept)->SetOrigin(-1, 2);
    // The origin packs x into the low 16 bits and y into the high 16: -1 becomes 0xFFFF and 2
    // becomes 0x0002, giving 0x0002FFFF.
    EXPECT_EQ(GetBackend(&kept)->GetOrigin(), 0x0002FFFFul);
    // The window origin checked below equals this position for both canvases, not the origin set
    // on the backend.
    kept.SetPosition(10, 20);
    plain.SetPosition(10, 20);
    for (cCanvas* c : {&kept, &plain}) {
        HDC dc = c->GetDC();
        POINT org = {};
        GetWindowOrgEx(dc, &org);
        EXPECT_EQ(org.x, 10);
        EXPECT_EQ(org.y, 20);
        // A host drawing on the context in its own coordinates reaches the pixel the canvas names the same way.
        ::SetPixel(dc, 13, 24, RGB(255, 255, 255));
        GdiFlush();
        c->ReleaseDC(dc);
        COLORREF read = 0;
        EXPECT_TRUE(c->GetPixel(13, 24, &read));
        EXPECT_EQ(read, RGB(255, 255, 255));
    }
}

// A picture of four coloured quadrants, 8 x 8.
void DrawQuadrants(cCanvas& c)
{
    // Red top-left, green top-right, blue bottom-left, white bottom-right, in the order of
    // Quadrant's table.
    c.FillRect(0, 0, 4, 4, RGB(255, 0, 0));
    c.FillRect(4, 0, 4, 4, RGB(0, 255, 0));
    c.FillRect(0, 4, 4, 4, RGB(0, 0, 255));
    c.FillRect(4, 4, 4, 4, RGB(255, 255, 255));
}
// Index is 2 for the lower half plus 1 for the right half, so (5, 2) gives 1, green, and (1, 6)
// gives 2, blue.
COLORREF Quadrant(int x, int y)
{
    static const COLORREF q[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    return q[(y >= 4) * 2 + (x >= 4)];
}

TEST(DibSurface, CopiesToADeviceGoThroughGdi)
{
    struct Case {
        const char* what;
        int type, sourceX, sourceY, targetX, targetY;  // canvas positions
    };
    // Cases cover both device classes and positions on either side, negative ones included.
    const Case cases[] = {
        {"both at the origin", 1, 0, 0, 0, 0},
        {"kept context", 2, 0, 0, 0, 0},
        {"positioned source", 1, 30, 40, 0, 0},
        {"positioned destination", 2, 0, 0, 10, 20},
        {"both positioned", 1, -5, 7, 3, -9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        cCanvas source, target;
        ASSERT_TRUE(source.CreateLike(8, 8, Prototype(32, k.type)));
        DrawQuadrants(source);
        MemoryDC m;
        // Drawing on target lands in the MemoryDC bitmap that CaptureDC reads.
        ASSERT_TRUE(target.CreateOnDC(m.dc));
        source.SetPosition(k.sourceX, k.sourceY);
        target.SetPosition(k.targetX, k.targetY);
        // Host coordinates on both sides: source (x, y) is pixel (x - sourceX, y - sourceY), and so on.
        int hx = k.targetX + 20, hy = k.targetY + 10;
        // Source host x sourceX + 4 is picture column 4, so the right half, 4 x 8, is copied;
        // target host (targetX + 20, targetY + 10) is memory-context pixel (20, 10).
        ASSERT_EQ(source.Blit(&target, hx, hy, k.sourceX + 4, k.sourceY, 4, 8, BLIT_TRANSPARENT, 3, 128, 0), 1)
            << "mode and effect are the software path's; GDI always copies";
        Capture shot = CaptureDC(m.dc, 0, 0, 64, 48);
        // Picture pixel (4 + x, y) must appear at memory-context pixel (20 + x, 10 + y).
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 4; x++)
                ASSERT_EQ(shot.At(20 + x, 10 + y), Quadrant(4 + x, y)) << x << "," << y;
        // Columns 19 and 24 border the 4-wide copy and stay white, so nothing spilled sideways.
        EXPECT_EQ(shot.At(19, 10), RGB(255, 255, 255));
        EXPECT_EQ(shot.At(24, 10), RGB(255, 255, 255));
        // Twice the size: each pixel becomes a 2 x 2 block.
        ASSERT_EQ(source.StretchBlit(&target, k.targetX + 30, k.targetY + 0, 16, 16, k.sourceX, k.sourceY, 8, 8, 0,
                                     0, 0, 0),
                  1);
        // The stretch went to host (targetX + 30, targetY), pixel (30, 0), so memory-context pixel
        // (30 + x, y) comes from picture pixel (x / 2, y / 2).
        shot = CaptureDC(m.dc, 0, 0, 64, 48);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(shot.At(30 + x, y), Quadrant(x / 2, y / 2)) << x << "," << y;
    }
}

TEST(DibSurface, ShrinkingToADeviceIsResampled)
{
    // Two-pixel stripes shrunk to half: GDI would keep one of each pair of rows; the software stretch keeps the
    // quadrants whole at any phase.
    cCanvas source, target;
    ASSERT_TRUE(source.CreateLike(8, 8, Prototype(24, 1)));
    DrawQuadrants(source);
    MemoryDC m;
    ASSERT_TRUE(target.CreateOnDC(m.dc));
    // 8 x 8 into 4 x 4 at (2, 3): each destination pixel covers a 2 x 2 block lying inside one
    // quadrant.
    ASSERT_EQ(source.StretchBlit(&target, 2, 3, 4, 4, 0, 0, 8, 8, 0, 0, 0, 0), 1);
    Capture shot = CaptureDC(m.dc, 0, 0, 64, 48);
    // Destination (x, y) must show the quadrant of source (2x, 2y); for (2, 1) that is (4, 2),
    // green.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(shot.At(2 + x, 3 + y), Quadrant(x * 2, y * 2)) << x << "," << y;
    // Column 6 is one past the 4-wide result and stays white.
    EXPECT_EQ(shot.At(6, 3), RGB(255, 255, 255));
}

TEST(DibSurface, CopiesFromADevice)
{
    MemoryDC m;
    // A black device with one green pixel at (5, 6), the only non-black source pixel.
    PatBlt(m.dc, 0, 0, 64, 48, BLACKNESS);
    ::SetPixel(m.dc, 5, 6, RGB(0, 255, 0));
    cCanvas window;
    ASSERT_TRUE(window.CreateOnDC(m.dc));
    for (int type = 1; type <= 2; type++) {
        cCanvas dib;
        ASSERT_TRUE(dib.CreateLike(16, 16, Prototype(32, type)));
        dib.SetPosition(100, 200);
        // Device (4, 5), 4 x 4, goes to host (102, 203), dib pixel (2, 3); device (5, 6) is one
        // right and one down in the source, so it lands at host (103, 204).
        ASSERT_EQ(window.Blit(&dib, 102, 203, 4, 5, 4, 4, 0, 0, 0, 0), 1);
        COLORREF read = 0;
        ASSERT_TRUE(dib.GetPixel(103, 204, &read));
        EXPECT_EQ(read, RGB(0, 255, 0)) << "type " << type;
        // The single green pixel stretched over the whole 16 x 16 dib, so the far corner, host
        // (115, 215) or pixel (15, 15), is green too.
        ASSERT_EQ(window.StretchBlit(&dib, 100, 200, 16, 16, 5, 6, 1, 1, 0, 0, 0, 0), 1);
        ASSERT_TRUE(dib.GetPixel(115, 215, &read));
        EXPECT_EQ(read, RGB(0, 255, 0));
        // With no source context the copy is refused with 0.
        EXPECT_EQ(GetBackend(&dib)->BlitFromDevice(0, 0, nullptr, 0, 0, 4, 4, 0, 0, 0), 0) << "no source context";
    }
}

TEST(DibSurface, EightBitColourTableFollowsThePalette)
{
    for (int type = 1; type <= 2; type++) {
        cCanvas c;
        ASSERT_TRUE(c.CreateLike(4, 4, Prototype(8, type)));
        // A LOGPALETTE header followed by room for all 256 entries, which LOGPALETTE's own
        // one-entry array cannot hold.
        struct {
            WORD version, count;
            PALETTEENTRY e[256];
        } log = {0x300, 256, {}};
        // Entry i is (i, 255 - i, i * 7 truncated to a byte); for 77 that is (77, 178, 539 - 512 =
        // 27).
        for (int i = 0; i < 256; i++)
            log.e[i] = PALETTEENTRY{(BYTE)i, (BYTE)(255 - i), (BYTE)(i * 7), 0};
        ASSERT_EQ(c.SetPaletteEntries(reinterpret_cast<LOGPALETTE*>(&log), 0), 1);
        c.SetPixelIndex(1, 1, 77);
        HDC dc = c.GetDC();
        RGBQUAD table[256] = {};
        // The colour table of the selected section must carry the canvas palette, all 256 entries
        // of it.
        ASSERT_EQ(GetDIBColorTable(dc, 0, 256, table), 256u);
        EXPECT_EQ(table[77].rgbRed, 77);
        EXPECT_EQ(table[77].rgbGreen, 255 - 77);
        EXPECT_EQ(table[77].rgbBlue, (BYTE)(77 * 7));
        // GDI resolves pixel (1, 1), index 77, through that table to the palette's colour.
        EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(77, 255 - 77, (BYTE)(77 * 7))) << "type " << type;
        c.ReleaseDC(dc);
    }
}

TEST(DibSurface, RefusedSizesLeaveTheCanvasEmpty)
{
    cCanvas c;
    // 2^20 x 2^20 pixels at 4 bytes is 2^42 bytes, so creation must fail with the memory error and
    // leave no surface.
    EXPECT_EQ(c.CreateLike(1 << 20, 1 << 20, Prototype(32, 2)), 0);
    EXPECT_EQ(c.GetError(), ERR_NO_MEMORY);
    EXPECT_FALSE(c.IsValid());
}

// --- display modes ---

DEVMODEA CurrentMode()
{
    DEVMODEA m = {};
    // dmSize has to be set before the call; fields the call does not fill stay zero.
    m.dmSize = sizeof m;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m);
    return m;
}

// Copies each record into the vector passed as user data and returns 0 once 1000 are held, capping
// the list.
int KX_STDCALL Collect(DisplayModeRecord* mode, void* user)
{
    auto* modes = static_cast<std::vector<DisplayModeRecord>*>(user);
    modes->push_back(*mode);
    return modes->size() < 1000;
}

TEST(DibSurface, DisplayModesEnumerateChangeAndRestore)
{
    cCanvas c;
    ASSERT_TRUE(c.CreateLike(4, 4, Prototype(32, 2)));
    DEVMODEA now = CurrentMode();
    std::vector<DisplayModeRecord> modes;
    c.EnumDisplayModes(Collect, &modes);
    bool found = false;
    // Only width, height and bit count are compared; refresh rate is not.
    for (const DisplayModeRecord& m : modes)
        found |= m.width == (int)now.dmPelsWidth && m.height == (int)now.dmPelsHeight &&
                 m.bitsPerPixel == (int)now.dmBitsPerPel;
    EXPECT_TRUE(found) << "the mode in force is one of the modes";

    // A visible overlapped window at a known rectangle, so the restore can be compared against it.
    HWND window = CreateWindowA("STATIC", "kx", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT before;
    GetWindowRect(window, &before);
    LONG style = GetWindowLongA(window, GWL_STYLE);

    // Refusals change nothing.
    c.RestoreDisplayMode(window);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), style) << "no change in force: nothing to restore";
    // 12 bits per pixel is refused, as is a zero width below, and neither touches the window
    // style.
    EXPECT_EQ(c.SetDisplayMode(window, (int)now.dmPelsWidth, (int)now.dmPelsHeight, 12), 0) << "no such bit count";
    EXPECT_EQ(c.SetDisplayMode(window, 0, 480, 32), 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), style);

    int w = (int)now.dmPelsWidth, h = (int)now.dmPelsHeight, bits = (int)now.dmBitsPerPel;
    // Asking for the mode already in force still counts as a change: it returns 1 and turns the
    // window into a popup.
    ASSERT_EQ(c.SetDisplayMode(window, w, h, bits), 1);
    // WS_VISIBLE is masked off; what remains must be exactly popup with both clip flags.
    EXPECT_EQ((DWORD)GetWindowLongA(window, GWL_STYLE) & ~(DWORD)WS_VISIBLE,
              (DWORD)(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    RECT full;
    GetWindowRect(window, &full);
    EXPECT_EQ(full.right - full.left, w);
    // A second change before the restore keeps what the first one saved.
    ASSERT_EQ(c.SetDisplayMode(window, w, h, bits), 1);
    // A surface made later takes the state over and can restore.
    cCanvas later;
    ASSERT_TRUE(later.CreateLike(4, 4, Prototype(32, 2)));
    // The restore then brings back the rectangle and style from before the first change, not the
    // popup state the second change found.
    later.CopyDisplayState(&c);
    later.RestoreDisplayMode(window);
    RECT after;
    GetWindowRect(window, &after);
    EXPECT_TRUE(EqualRect(&after, &before));
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), style);
    DestroyWindow(window);
}

// --- CopyDeviceImage ---

TEST(CopyDeviceImage, CopiesTheSourceRectangle)
{
    MemoryDC from, to;
    PatBlt(from.dc, 0, 0, 64, 48, BLACKNESS);
    // A 4 x 4 red block at (10, 5) in an otherwise black source.
    RECT r = {10, 5, 14, 9};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(from.dc, &r, red);
    DeleteObject(red);
    // (10, 5, 4 x 4) of the source, doubled, at (1, 2) of the destination.
    ASSERT_EQ(CopyDeviceImage(from.dc, to.dc, 10, 5, 1, 2, 4, 4, 8, 8, 0, 0), 1);
    Capture shot = CaptureDC(to.dc, 0, 0, 64, 48);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(shot.At(1 + x, 2 + y), RGB(255, 0, 0)) << x << "," << y;
    // Column 9 and row 10 are one past the 8 x 8 result and stay white.
    EXPECT_EQ(shot.At(9, 2), RGB(255, 255, 255));
    EXPECT_EQ(shot.At(1, 10), RGB(255, 255, 255));
    // Keeping the aspect: 4 x 4 into 20 x 8 becomes 8 x 8.
    PatBlt(to.dc, 0, 0, 64, 48, WHITENESS);
    // With the last argument 1 the 4 x 4 square is scaled equally by 2, the largest factor fitting
    // 20 x 8, so (7, 7) is the last red pixel and (8, 0) the first white one.
    ASSERT_EQ(CopyDeviceImage(from.dc, to.dc, 10, 5, 0, 0, 4, 4, 20, 8, 0, 1), 1);
    shot = CaptureDC(to.dc, 0, 0, 64, 48);
    EXPECT_EQ(shot.At(7, 7), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(8, 0), RGB(255, 255, 255));
}

TEST(CopyDeviceImage, RefusesEmptyRectanglesAndLeaksNothing)
{
    MemoryDC from, to;
    struct Case {
        int sw, sh, dw, dh, keep;
    };
    // Zero or negative sizes on either side; 1000 x 1 into 1 x 1 with aspect kept scales the
    // height to 1/1000, which rounds to nothing.
    const Case refused[] = {{0, 4, 4, 4, 0}, {4, -1, 4, 4, 0}, {4, 4, 0, 4, 0}, {4, 4, 4, -3, 0},
                            {1000, 1, 1, 1, 1} /* the aspect leaves no height */};
    for (const Case& k : refused)
        EXPECT_EQ(CopyDeviceImage(from.dc, to.dc, 0, 0, 0, 0, k.sw, k.sh, k.dw, k.dh, 0, k.keep), 0)
            << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh;
    // A null source context is refused too.
    EXPECT_EQ(CopyDeviceImage(nullptr, to.dc, 0, 0, 0, 0, 4, 4, 4, 4, 0, 0), 0);
    // 1000 copies with the ninth argument set; any GDI object made per call and not freed would
    // push the count past kGdiSlack.
    DWORD objects = GdiObjectsInUse();
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(CopyDeviceImage(from.dc, to.dc, 0, 0, 0, 0, 16, 16, 16, 16, 1, 0), 1);
    EXPECT_LE(GdiObjectsInUse(), objects + kGdiSlack);
}

}  // namespace
