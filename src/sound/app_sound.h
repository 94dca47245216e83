// The application's music and sample channels, as the teardown of an application stops them.
#pragma once

class cApplication;

namespace kx {

// Closes the music's MCI device when one is open and clears the music record (music.cpp). The music goes before
// the application's windows, because the device notifies one of them.
void StopMusic(cApplication* application);
// Empties every channel: its voice is stopped and released, its name copy freed, and it names no sound.
void StopAllSamples(cApplication* application);

}  // namespace kx
