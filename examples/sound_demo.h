// The sample host's sound: a generated sound played through the sample WAV plug-in while the host works.
#pragma once

#include <windows.h>

// Starts playing; returns an opaque handle for FinishSoundDemo, or null when the library or the system has no
// sound (it says why).
void* StartSoundDemo(HMODULE dll, const char* pluginFolder);
// Waits for the end, releases everything and, when the session captures what was mixed (KX_SOUND_CAPTURE), writes
// it as heardPath (16-bit PCM WAV). Returns false when something failed.
bool FinishSoundDemo(void* demo, const char* heardPath);
