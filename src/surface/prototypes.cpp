// The prototype canvases from which every new surface is cloned (MakeInstance), and GetPrototype. Only a
// prototype's class and format matter; it has no pixels.
#include "backend.h"
#include "mem_surface.h"
#include "display/dib_surface.h"
#include "display/ddraw_surface.h"
#include "library/library.h"
#include "kernels/kernel_set.h"

namespace kx {

// Builds one prototype canvas for each backend class and format by attaching a new backend whose
// format InitFormat has set, and releases them again; GetPrototype chooses which prototype a
// surface of a given depth, type and mode is cloned from. The enum names the classes MakePrototype
// can construct.
enum PrototypeClass { PROTO_MEMORY, PROTO_GREY, PROTO_DIB, PROTO_DIB_KEPT_DC, PROTO_DDRAW, PROTO_DDRAW_SYSTEM };

// Makes the prototype backend of one class; a failed construction leaves its canvases on the empty backend.
static cSurfaceBackend* MakePrototype(PrototypeClass cls)
{
    switch (cls) {
    case PROTO_MEMORY: return New<cMemSurface>();
    case PROTO_GREY: return New<cGreySurface>();
    case PROTO_DIB: return New<cDibSurface>();
    case PROTO_DIB_KEPT_DC: return New<cDibKeptDCSurface>();
    case PROTO_DDRAW: return New<cDDSurface>();
    case PROTO_DDRAW_SYSTEM: return New<cDDSystemSurface>();
    default: return nullptr;
    }
}

// When construction or InitFormat fails, AttachBackend is never called, so the canvas keeps the
// backend it had.
static void Build(cCanvas* canvas, PrototypeClass cls, int depth)
{
    cSurfaceBackend* backend = MakePrototype(cls);
    if (!backend)
        return;
    if (!backend->InitFormat(depth)) {
        backend->Destroy(1);
        return;
    }
    AttachBackend(canvas, backend);
}

void BuildPrototypes()
{
    const PrototypeCanvases& p = Prototypes();
    for (int i = 0; i < PROTO_FORMATS; i++)
        Build(p.memory[i], PROTO_MEMORY, kDepthOfFormat[i]);
    Build(p.grey, PROTO_GREY, 8);
    for (int i = 0; i < PROTO_FORMATS; i++)
        Build(p.dib[i], PROTO_DIB, kDepthOfFormat[i]);
    for (int i = 0; i < PROTO_FORMATS; i++)
        Build(p.dibKeptDC[i], PROTO_DIB_KEPT_DC, kDepthOfFormat[i]);
    // Both DirectDraw prototypes are built at 8 bits; GetPrototype reads their actual depth back
    // with GetDepth.
    Build(p.ddraw, PROTO_DDRAW, 8);
    Build(p.ddrawSystem, PROTO_DDRAW_SYSTEM, 8);
}

void ReleasePrototypes()
{
    const PrototypeCanvases& p = Prototypes();
    for (cCanvas* c : p.memory)
        c->Release();
    p.grey->Release();
    for (cCanvas* c : p.dib)
        c->Release();
    for (cCanvas* c : p.dibKeptDC)
        c->Release();
    p.ddrawSystem->Release();
    p.ddraw->Release();
}

}  // namespace kx

using namespace kx;

int GetPrototype(cCanvas** out, int depth, int type, int mode)
{
    // Depths round up to a stored format: 0 becomes 8, 12 becomes 15, 17 becomes 24 and 33 becomes
    // 32.
    int normalised = depth <= 8 ? 8 : depth <= 15 ? 15 : depth == 16 ? 16 : depth <= 24 ? 24 : 32;
    int index = FormatIndexOfDepth(normalised);
    int compared = normalised;
    const PrototypeCanvases& p = Prototypes();
    *out = nullptr;
    if (type == 0) {
        *out = p.memory[index];
    } else if (type >= 1 && type <= 3) {
        // Mode 0 gives a plain DIB, or the kept-DC DIB for type 2. Mode 2 gives DirectDraw only
        // when it is usable. Every other case gives the kept-DC DIB.
        if (mode == 0) {
            *out = type == 2 ? p.dibKeptDC[index] : p.dib[index];
        } else if (mode == 2 && DirectDrawUsable()) {
            cCanvas* dd = type == 3 ? p.ddrawSystem : p.ddraw;
            compared = dd->GetDepth();
            // A DirectDraw prototype of depth 0 falls back to the kept-DC DIB, which is handed out
            // while 0 is returned.
            if (compared == 0) {
                *out = p.dibKeptDC[index];
                return 0;
            }
            *out = dd;
        } else {
            *out = p.dibKeptDC[index];
        }
    } else {
        // A type outside 0 to 3 leaves *out null.
        return 0;
    }
    // Returns 1 only when the chosen depth equals the one asked for exactly: a request for 12
    // yields the 15-bit prototype but returns 0.
    return *out != nullptr && compared == depth;
}
