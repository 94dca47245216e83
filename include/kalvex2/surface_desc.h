/* Kalvex2 SDK: the surface descriptor and the colour callback types, without <windows.h>.
 *
 * canvas.h includes this header; it is also all the pixel kernels see of a surface. Colours are 32-bit RGB values
 * (red in bits 0-7, green 8-15, blue 16-23) held in unsigned long, the type COLORREF stands for on Windows, so
 * these declarations are the ones hosts have always seen through canvas.h. */
#ifndef KALVEX2_SURFACE_DESC_H
#define KALVEX2_SURFACE_DESC_H

#include "base.h"

struct BlitKernelSet;
struct SharedPalette;

/* The descriptor: the run of fields right after a backend's virtual-table pointer. Kernels receive its address.
 * Pixel (x, y) lies at rowZero + y * rowStep + x * bytesPerPixel. */
struct SurfaceDesc {
    int width;
    int height;
    int clipLeft;   /* clip rectangle: left and top inclusive, right and bottom exclusive */
    int clipTop;
    int clipRight;
    int clipBottom;
    int depth;      /* 8, 15, 16, 24 or 32 */
    int formatIndex;
    unsigned long transparentColour; /* a COLORREF */
    unsigned long transparentNative;
    unsigned long flags; /* bits 0-7: processor feature word; bit 8: the alpha plane's memory is owned */
    SharedPalette* palette;
    unsigned char* pixelBlock;
    unsigned char* rowZero;
    int pitch;
    int rowStep;    /* +pitch top-down, -pitch bottom-up */
    int bytesPerPixel;
    int bottomUp;
    unsigned char* alphaBlock;
    unsigned char* alphaRowZero;
    int alphaPitch;
    int alphaRowStep;
    const BlitKernelSet* kernels;
};

enum { SURFACE_OWNS_ALPHA = 0x100 };

/* Per-pixel colour function of callback blits: (destination colour, source colour, user value) -> new colour. */
typedef unsigned long(KX_STDCALL* PixelColourFn)(unsigned long destination, unsigned long source, void* user);
/* Filter function: kernelWidth x kernelHeight RGB blocks of destination and source -> new colour. */
typedef unsigned long(KX_CDECL* FilterFn)(unsigned long* destination, unsigned long* source, void* user);

#endif
