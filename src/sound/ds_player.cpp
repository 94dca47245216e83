// cDSPlayer: activation opens DirectSound through the device; the first player made without a host window gets
// the device's hidden window, which goes again with the last player.
#include "ds_player.h"

#include "core/alloc.h"
#include "ds_voice.h"

using namespace kx;

// Only the first player to find the device without a window decides it: a host window is borrowed
// and not owned, and otherwise the device makes its hidden window. Later players leave the
// device's window as it is.
cDSPlayer::cDSPlayer(cDSDevice* device, HWND window)
    : cSoundPlayer(device, window), dsDevice(device), primaryBuffer(nullptr), coopWindow(nullptr)
{
    SoundLockGuard lock;
    device->RegisterWindowClass();
    if (!device->window) {
        if (window) {
            device->window = window;
            device->windowOwned = 0;
        } else {
            device->CreateHiddenWindow();
        }
    }
}

cDSPlayer::~cDSPlayer()
{
    SoundLockGuard lock;
    if (active)
        Deactivate();
    // With a player count of 1 this is taken as the last player, and the device's hidden window
    // goes with it.
    if (dsDevice->playerCount == 1)
        dsDevice->DestroyHiddenWindow(); // a host window is only forgotten
}

void* cDSPlayer::Destroy(unsigned flags)
{
    this->~cDSPlayer();
    // Bit 0 of flags also frees the object's memory; without it only the destructor runs.
    if (flags & 1)
        FreeObject(this);
    return this;
}

int cDSPlayer::Activate(HWND window)
{
    {
        SoundLockGuard lock;
        if (active || !dsDevice->ProbeDirectSound())
            return 0;
        // When this activation has no host window, the device's window becomes the cooperative
        // window.
        coopWindow = window ? window : dsDevice->window;
        if (FAILED(dsDevice->OpenDirectSound(&primaryBuffer, coopWindow))) {
            dsDevice->UnprobeDirectSound(&primaryBuffer, &coopWindow);
            return 0;
        }
        // Deactivate closes DirectSound when this count falls back to zero. The lock ends before
        // the base activation runs.
        ++dsDevice->activePlayerCount;
    }
    return cSoundPlayer::Activate(window);
}

int cDSPlayer::Deactivate()
{
    SoundLockGuard lock;
    if (!cSoundPlayer::Deactivate())
        return 0;
    if (primaryBuffer)
        primaryBuffer->Release();
    primaryBuffer = nullptr;
    // The count is lowered only while it is above zero, and the last active player closes
    // DirectSound.
    if (dsDevice->activePlayerCount > 0 && --dsDevice->activePlayerCount == 0)
        dsDevice->CloseDirectSound();
    dsDevice->UnprobeDirectSound(&primaryBuffer, &coopWindow);
    return 1;
}

cSoundVoice* cDSPlayer::NewVoice()
{
    return New<cDSVoice>(this);
}
