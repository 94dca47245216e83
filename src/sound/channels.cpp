// The host-level sound functions that work on what an application already plays: its sample channels (each holding
// one voice) with their master values, and its music (music.cpp). Starting a sound needs the banks and is not here.
#include <string.h>

#include "app_sound.h"
#include "kalvex2/application.h"
#include "kalvex2/sound.h"
#include "music.h"

namespace kx {

namespace {

int Clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

// Channel `number` (1 .. the count), or null.
SoundChannel* ChannelAt(cApplication* app, int number)
{
    // Channel numbers start at 1, and both the live count and the array size bound them. So 0,
    // which FindSoundChannel returns when no channel holds the sound, yields null, and every
    // per-sound setter and getter then does nothing or returns 0.
    if (!app || number < 1 || number > app->channelCount || number > APP_MAX_CHANNELS)
        return nullptr;
    return &app->channels[number - 1];
}

bool HoldsSound(const SoundChannel& c, UINT_PTR sound)
{
    // A sound is either a name, compared case-insensitively with the channel's own name copy, or
    // an id. Id 0 never matches, so an empty channel is never taken for sound 0.
    if (IsSoundName(sound))
        return c.name && _stricmp(c.name, reinterpret_cast<const char*>(sound)) == 0;
    return sound != 0 && c.id == sound;
}

SoundChannel* FirstWithSound(cApplication* app, UINT_PTR sound)
{
    if (!app)
        return nullptr;
    // Only the first channel holding the sound is returned; later channels playing the same sound
    // are not reached by the per-sound calls.
    for (int i = 0; i < app->channelCount && i < APP_MAX_CHANNELS; ++i)
        if (HoldsSound(app->channels[i], sound))
            return &app->channels[i];
    return nullptr;
}

bool VoiceBusy(cSoundVoice* voice)
{
    // A paused voice counts as busy, so the playing checks do not clear a channel that is merely
    // paused.
    return voice && (voice->IsPlaying() || voice->IsPaused());
}

// The channel's volume and pan with the master values, as the voice takes them.
void Apply(cApplication* app, SoundChannel& c)
{
    if (!c.voice)
        return;
    // Both values run 0 to 100, so the voice gets 0 to 1000: channel 50 with master 80 gives 50 *
    // 80 / 10 = 400.
    c.voice->SetVolume(c.volume * app->masterVolume / 10);
    // The sum is clamped before scaling: pan 70 with master 50 gives 120, which becomes 100 and
    // then 1000; -30 with master 10 gives -200.
    c.voice->SetPan(Clamp(c.pan + app->masterPan, -100, 100) * 10);
}

}  // namespace

void ClearChannel(SoundChannel& c)
{
    // Stop comes before Release, and the pointer is nulled afterwards, so later calls see no voice
    // rather than a released one.
    if (c.voice) {
        c.voice->Stop(1, 1);
        c.voice->Release();
    }
    c.voice = nullptr;
    c.id = 0;
    // Only the low sixteen flag bits are cleared; any higher bits survive.
    c.flags &= ~0xFFFFul;
    // FreeAndNull takes a void**, so it nulls only this local copy; the field is nulled on its own
    // in the next lines.
    void* name = c.name;
    FreeAndNull(&name);
    c.name = nullptr;
}

}  // namespace kx

using namespace kx;

int SetChannelCount(cApplication* app, int count)
{
    if (!app)
        return 0;
    // The count is kept within 1 to APP_MAX_CHANNELS, so 0 gives 1. Channels above a lowered count
    // keep their voices, but ChannelAt no longer reaches them; StopSound and StopAllSamples still
    // do.
    app->channelCount = Clamp(count, 1, APP_MAX_CHANNELS);
    return app->channelCount;
}

void LockChannel(cApplication* app, int channel, int lock)
{
    // Only the flag is set or cleared here; nothing in these functions reads it.
    if (SoundChannel* c = ChannelAt(app, channel))
        c->flags = lock ? c->flags | CHANNEL_LOCKED : c->flags & ~(unsigned long)CHANNEL_LOCKED;
}

void StopChannel(cApplication* app, int channel)
{
    if (SoundChannel* c = ChannelAt(app, channel))
        ClearChannel(*c);
}

void PauseChannel(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    // Only a voice that is playing and not already paused is paused.
    if (c && c->voice && c->voice->IsPlaying() && !c->voice->IsPaused())
        c->voice->Pause();
}

void ResumeChannel(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    if (c && c->voice && c->voice->IsPaused())
        c->voice->Resume();
}

