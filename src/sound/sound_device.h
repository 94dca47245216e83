// The process's sound output: the sound lock and the sound statics, the abstract device with its players and the
// update timer, and the DirectSound device. Players and voices live in their own file pairs.
//
// Locking. One recursive lock (a critical section) guards devices, players and voices; every host call takes it.
// The timer thread's tick takes the device's busy flag (in its TimerSlot) by interlocked exchange, then only *tries* the lock, and
// skips its turn when either is taken: it never waits while it holds anything. Host code takes the busy flag
// only while it holds the lock (AcquireBusy enters the lock, ReleaseBusy leaves it), so no thread ever waits for
// the lock while holding the flag, and no thread waits for the flag while a tick could be waiting for its lock.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include "kalvex2/sound.h"

namespace kx {

void EnterSoundLock();
void LeaveSoundLock();

class SoundLockGuard {
public:
    SoundLockGuard() { EnterSoundLock(); }
    ~SoundLockGuard() { LeaveSoundLock(); }
    SoundLockGuard(const SoundLockGuard&) = delete;
    SoundLockGuard& operator=(const SoundLockGuard&) = delete;
};

// The device that CreateSoundPlayer uses, or null (read under the lock when it matters).
cSoundDevice* CurrentSoundDevice();

// The scanned sound sets, in scan order: the device is bound to the first. Called under the lock.
void AddScannedSet(cSoundFilterSet* set);
// False when the set was not scanned. The device is rebound to the next set, and destroyed (or left to its
// last player) when none is left.
bool RemoveScannedSet(cSoundFilterSet* set);
int ScannedSetCount();

// The part of a device that its timer's tick touches. It lives in the sound statics, never on the heap: a tick
// that winmm started just before the timer was killed may still run after the device is freed, and then finds
// here, under the lock, that its device is gone.
struct TimerSlot {
    volatile LONG busy;   // 1 while a tick or a host call that keeps the buffers still holds it
    volatile LONG inTick; // ticks running now: a stopping timer waits (bounded) until this is 0
    cSoundDevice* device; // null while the slot is free
};
TimerSlot* ClaimTimerSlot(cSoundDevice* device); // under the lock; null when every slot is taken
void FreeTimerSlot(TimerSlot* slot);              // under the lock

// Blocks of the library heap for the sound objects.
template <class T>
void FreeObject(T* object)
{
    void* block = object;
    FreeAndNull(&block);
}

}  // namespace kx

class cSoundDevice {
public:
    cSlotList players;     // active players, in activation order
    kx::TimerSlot* timer;  // the busy flag and the tick count; null when no slot was free (no timer then)
    int timerActive;
    UINT timerId;
    int playerCount;       // players constructed on this device and not yet destroyed
    cSoundFilterSet* filterSet;
    int orphaned;          // the last set went while players still used the device: the last player frees it

    explicit cSoundDevice(cSoundFilterSet* set);
    cSoundDevice(const cSoundDevice&) = delete;
    cSoundDevice& operator=(const cSoundDevice&) = delete;

    virtual void* Destroy(unsigned flags);                                        // 0
    virtual cSoundPlayer* CreatePlayer(HWND window) = 0;                          // 1
    virtual void StopPlayers();                                                   // 2
    virtual void AdjustFormat(const WAVEFORMATEX* in, WAVEFORMATEX* out) = 0;     // 3
    virtual void Delete() = 0;                                                    // 4
    virtual void UpdatePlayers();                                                 // 5

    void AcquireBusy(); // enters the sound lock; with the timer running, also waits for the busy flag
    void ReleaseBusy(); // gives both back
    int StartTimer();
    void StopTimer();
    int AnyPlayerBusy();

    static void CALLBACK Tick(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

protected:
    ~cSoundDevice();
};

class cDSDevice : public cSoundDevice {
public:
    int probeCount;
    int activePlayerCount;
    IDirectSound* directSound;
    const char* className;
    int classRegistered;
    HWND window;
    int windowOwned;
    HMODULE dsoundModule;

    explicit cDSDevice(cSoundFilterSet* set);

    void* Destroy(unsigned flags) override;
    cSoundPlayer* CreatePlayer(HWND window) override;
    void StopPlayers() override;
    void AdjustFormat(const WAVEFORMATEX* in, WAVEFORMATEX* out) override;
    void Delete() override;

    int ProbeDirectSound();
    void UnprobeDirectSound(IDirectSoundBuffer** primary, HWND* window);
    HRESULT OpenDirectSound(IDirectSoundBuffer** primary, HWND window);
    void CloseDirectSound();
    int EnsureDirectSound(IDirectSoundBuffer** primary, HWND window);

    // The hidden window, for a player made without one; registers the class first when needed.
    void RegisterWindowClass();
    void CreateHiddenWindow();
    void DestroyHiddenWindow();

private:
    ~cDSDevice();
    HRESULT CreateDirectSound(IDirectSound** out);
};
