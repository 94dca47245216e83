/*
 * Finds the bounding box of a w x h rectangle turned about a pivot, and where the pivot and one
 * more point land in it. Quarter turns use exact sine and cosine values.
 */
#include "rotate_box.h"

#include <math.h>

namespace kx {

namespace {
// The single-precision rounding that the corner sums take at fixed places, so results do not depend on how much
// precision the compiler keeps between the products.
inline long double F(long double v) { return (long double)(float)v; }
// Truncates toward zero, not down: -2.7 becomes -2.
inline int Trunc(long double v) { return (int)v; }
}  // namespace

RotatedBox RotateBox(int w, int h, int px, int py, int qx, int qy, int angle)
{
    int turn = angle % 360;
    if (turn < 0)
        turn += 360;
    long double s, c;
    if (turn == 90) {
        s = 1; c = 0;
    } else if (turn == 180) {
        s = 0; c = -1;
    } else if (turn == 270) {
        s = -1; c = 0;
    } else {
        long double r = (long double)angle * 0.01745329251993889L;
        c = cosl(r);
        s = (long double)(float)sinl(r);
    }
    long double x0 = -px, y0 = -py, x1 = (long double)w - px, y1 = (long double)h - py;
    // Turns corners (0, 0), (w, 0) and (w, h) relative to the pivot; the fourth is c - b + a. At
    // 90 degrees, w 10, h 4, no pivot: a (0,0), b (0,-10), c (4,-10), d (4,0), so the box is 4 x
    // 10 and the pivot lands at (0, 10).
    int ax = Trunc(c * x0 + F(s * y0)), ay = Trunc(c * y0 - s * x0);
    int bx = Trunc(F(s * y0) + F(c * x1)), by = Trunc(c * y0 - F(s * x1));
    int cx = Trunc(F(c * x1) + s * y1), cy = Trunc(c * y1 - F(s * x1));
    int dx = cx - bx + ax, dy = cy - by + ay;
    int minX = ax, maxX = ax, minY = ay, maxY = ay;
    const int xs[3] = {bx, cx, dx}, ys[3] = {by, cy, dy};
    for (int i = 0; i < 3; i++) {
        minX = xs[i] < minX ? xs[i] : minX;
        maxX = xs[i] > maxX ? xs[i] : maxX;
        minY = ys[i] < minY ? ys[i] : minY;
        maxY = ys[i] > maxY ? ys[i] : maxY;
    }
    RotatedBox box;
    box.width = maxX - minX;
    box.height = maxY - minY;
    box.pivotX = -minX;
    box.pivotY = -minY;
    long double qdx = (long double)qx - px, qdy = (long double)qy - py;
    box.pointX = Trunc(s * qdy + c * qdx) - minX;
    box.pointY = Trunc(c * qdy - s * qdx) - minY;
    return box;
}

}  // namespace kx