int IsChannelPlaying(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    if (!c)
        return 0;
    if (VoiceBusy(c->voice))
        return 1;
    // As a side effect, a channel whose voice has finished is emptied here, so its sound is no
    // longer found by FirstWithSound.
    if (c->id || c->name || c->voice)
        ClearChannel(*c); // finished: the channel is free again
    return 0;
}

int IsChannelPaused(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    return c && c->voice && c->voice->IsPaused() ? 1 : 0;
}

void SetMasterVolume(cApplication* app, int type, int volume)
{
    // Only sample channels have master values; for any other type the call does nothing and the
    // getters return 0.
    if (!app || type != SOUND_TYPE_SAMPLE)
        return;
    app->masterVolume = Clamp(volume, 0, 100);
    // Every channel within the count is re-sent its volume and pan, so the new master value takes
    // effect at once.
    for (int i = 0; i < app->channelCount && i < APP_MAX_CHANNELS; ++i)
        Apply(app, app->channels[i]);
}

void SetMasterPan(cApplication* app, int type, int pan)
{
    if (!app || type != SOUND_TYPE_SAMPLE)
        return;
    app->masterPan = Clamp(pan, -100, 100);
    for (int i = 0; i < app->channelCount && i < APP_MAX_CHANNELS; ++i)
        Apply(app, app->channels[i]);
}

int GetMasterVolume(cApplication* app, int type)
{
    return app && type == SOUND_TYPE_SAMPLE ? app->masterVolume : 0;
}

int GetMasterPan(cApplication* app, int type)
{
    return app && type == SOUND_TYPE_SAMPLE ? app->masterPan : 0;
}

void SetChannelVolume(cApplication* app, int channel, int volume)
{
    if (SoundChannel* c = ChannelAt(app, channel)) {
        c->volume = Clamp(volume, 0, 100);
        Apply(app, *c);
    }
}

void SetChannelPan(cApplication* app, int channel, int pan)
{
    if (SoundChannel* c = ChannelAt(app, channel)) {
        c->pan = Clamp(pan, -100, 100);
        Apply(app, *c);
    }
}

int GetChannelVolume(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    return c ? c->volume : 0;
}

int GetChannelPan(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    return c ? c->pan : 0;
}

void SetChannelFrequency(cApplication* app, int channel, int hertz)
{
    if (SoundChannel* c = ChannelAt(app, channel)) {
        // The frequency is stored even when there is no voice; while a voice exists,
        // GetChannelFrequency reports the voice's value instead.
        c->frequency = hertz;
        if (c->voice)
            c->voice->SetFrequency(hertz);
    }
}

int GetChannelFrequency(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    if (!c)
        return 0;
    return c->voice ? c->voice->GetFrequency() : c->frequency;
}

int GetChannelLength(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    return c && c->voice ? (int)c->voice->GetLengthMs() : 0;
}

int GetChannelPosition(cApplication* app, int channel)
{
    SoundChannel* c = ChannelAt(app, channel);
    return c && c->voice ? (int)c->voice->GetPositionMs() : 0;
}

int SetChannelPosition(cApplication* app, int channel, int ms)
{
    SoundChannel* c = ChannelAt(app, channel);
    // A negative position becomes 0; the function returns 0 whether or not a voice was moved.
    if (c && c->voice)
        c->voice->SetPositionMs(ms < 0 ? 0 : (unsigned long)ms);
    return 0;
}

int FindSoundChannel(cApplication* app, UINT_PTR sound)
{
    SoundChannel* c = FirstWithSound(app, sound);
    // The pointer difference is the 0-based slot, so the first channel gives 1; 0 means no channel
    // holds the sound.
    return c ? (int)(c - app->channels) + 1 : 0;
}

void SetSoundVolume(cApplication* app, int type, UINT_PTR sound, int volume)
{
    // Music types are ignored by these per-sound calls; any other type acts on the first channel
    // holding the sound.
    if (type != SOUND_TYPE_MUSIC)
        SetChannelVolume(app, FindSoundChannel(app, sound), volume);
}

void SetSoundPan(cApplication* app, int type, UINT_PTR sound, int pan)
{
    if (type != SOUND_TYPE_MUSIC)
        SetChannelPan(app, FindSoundChannel(app, sound), pan);
}

void SetSoundFrequency(cApplication* app, int type, UINT_PTR sound, int hertz)
{
    if (type != SOUND_TYPE_MUSIC)
        SetChannelFrequency(app, FindSoundChannel(app, sound), hertz);
}

int GetSoundVolume(cApplication* app, int type, UINT_PTR sound)
{
    return type == SOUND_TYPE_MUSIC ? 0 : GetChannelVolume(app, FindSoundChannel(app, sound));
}

