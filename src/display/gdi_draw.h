// GDI drawing on a device context for the surfaces that have one: each helper makes its pen and brush, draws,
// selects the previous objects back and deletes what it made, so that a context lent by a host is left as it was.
// Colours are RGB values; pens are solid; a pen of width w is inset by w / 2 at the left and top and (w - 1) / 2 at
// the right and bottom, so that the outline stays inside the rectangle.
#pragma once

#include <windows.h>

namespace kx {

int GdiFillRect(HDC dc, const RECT& rect, COLORREF colour);
int GdiSetBackgroundMode(HDC dc, int mode);
// filled: the fill brush inside (no outline when the pen width is 0); otherwise the outline only.
int GdiEllipse(HDC dc, int left, int top, int right, int bottom, COLORREF fill, int penWidth, COLORREF pen,
               int filled);
int GdiRectangle(HDC dc, int left, int top, int right, int bottom, COLORREF fill, int penWidth, COLORREF pen,
                 int filled);
int GdiPolygon(HDC dc, const POINT* points, int count, COLORREF fill, int penWidth, COLORREF pen, int filled);
int GdiLine(HDC dc, int x1, int y1, int x2, int y2, int penWidth, COLORREF colour);

}  // namespace kx
