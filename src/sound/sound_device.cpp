// The sound statics (lock, current device, scanned sets), the device base with its update timer, and the
// DirectSound device with the hidden window that DirectSound needs when a host offers none.
#include "sound_device.h"

#include "core/alloc.h"
#include "ds_player.h"
#include "library/library.h"

namespace kx {

namespace {

// More devices than one exist at once only while players keep an unloaded one alive.
constexpr int kTimerSlots = 8;

struct SoundStatics {
    CRITICAL_SECTION lock;
    cSoundDevice* device = nullptr;
    PtrList16 sets = {};
    TimerSlot timers[kTimerSlots] = {};

    SoundStatics() { InitializeCriticalSection(&lock); }
    // The library goes while a host still plays: the timer must not call into unloaded code.
    ~SoundStatics()
    {
        if (device)
            device->StopTimer();
        void* items = sets.items;
        FreeAndNull(&items);
        DeleteCriticalSection(&lock);
    }
};

SoundStatics g_sound;

constexpr UINT kTickPeriod = 50, kTickResolution = 10;
// How long a stopping timer's last tick is waited for. A tick never blocks, so this only runs out when the
// process is exiting and the timer thread is already gone.
constexpr int kTickDrainMs = 2000;

}  // namespace

TimerSlot* ClaimTimerSlot(cSoundDevice* device)
{
    for (TimerSlot& slot : g_sound.timers) {
        if (!slot.device) {
            slot.device = device;
            slot.busy = 0;
            return &slot;
        }
    }
    return nullptr;
}

void FreeTimerSlot(TimerSlot* slot)
{
    if (slot)
        slot->device = nullptr;
}

void EnterSoundLock() { EnterCriticalSection(&g_sound.lock); }
void LeaveSoundLock() { LeaveCriticalSection(&g_sound.lock); }

cSoundDevice* CurrentSoundDevice()
{
    return g_sound.device;
}

int ScannedSetCount()
{
    return g_sound.sets.count;
}

void AddScannedSet(cSoundFilterSet* set)
{
    PtrList16& l = g_sound.sets;
    if (!PtrListGrow(&l, &l.count, &l.capacity, l.count + 1))
        return;
    l.items[l.count++] = set;
    if (l.count == 1 && !g_sound.device) {
        g_sound.device = New<cDSDevice>(set);
    }
}

bool RemoveScannedSet(cSoundFilterSet* set)
{
    PtrList16& l = g_sound.sets;
    int at = 0;
    while (at < l.count && l.items[at] != set)
        ++at;
    if (at == l.count)
        return false;
    PtrListRemoveAt(&l, &l.count, &l.capacity, at);
    cSoundDevice* device = g_sound.device;
    if (!device)
        return true;
    if (l.count > 0) {
        // The device's players open their readers through the bound set: never leave it pointing at one that is
        // unloaded or about to be freed.
        if (device->filterSet == set)
            device->filterSet = static_cast<cSoundFilterSet*>(l.items[0]);
        return true;
    }
    g_sound.device = nullptr;
    device->filterSet = nullptr;
    if (device->playerCount > 0)
        device->orphaned = 1; // the last player's destruction frees it
    else
        device->Delete();
    return true;
}

}  // namespace kx

using namespace kx;

// ---- the device base ----

cSoundDevice::cSoundDevice(cSoundFilterSet* set)
    : timer(nullptr), timerActive(0), timerId(0), playerCount(0), filterSet(set), orphaned(0)
{
    SoundLockGuard lock;
    timer = ClaimTimerSlot(this);
}

cSoundDevice::~cSoundDevice()
{
    SoundLockGuard lock;
    StopTimer();
    FreeTimerSlot(timer);
    timer = nullptr;
}

void* cSoundDevice::Destroy(unsigned flags)
{
    this->~cSoundDevice();
    if (flags & 1)
        FreeObject(this);
    return this;
}

void cSoundDevice::StopPlayers()
{
    SoundLockGuard lock;
    int index = players.head;
    while (cSoundPlayer* p = static_cast<cSoundPlayer*>(players.GetNext(&index)))
        p->StopAll(1);
}

