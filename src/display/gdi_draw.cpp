// GDI drawing helpers for surfaces with a device context.
#include "gdi_draw.h"

namespace kx {

namespace {

// The pen and brush of one shape, selected for its lifetime and then put back and deleted.
class ShapeTools {
public:
    ShapeTools(HDC dc, COLORREF fill, int penWidth, COLORREF pen, bool filled) : dc_(dc)
    {
        outline_ = !filled || penWidth > 0;
        pen_ = outline_ ? CreatePen(PS_SOLID, penWidth, pen) : nullptr;
        brush_ = filled ? CreateSolidBrush(fill) : nullptr;
        oldPen_ = SelectObject(dc, pen_ ? (HGDIOBJ)pen_ : GetStockObject(NULL_PEN));
        oldBrush_ = SelectObject(dc, brush_ ? (HGDIOBJ)brush_ : GetStockObject(NULL_BRUSH));
    }
    ~ShapeTools()
    {
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        if (pen_)
            DeleteObject(pen_);
        if (brush_)
            DeleteObject(brush_);
    }
    bool Ready(bool filled) const { return (!outline_ || pen_) && (!filled || brush_); }
    bool Outlined() const { return outline_; }

private:
    HDC dc_;
    bool outline_;
    HPEN pen_;
    HBRUSH brush_;
    HGDIOBJ oldPen_, oldBrush_;
};

// An outline of width w stays inside the rectangle.
void Inset(int* left, int* top, int* right, int* bottom, int w)
{
    *left += w / 2;
    *top += w / 2;
    *right -= (w - 1) / 2;
    *bottom -= (w - 1) / 2;
}

}  // namespace

int GdiFillRect(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = dc ? CreateSolidBrush(colour) : nullptr;
    if (!brush)
        return 0;
    int done = FillRect(dc, &rect, brush);
    DeleteObject(brush);
    return done ? 1 : 0;
}

int GdiSetBackgroundMode(HDC dc, int mode) { return dc ? SetBkMode(dc, mode) : 0; }

namespace {

// A shape drawn in a box (ellipse, rectangle). Filled with a pen width of 0 is a fill without an outline, for the
// rectangle as for the ellipse and the polygon.
int BoxShape(BOOL(WINAPI* draw)(HDC, int, int, int, int), HDC dc, int left, int top, int right, int bottom,
             COLORREF fill, int penWidth, COLORREF pen, int filled)
{
    if (!dc)
        return 0;
    ShapeTools tools(dc, fill, penWidth, pen, filled != 0);
    if (!tools.Ready(filled != 0))
        return 0;
    if (tools.Outlined() && penWidth > 0)
        Inset(&left, &top, &right, &bottom, penWidth);
    return draw(dc, left, top, right, bottom) ? 1 : 0;
}

}  // namespace

int GdiEllipse(HDC dc, int left, int top, int right, int bottom, COLORREF fill, int penWidth, COLORREF pen,
               int filled)
{
    return BoxShape(Ellipse, dc, left, top, right, bottom, fill, penWidth, pen, filled);
}

int GdiRectangle(HDC dc, int left, int top, int right, int bottom, COLORREF fill, int penWidth, COLORREF pen,
                 int filled)
{
    return BoxShape(Rectangle, dc, left, top, right, bottom, fill, penWidth, pen, filled);
}

int GdiPolygon(HDC dc, const POINT* points, int count, COLORREF fill, int penWidth, COLORREF pen, int filled)
{
    if (!dc || !points || count < 2)
        return 0;
    ShapeTools tools(dc, fill, penWidth, pen, filled != 0);
    if (!tools.Ready(filled != 0))
        return 0;
    return Polygon(dc, points, count) ? 1 : 0;
}

int GdiLine(HDC dc, int x1, int y1, int x2, int y2, int penWidth, COLORREF colour)
{
    if (!dc)
        return 0;
    HPEN pen = CreatePen(PS_SOLID, penWidth, colour);
    if (!pen)
        return 0;
    HGDIOBJ old = SelectObject(dc, pen);
    int done = MoveToEx(dc, x1, y1, nullptr) && LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
    return done ? 1 : 0;
}

}  // namespace kx
