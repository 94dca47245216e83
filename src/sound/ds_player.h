// The DirectSound player: opens DirectSound on activation (with the device's window when the host gave none) and
// keeps the primary buffer whose format the voices raise to theirs.
#pragma once

#include "sound_device.h"

class cDSPlayer : public cSoundPlayer {
public:
    cDSDevice* dsDevice;
    IDirectSoundBuffer* primaryBuffer;
    HWND coopWindow;

    cDSPlayer(cDSDevice* device, HWND window);
    ~cDSPlayer();

    void* Destroy(unsigned flags) override;
    int Activate(HWND window) override;
    // The base deactivation, then the primary buffer and this player's hold on DirectSound go too, so that a
    // deactivated player keeps nothing of the device and can be activated again.
    int Deactivate() override;
    cSoundVoice* NewVoice() override;
};
