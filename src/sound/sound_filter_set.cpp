// cSoundFilterSet: the "*.sft" plug-ins of a folder, the readers they open, and the process's output device, which
// the first scanned set brings up and the last one to give up its scan takes down (sound_device.cpp keeps the list
// of scanned sets, so that the device is never bound to a set that was unloaded or freed).
#include "core/alloc.h"
#include "core/stream_util.h"
#include "core/symbol_alias.h"
#include "sound_device.h"

KX_EXPORT_VTABLE(cSoundFilterSet, _ZTV15cSoundFilterSet);

#if KX_ABI32
// The records are polymorphic, so their offsets are what this compiler lays out; the binary interface fixes them.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(cSoundFilterSet) == 8, "a sound set is its table and its list");
#endif

using namespace kx;

cSoundFilterSet::cSoundFilterSet() {}

cSoundFilterSet::cSoundFilterSet(const cSoundFilterSet& other) : cPluginFilterSet(other) {}

// A set freed without UnloadAll keeps its libraries loaded (as every set does) but gives up its scan.
cSoundFilterSet::~cSoundFilterSet()
{
    SoundLockGuard lock;
    RemoveScannedSet(this);
}

cSoundFilterSet& cSoundFilterSet::operator=(const cSoundFilterSet& other)
{
    cPluginFilterSet::operator=(other);
    return *this;
}

void* cSoundFilterSet::Destroy(unsigned flags)
{
    this->~cSoundFilterSet();
    if (flags & 1)
        FreeObject(this);
    return this;
}

// Only a set that was scanned counts down: a second UnloadAll, or one on a set never scanned, leaves the device
// of the other sets alone.
cPluginFilterSet* cSoundFilterSet::UnloadAll()
{
    {
        SoundLockGuard lock;
        RemoveScannedSet(this);
    }
    return cPluginFilterSet::UnloadAll();
}

void cSoundFilterSet::ScanSoundFilters(const char* folder, long creationParam)
{
    if (IsNullObject(this))
        return;
    ScanFolder(folder, "*.sft", creationParam);
    SoundLockGuard lock;
    if (list)
        AddScannedSet(this);
}

cSoundReader* cSoundFilterSet::OpenSoundReader(cInStream* input)
{
    if (IsNullObject(this) || !input)
        return nullptr;
    int count = GetCount();
    int origin = input->Tell();
    for (int i = 0; i < count; ++i) {
        // CanRead puts the stream back where it was, whatever the plug-in read.
        if (!CanRead(i, input))
            continue;
        cSoundReader* reader = static_cast<cSoundReader*>(CreateAt(i));
        if (!reader)
            continue;
        if (reader->Open(input) == 0) {
            reader->SetOutputFormat(&reader->nativeFormat);
            return reader;
        }
        // A plug-in that accepts the stream but cannot open it does not end the search.
        reader->Release();
        input->Seek(origin, SEEK_FROM_START);
    }
    return nullptr;
}

cSoundFilterSet* NewSoundFilterSet()
{
    return New<cSoundFilterSet>();
}

cSoundPlayer* CreateSoundPlayer(HWND window)
{
    SoundLockGuard lock;
    cSoundDevice* device = CurrentSoundDevice();
    return device ? device->CreatePlayer(window) : nullptr;
}
