// The DirectDraw state shared by the DirectDraw back-ends, canvas creation and presentation: one DirectDraw object
// and primary surface per thread (a registry under the library lock), the depth of the last DirectDraw surface made
// and the full-screen mode set through a DirectDraw backend.
#include "ddraw_surface.h"

#include "library/library.h"

namespace kx {

namespace {

struct ThreadEntry {
    DWORD thread;
    IDirectDraw2* object;
    IDirectDrawSurface* primary;
};

ThreadEntry* g_entries = nullptr;
int g_count = 0;
int g_capacity = 0;

// Depth of the DirectDraw screen once a DirectDraw backend has recorded one; 0 until then.
int g_ddrawDepth = 0;
bool g_fullScreen = false;
int g_fullScreenWidth = 0;
int g_fullScreenHeight = 0;

struct Locked {
    Locked() { TheLibraryLock().Enter(); }
    ~Locked() { TheLibraryLock().Leave(); }
};

ThreadEntry* FindEntry()
{
    DWORD self = GetCurrentThreadId();
    for (int i = 0; i < g_count; i++)
        if (g_entries[i].thread == self)
            return &g_entries[i];
    return nullptr;
}

}  // namespace

IDirectDraw2* ThreadDirectDraw()
{
    Locked lock;
    ThreadEntry* e = FindEntry();
    return e ? e->object : nullptr;
}

IDirectDrawSurface* ThreadPrimary()
{
    Locked lock;
    ThreadEntry* e = FindEntry();
    return e ? e->primary : nullptr;
}

bool RegisterThreadDirectDraw(IDirectDraw2* object, IDirectDrawSurface* primary)
{
    Locked lock;
    ThreadEntry* e = FindEntry();
    if (!e) {
        if (g_count == g_capacity) {
            int capacity = g_capacity ? g_capacity * 2 : 4;
            void* block = g_entries;
            if (!ReallocRetry(sizeof(ThreadEntry) * (size_t)capacity, &block))
                return false;
            g_entries = static_cast<ThreadEntry*>(block);
            g_capacity = capacity;
        }
        e = &g_entries[g_count++];
        e->thread = GetCurrentThreadId();
    }
    e->object = object;
    e->primary = primary;
    return true;
}

void UnregisterThreadDirectDraw()
{
    Locked lock;
    ThreadEntry* e = FindEntry();
    if (!e)
        return;
    *e = g_entries[--g_count];
    if (g_count == 0) {
        void* block = g_entries;
        FreeAndNull(&block);
        g_entries = nullptr;
        g_capacity = 0;
    }
}

void ReleaseThreadDirectDraw()
{
    Locked lock;
    if (!g_ddrawDepth)
        return;
    ThreadEntry* e = FindEntry();
    if (!e)
        return;
    if (e->primary)
        e->primary->Release();
    if (e->object)
        e->object->Release();
    UnregisterThreadDirectDraw();
}

int CountThreadDirectDraw()
{
    Locked lock;
    return g_count;
}

void RecordDirectDrawDepth(int depth)
{
    Locked lock;
    g_ddrawDepth = depth;
}

void SetFullScreen(bool on, int width, int height)
{
    g_fullScreen = on;
    if (on) {
        g_fullScreenWidth = width;
        g_fullScreenHeight = height;
    }
}

bool FullScreenSize(int* width, int* height)
{
    *width = g_fullScreenWidth;
    *height = g_fullScreenHeight;
    return g_fullScreen;
}

bool DirectDrawUsable()
{
    Locked lock;
    if (g_ddrawDepth != 0)
        return true;
    // Usable when a small surface of the DirectDraw prototype's class can be made and locked.
    cCanvas probe;
    if (probe.CreateLike(32, 32, Prototypes().ddraw) && probe.backend->Lock()) {
        probe.backend->Unlock();
        return true;
    }
    return false;
}

bool DirectDrawModeInForce() { return g_fullScreen; }

int DirectDrawScreenDepth() { return g_ddrawDepth; }

}  // namespace kx
