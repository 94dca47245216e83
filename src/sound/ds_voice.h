// The DirectSound voice: a secondary buffer filled whole (static) or refilled ahead of the play cursor by the
// device's timer tick (streamed), with looping, end detection, pause, seeking, volume, pan and frequency.
#pragma once

#include "ds_player.h"

class cDSVoice : public cSoundVoice {
public:
    cDSPlayer* dsPlayer;
    unsigned long writeCursor;  // next byte of the circular buffer to fill
    unsigned long silenceLeft;  // real data still to play once the data has run out
    int dataEnded;
    IDirectSoundBuffer* buffer;

    explicit cDSVoice(cDSPlayer* player);
    ~cDSVoice();

    int Play() override;
    int Pause() override;
    int Resume() override;
    void Stop(int releaseBuffer, int takeBusy) override;
    int IsPlaying() override;
    int SetVolume(int volume) override;
    int SetPan(int pan) override;
    int SetFrequency(int hertz) override;
    void SetPosition(unsigned long bytes, int takeBusy) override;
    void* Destroy(unsigned flags) override;
    int PrepareBuffer(const WAVEFORMATEX* format, unsigned long length, int forceStreaming) override;
    int Fill() override;
    void Update() override;
    unsigned long GetPosition() override;

private:
    cDSDevice* Device() const { return dsPlayer->dsDevice; }
    int EnsureDirectSound();
    unsigned char SilenceByte() const;
    // Reads real data into [at, at + size): rewinds while looping plays are left, stops at the end of the data.
    // Returns the bytes of real data written.
    unsigned long ReadData(unsigned char* at, unsigned long size);
    void RaisePrimaryFormat();
    template <class Call>
    int ApplyToBuffer(Call call);
};

namespace kx {
// 0..1000 to DirectSound's hundredths of a decibel: 0 -> -10000, 1000 -> 0, 500 -> -1003.
long VolumeToAttenuation(int volume);
}  // namespace kx