void cSoundDevice::UpdatePlayers()
{
    int index = players.head;
    while (cSoundPlayer* p = static_cast<cSoundPlayer*>(players.GetNext(&index)))
        p->UpdateVoices();
}

void CALLBACK cSoundDevice::Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    TimerSlot* slot = reinterpret_cast<TimerSlot*>(user);
    InterlockedIncrement(&slot->inTick);
    if (InterlockedExchange(&slot->busy, 1) == 0) {
        if (TryEnterCriticalSection(&g_sound.lock)) {
            cSoundDevice* device = slot->device;
            if (device && device->timerActive)
                device->UpdatePlayers();
            LeaveSoundLock();
        }
        InterlockedExchange(&slot->busy, 0);
    }
    InterlockedDecrement(&slot->inTick);
}

int cSoundDevice::StartTimer()
{
    SoundLockGuard lock;
    if (!timerActive && timer) {
        InterlockedExchange(&timer->busy, 0);
        UINT id = timeSetEvent(kTickPeriod, kTickResolution, Tick, reinterpret_cast<DWORD_PTR>(timer),
                               TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
        if (id) {
            timerId = id;
            timerActive = 1;
        }
    }
    return timerActive;
}

void cSoundDevice::StopTimer()
{
    SoundLockGuard lock;
    if (!timerActive)
        return;
    timeKillEvent(timerId);
    timerActive = 0;
    timerId = 0;
    // A tick that started before the kill finds the lock taken (we hold it) and returns at once.
    for (int waited = 0; timer->inTick != 0 && waited < kTickDrainMs; ++waited)
        Sleep(1);
}

void cSoundDevice::AcquireBusy()
{
    EnterSoundLock();
    if (!timerActive)
        return;
    while (InterlockedExchange(&timer->busy, 1) != 0)
        Sleep(1);
}

void cSoundDevice::ReleaseBusy()
{
    if (timerActive)
        InterlockedExchange(&timer->busy, 0);
    LeaveSoundLock();
}

int cSoundDevice::AnyPlayerBusy()
{
    SoundLockGuard lock;
    int index = players.head;
    while (cSoundPlayer* p = static_cast<cSoundPlayer*>(players.GetNext(&index)))
        if (p->IsBusy())
            return 1;
    return 0;
}

// ---- DirectSound ----

namespace {

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

POINT HiddenWindowPlace()
{
    // Left of and above the virtual screen: visible to the system, outside every monitor.
    POINT p = {GetSystemMetrics(SM_XVIRTUALSCREEN) - 50, GetSystemMetrics(SM_YVIRTUALSCREEN) - 50};
    return p;
}

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE && LOWORD(wParam) == WA_ACTIVE) {
        // The window must never keep the activation a host window expects.
        if (HWND next = GetWindow(window, GW_HWNDNEXT)) {
            SetActiveWindow(next);
            return 0;
        }
    } else if (message == WM_DISPLAYCHANGE) {
        POINT p = HiddenWindowPlace();
        SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

cDSDevice::cDSDevice(cSoundFilterSet* set)
    : cSoundDevice(set), probeCount(0), activePlayerCount(0), directSound(nullptr),
      className("SoundMgr_SoundClass"), classRegistered(0), window(nullptr), windowOwned(1), dsoundModule(nullptr)
{
}

cDSDevice::~cDSDevice()
{
    StopTimer();
    CloseDirectSound();
    DestroyHiddenWindow();
    if (classRegistered)
        UnregisterClassA(className, g_process.module);
    if (dsoundModule)
        FreeLibrary(dsoundModule);
}

void* cDSDevice::Destroy(unsigned flags)
{
    this->~cDSDevice();
    if (flags & 1)
        FreeObject(this);
    return this;
}

void cDSDevice::Delete()
{
    Destroy(1);
}

cSoundPlayer* cDSDevice::CreatePlayer(HWND w)
{
    return New<cDSPlayer>(this, w);
}

void cDSDevice::StopPlayers()
{
    SoundLockGuard lock;
    cSoundDevice::StopPlayers();
    int index = players.head;
    while (cDSPlayer* p = static_cast<cDSPlayer*>(players.GetNext(&index))) {
        if (p->primaryBuffer)
            p->primaryBuffer->Release();
        p->primaryBuffer = nullptr;
    }
    CloseDirectSound();
}

void cDSDevice::AdjustFormat(const WAVEFORMATEX* in, WAVEFORMATEX* out)
{
    *out = *in;
}

// DirectSoundCreate by ordinal 1 from the system's library, loaded on first use: a system without it leaves every
// call failing cleanly instead of the library failing to load.
HRESULT cDSDevice::CreateDirectSound(IDirectSound** out)
{
    *out = nullptr;
    if (!dsoundModule)
        dsoundModule = LoadLibraryA("dsound.dll");
    if (!dsoundModule)
        return E_FAIL;
    using CreateFn = HRESULT(WINAPI*)(const GUID*, IDirectSound**, IUnknown*);
    auto create = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(dsoundModule, MAKEINTRESOURCEA(1))));
    if (!create)
        return E_FAIL;
    HRESULT hr = create(nullptr, out, nullptr);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

int cDSDevice::ProbeDirectSound()
{
    SoundLockGuard lock;
    if (probeCount == 0) {
        IDirectSound* ds = nullptr;
        if (SUCCEEDED(CreateDirectSound(&ds)) && ds) {
            ds->Release();
            probeCount = 1;
        }
    } else {
        ++probeCount;
    }
    return probeCount != 0;
}

void cDSDevice::UnprobeDirectSound(IDirectSoundBuffer** primary, HWND* w)
{
    SoundLockGuard lock;
    if (probeCount > 0)
        --probeCount;
    *primary = nullptr;
    *w = nullptr;
}

HRESULT cDSDevice::OpenDirectSound(IDirectSoundBuffer** primary, HWND w)
{
    SoundLockGuard lock;
    if (!directSound) {
        IDirectSound* ds = nullptr;
        if (SUCCEEDED(CreateDirectSound(&ds)) && ds) {
            directSound = ds;
            directSound->SetCooperativeLevel(w, DSSCL_PRIORITY);
        }
    }
    if (!directSound)
        return E_OUTOFMEMORY;
    static const DWORD kPrimaryFlags[] = {DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_STICKYFOCUS,
                                          DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, DSBCAPS_PRIMARYBUFFER};
    *primary = nullptr;
    for (DWORD flags : kPrimaryFlags) {
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(DSBUFFERDESC1);
        desc.dwFlags = flags;
        IDirectSoundBuffer* buffer = nullptr;
        if (SUCCEEDED(directSound->CreateSoundBuffer(&desc, &buffer, nullptr)) && buffer) {
            *primary = buffer;
            break;
        }
    }
    return S_OK;
}

void cDSDevice::CloseDirectSound()
{
    SoundLockGuard lock;
    if (directSound)
        directSound->Release();
    directSound = nullptr;
}

int cDSDevice::EnsureDirectSound(IDirectSoundBuffer** primary, HWND w)
{
    SoundLockGuard lock;
    if (!directSound) {
        // A player whose primary buffer went with a closed device gets a new one.
        if (*primary)
            (*primary)->Release();
        *primary = nullptr;
        OpenDirectSound(primary, w);
    }
    return directSound != nullptr;
}

void cDSDevice::RegisterWindowClass()
{
    if (classRegistered)
        return;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = HiddenWindowProc;
    wc.hInstance = g_process.module;
    wc.lpszClassName = className;
    if (RegisterClassExA(&wc))
        classRegistered = 1;
}

void cDSDevice::CreateHiddenWindow()
{
    if (!classRegistered)
        return;
    POINT p = HiddenWindowPlace();
    window = CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_VISIBLE, p.x, p.y, 10, 10, nullptr, nullptr,
                             g_process.module, nullptr);
    windowOwned = 1;
}

void cDSDevice::DestroyHiddenWindow()
{
    if (window && windowOwned)
        DestroyWindow(window);
    window = nullptr;
    windowOwned = 1;
}
