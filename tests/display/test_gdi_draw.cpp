// The GDI drawing helpers on a white 32 x 32 bitmap: where the outline of a wide pen falls, fills with and without
// an outline, and that the context keeps its own pen and brush and no object is left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include "display/gdi_draw.h"
#include "gdi_objects.h"

using namespace kx;

namespace {

// These are compared with GetPixel results on a 32-bit DIB, so a drawn pixel matches only if the
// helper produced exactly this RGB value.
const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

struct Sheet {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Sheet()
    {
        BITMAPINFO info = {};
        // The negative height makes the DIB top-down, and 32 bits per pixel means every colour
        // below is stored without palette rounding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The previous bitmap is kept so the destructor can select it back before deleting the
        // bitmap, because a bitmap still selected into a context should not be deleted.
        old = SelectObject(dc, bitmap);
        // Every pixel starts white, so any pixel the helper did not touch reads as kWhite.
        PatBlt(dc, 0, 0, 32, 32, WHITENESS);
    }
    ~Sheet()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
};

TEST(GdiDraw, WidePensStayInsideTheRectangle)
{
    Sheet s;
    // The outline is red with pen width 3 and there is no fill. The right and bottom edges are
    // exclusive, so 19 is the last column inside and 20 must stay white; the either-or checks
    // allow for where the wide pen's inner edge lands.
    ASSERT_EQ(GdiRectangle(s.dc, 4, 4, 20, 20, kBlue, 3, kRed, 0), 1);
    // The outline reaches the rectangle's edges and nothing outside them (round corners aside).
    EXPECT_EQ(s.At(10, 4), kRed);
    EXPECT_EQ(s.At(4, 10), kRed);
    // A 3-pixel pen kept inside the rectangle covers columns 4 to 6.
    EXPECT_EQ(s.At(6, 10), kRed);
    EXPECT_TRUE(s.At(19, 10) == kRed || s.At(18, 10) == kRed);
    EXPECT_TRUE(s.At(10, 19) == kRed || s.At(10, 18) == kRed);
    for (int i = 0; i < 32; i++) {
        ASSERT_EQ(s.At(i, 3), kWhite) << i;
        ASSERT_EQ(s.At(3, i), kWhite) << i;
        ASSERT_EQ(s.At(i, 20), kWhite) << i;
        ASSERT_EQ(s.At(20, i), kWhite) << i;
    }
    EXPECT_EQ(s.At(10, 10), kWhite) << "not filled: the inside is left alone";
}

TEST(GdiDraw, FilledShapes)
{
    Sheet s;
    // With pen width 0 and the last argument set, only the blue fill is drawn, over 2 to 9
    // inclusive.
    ASSERT_EQ(GdiRectangle(s.dc, 2, 2, 10, 10, kBlue, 0, kRed, 1), 1) << "filled without an outline draws the fill";
    EXPECT_EQ(s.At(2, 2), kBlue);
    EXPECT_EQ(s.At(8, 8), kBlue);
    EXPECT_EQ(s.At(10, 10), kWhite);
    // The centre is fill, the top middle is the 2-pixel outline, and the bounding-box corner lies
    // outside the ellipse.
    ASSERT_EQ(GdiEllipse(s.dc, 12, 12, 30, 30, kBlue, 2, kRed, 1), 1);
    EXPECT_EQ(s.At(21, 21), kBlue);
    EXPECT_EQ(s.At(21, 12), kRed);
    EXPECT_EQ(s.At(12, 12), kWhite);
    // (28,4) is under the top edge. (21,8) lies below the hypotenuse from (20,2) to (30,10), which
    // is at y=2.8 at x=21, so it is outside.
    const POINT triangle[] = {{20, 2}, {30, 2}, {30, 10}};
    ASSERT_EQ(GdiPolygon(s.dc, triangle, 3, kRed, 0, kBlue, 1), 1);
    EXPECT_EQ(s.At(28, 4), kRed);
    EXPECT_EQ(s.At(21, 8), kWhite);
    ASSERT_EQ(GdiLine(s.dc, 0, 31, 31, 31, 1, kRed), 1);
    EXPECT_EQ(s.At(15, 31), kRed);
    RECT r = {0, 20, 4, 24};
    ASSERT_EQ(GdiFillRect(s.dc, r, kRed), 1);
    EXPECT_EQ(s.At(3, 23), kRed);
    EXPECT_EQ(s.At(4, 23), kWhite);
    // A single point and a null context are both rejected with 0.
    EXPECT_EQ(GdiPolygon(s.dc, triangle, 1, kRed, 0, kBlue, 1), 0) << "one point is no shape";
    EXPECT_EQ(GdiLine(nullptr, 0, 0, 1, 1, 1, kRed), 0);
}

TEST(GdiDraw, TheContextIsLeftAsItWas)
{
    Sheet s;
    HGDIOBJ pen = GetCurrentObject(s.dc, OBJ_PEN), brush = GetCurrentObject(s.dc, OBJ_BRUSH);
    // The object count is taken before the loop, so 300 rounds of the helpers cannot finish above
    // it plus kGdiSlack if any call left objects behind.
    DWORD objects = GdiObjectsInUse();
    const POINT points[] = {{1, 1}, {9, 1}, {5, 9}};
    for (int i = 0; i < 300; i++) {
        // i % 3 and i % 2 cycle through pen widths 0, 1 and 2, each with and without fill.
        GdiRectangle(s.dc, 1, 1, 9, 9, kBlue, i % 3, kRed, i % 2);
        GdiEllipse(s.dc, 1, 1, 9, 9, kBlue, i % 3, kRed, i % 2);
        GdiPolygon(s.dc, points, 3, kBlue, i % 3, kRed, i % 2);
        GdiLine(s.dc, 1, 1, 9, 9, 2, kRed);
    }
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), brush);
    EXPECT_LE(GdiObjectsInUse(), objects + kGdiSlack);
}

}  // namespace
