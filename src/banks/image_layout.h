// Sizes of bank images: pixel rows in the bank layout and the alpha plane, worked out in 64 bits so that no host
// width or height can wrap a byte count. Free of <windows.h>: the packed-data checks that use it are fuzzed natively.
#pragma once

#include <stdint.h>

namespace kx {

// Nothing above this fits in a 32-bit process: larger images are refused.
constexpr uint64_t kMaxImageBytes = 0x7FFFFFF0u;

// Bytes per pixel row of an image in a display mode (top row first, rows 16-bit aligned): mode 3 w rounded up to
// even, modes 6 and 7 2w, mode 4 three bytes per pixel of an even width, mode 8 4w; any other mode w.
inline uint64_t ImageRowBytes(uint64_t w, unsigned mode)
{
    switch (mode) {
    case 3: return (w + 1) & ~(uint64_t)1;
    case 6:
    case 7: return 2 * w;
    case 4: return 3 * ((w + 1) & ~(uint64_t)1);
    case 8: return 4 * w;
    default: return w;
    }
}

// P(w, h, mode): the pixel data of an image.
inline uint64_t ImagePixelBytes(uint64_t w, uint64_t h, unsigned mode) { return ImageRowBytes(w, mode) * h; }

// A(w, h): the alpha plane, rows of w rounded up to a multiple of 4.
inline uint64_t AlphaPlaneBytes(uint64_t w, uint64_t h) { return ((w + 3) & ~(uint64_t)3) * h; }

// The depth of a display mode's pixel data (the library's surface depths), 0 for modes without surfaces.
inline int ImageModeDepth(unsigned mode)
{
    switch (mode) {
    case 3: return 8;
    case 4: return 24;
    case 6: return 15;
    case 7: return 16;
    case 8: return 32;
    default: return 0;
    }
}

}  // namespace kx
