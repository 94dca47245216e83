// The application's music and sample channels, as the teardown of an application stops them.
#pragma once

class cApplication;
struct SoundChannel;

namespace kx {

// Closes the music's MCI device when one is open and clears the music record (music.cpp). The music goes before
// the application's windows, because the device notifies one of them.
void StopMusic(cApplication* application);
// Empties every channel: its voice is stopped and released, its name copy freed, and it names no sound.
void StopAllSamples(cApplication* application);
// Stops and releases the channel's voice, forgets its sound and play flags (not the lock) and frees its name copy.
void ClearChannel(SoundChannel& channel);

}  // namespace kx