int GetSoundPan(cApplication* app, int type, UINT_PTR sound)
{
    return type == SOUND_TYPE_MUSIC ? 0 : GetChannelPan(app, FindSoundChannel(app, sound));
}

int GetSoundFrequency(cApplication* app, int type, UINT_PTR sound)
{
    return type == SOUND_TYPE_MUSIC ? 0 : GetChannelFrequency(app, FindSoundChannel(app, sound));
}

int GetSoundLength(cApplication* app, int type, UINT_PTR sound)
{
    return type == SOUND_TYPE_MUSIC ? 0 : GetChannelLength(app, FindSoundChannel(app, sound));
}

int GetSoundPosition(cApplication* app, int type, UINT_PTR sound)
{
    return type == SOUND_TYPE_MUSIC ? 0 : GetChannelPosition(app, FindSoundChannel(app, sound));
}

int SetSoundPosition(cApplication* app, int type, UINT_PTR sound, int ms)
{
    return type == SOUND_TYPE_MUSIC ? 0 : SetChannelPosition(app, FindSoundChannel(app, sound), ms);
}

int StopSound(cApplication* app, int type, UINT_PTR sound)
{
    if (!app)
        return 0;
    if (type == SOUND_TYPE_MUSIC)
        return StopMusicSound(app, sound);
    // The loop covers the whole channels array, not just the live count. Sound 0 empties every
    // channel; otherwise every channel holding the sound is emptied, not just the first.
    for (SoundChannel& c : app->channels)
        if (!sound || HoldsSound(c, sound))
            ClearChannel(c);
    return 0;
}

void PauseSound(cApplication* app, int type, UINT_PTR sound)
{
    if (!app)
        return;
    if (type == SOUND_TYPE_MUSIC) {
        PauseMusic(app);
        return;
    }
    if (sound) {
        PauseChannel(app, FindSoundChannel(app, sound));
        return;
    }
    // Channels are numbered 1 to the count; ChannelAt drops any number past the array.
    for (int i = 1; i <= app->channelCount; ++i)
        PauseChannel(app, i);
}

int ResumeSound(cApplication* app, int type, UINT_PTR sound)
{
    if (!app)
        return 0;
    if (type == SOUND_TYPE_MUSIC)
        return ResumeMusic(app);
    if (sound) {
        ResumeChannel(app, FindSoundChannel(app, sound));
        return 0;
    }
    for (int i = 1; i <= app->channelCount; ++i)
        ResumeChannel(app, i);
    return 0;
}

int IsSoundPlaying(cApplication* app, UINT_PTR sound)
{
    if (!app)
        return 0;
    if (sound) {
        // For a given sound, the result is 1 if it is the music or some channel holding it is
        // busy. Finished channels holding it are emptied on the way.
        if (IsMusic(app, sound))
            return 1;
        for (int i = 0; i < app->channelCount && i < APP_MAX_CHANNELS; ++i) {
            SoundChannel& c = app->channels[i];
            if (!HoldsSound(c, sound))
                continue;
            if (VoiceBusy(c.voice))
                return 1;
            ClearChannel(c);
        }
        return 0;
    }
    // For sound 0, bit 1 means some channel is busy and bit 2 means music is loaded. The break
    // stops the clearing of finished channels at the first busy one.
    int result = 0;
    for (int i = 0; i < app->channelCount && i < APP_MAX_CHANNELS; ++i) {
        SoundChannel& c = app->channels[i];
        if (VoiceBusy(c.voice)) {
            result |= 1;
            break;
        }
        if (c.id || c.name || c.voice)
            ClearChannel(c);
    }
    if (app->music.music)
        result |= 2;
    return result;
}

int IsSoundPaused(cApplication* app, UINT_PTR sound)
{
    if (!app)
        return 0;
    if (sound) {
        // The music reports 2 and a sample channel reports 1, matching the bits of the all-sounds
        // result below.
        if (IsMusic(app, sound))
            return app->music.paused ? 2 : 0;
        SoundChannel* c = FirstWithSound(app, sound);
        return c && c->voice && c->voice->IsPaused() ? 1 : 0;
    }
    int result = 0;
    // Unlike the playing check, this walk clears nothing and only ORs in bit 1 for any paused
    // voice.
    for (int i = 0; i < app->channelCount && i < APP_MAX_CHANNELS; ++i)
        if (app->channels[i].voice && app->channels[i].voice->IsPaused())
            result |= 1;
    if (app->music.music && app->music.paused)
        result |= 2;
    return result;
}
