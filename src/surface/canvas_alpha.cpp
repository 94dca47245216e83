// Canvas members for the transparent colour and the optional 8-bit alpha plane (0 = fully transparent) that any
// surface may carry. A plane the library makes is zero-filled, top-down, 4-byte-aligned rows, and owned.
#include "backend.h"
#include "mem_surface.h"

#include <stdint.h>

#include "kernels/plane_kernels.h"

using namespace kx;

void cCanvas::SetTransparentColour(COLORREF colour) { backend->SetTransparentColour(colour); }
COLORREF cCanvas::GetTransparentColour() { return backend->d.transparentColour; }
unsigned long cCanvas::GetTransparentNative() { return backend->d.transparentNative; }

unsigned char* cCanvas::CreateAlphaPlane()
{
    // An empty canvas gets no plane and returns null.
    if (IsEmptyBackend(backend))
        return nullptr;
    return NewAlphaPlane(backend->d);
}

unsigned char* kx::NewAlphaPlane(SurfaceDesc& d)
{
    if (d.width <= 0 || d.height <= 0)
        return nullptr;
    // Any plane already attached is forgotten before the new one is made.
    ForgetAlphaPlane(d);
    // Rows of the width rounded up to 4; the byte count is checked before anything is allocated.
    uint64_t pitch = ((uint64_t)d.width + 3) & ~(uint64_t)3, bytes = pitch * (uint64_t)d.height;
    void* plane = nullptr;
    // A width of 10 and height of 3 give a pitch of 12 and 36 bytes. Sizes over INT32_MAX are
    // refused before any allocation.
    if (bytes > INT32_MAX || !CallocRetry((size_t)bytes, &plane))
        return nullptr;
    d.alphaBlock = d.alphaRowZero = static_cast<unsigned char*>(plane);
    d.alphaPitch = d.alphaRowStep = (int)pitch;
    d.flags |= SURFACE_OWNS_ALPHA;
    return d.alphaRowZero;
}

int cCanvas::SetAlphaPlane(const unsigned char* source, int step)
{
    SurfaceDesc& d = backend->d;
    // A missing plane is created first. A step of 0 means the source rows are spaced like the
    // plane's own.
    if (!d.alphaRowZero && !CreateAlphaPlane())
        return 0;
    if (step == 0)
        step = d.alphaRowStep;
    // The source step keeps its sign, but at most one plane pitch of bytes is copied from each
    // row. The return value is the number of rows.
    int bytes = step < 0 ? -step : step;
    if (bytes > d.alphaPitch)
        bytes = d.alphaPitch;
    if (bytes > 0 && d.height > 0)
        AlphaPlaneKernels()->copyRows(d.alphaRowZero, d.alphaRowStep, 0, 0, source, step, 0, 0, bytes, d.height);
    return d.height;
}

void cCanvas::AttachAlphaPlane(unsigned char* memory, int step)
{
    SurfaceDesc& d = backend->d;
    if (IsEmptyBackend(backend))
        return;
    ForgetAlphaPlane(d);
    if (!memory)
        return;
    int pitch = step < 0 ? -step : step;
    d.alphaRowZero = memory;
    // A negative step means memory is row 0 at the top of a bottom-up block, so the block starts
    // height-1 rows earlier: height 4 with step -8 gives memory-24. SURFACE_OWNS_ALPHA is not set
    // here.
    d.alphaBlock = step < 0 ? memory - (ptrdiff_t)(d.height - 1) * pitch : memory;
    d.alphaPitch = pitch;
    d.alphaRowStep = step;
}

unsigned char* cCanvas::DetachAlphaPlane(int* step)
{
    SurfaceDesc& d = backend->d;
    unsigned char* row0 = d.alphaRowZero;
    if (step)
        *step = d.alphaRowStep;
    // On an empty canvas the row pointer is returned and nothing is changed.
    if (IsEmptyBackend(backend))
        return row0;
    // The caller owns the plane from here: forget it without freeing.
    d.flags &= ~(unsigned long)SURFACE_OWNS_ALPHA;
    ForgetAlphaPlane(d);
    return row0;
}

cCanvas* cCanvas::NewAlphaCanvas()
{
    SurfaceDesc& d = backend->d;
    if (!d.alphaRowZero)
        return nullptr;
    cGreySurface* view = New<cGreySurface>();
    if (!view)
        return nullptr;
    // The new 8-bit grey surface is set up over the plane's own row pointer and step, not over a
    // fresh allocation. On any failure it is destroyed and null is returned.
    if (!view->InitFormat(8) || !view->View(d.alphaRowZero, d.width, d.height, d.alphaRowStep)) {
        view->Destroy(1);
        return nullptr;
    }
    cCanvas* canvas = NewCanvas();
    if (!canvas) {
        view->Destroy(1);
        return nullptr;
    }
    AttachBackend(canvas, view);
    return canvas;
}

int cCanvas::GetAlphaRowStep() { return backend->d.alphaRowStep; }
int cCanvas::HasAlphaPlane() { return backend->d.alphaRowZero != nullptr; }
unsigned char* cCanvas::GetAlphaPlane() { return backend->d.alphaRowZero; }
