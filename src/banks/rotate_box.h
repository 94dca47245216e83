// The rotation geometry of a box about a pivot, shared by the image information of the bank and the boxes of
// display objects: a rectangle turned by whole degrees, its bounding box and where the pivot and one more point
// land in it. Pure arithmetic, free of <windows.h>.
#pragma once

namespace kx {

struct RotatedBox {
    int width, height;   // the bounding box of the turned rectangle
    int pivotX, pivotY;  // where the pivot lies in it
    int pointX, pointY;  // where the extra point lies in it
};

// Turns a w x h rectangle by `angle` degrees (positive: counter-clockwise on the screen) about (px, py), which is
// (0, 0) without a pivot; (qx, qy) is carried along. Quarter turns are exact.
RotatedBox RotateBox(int w, int h, int px, int py, int qx, int qy, int angle);

}  // namespace kx
