// The application's one music: a MIDI file played by the MCI "sequencer" device, replayed on the completion
// notices its notify window receives while counted plays are left. The host-level functions of the sound channels
// call these for sounds of type 2; StopMusic (app_sound.h) closes it for the application's teardown.
#pragma once

#include <windows.h>

class cApplication;

namespace kx {

enum {
    PLAY_NO_INTERRUPT = 0x01, // a later play without PLAY_FORCE does not stop this music
    PLAY_FORCE = 0x02,
    PLAY_LOOP = 0x10          // the plays count is honoured
};

// The value a host names the music by: an id up to 0xFFFF, or the address of a file name.
inline bool IsSoundName(DWORD_PTR sound)
{
    return sound > 0xFFFF;
}

// Opens fileName on the sequencer and plays it, the completion going to notifyWindow as MM_MCINOTIFY. Returns 0,
// -1 when the current music must not be interrupted, or the MCI error (the device is closed again when playing
// fails). Without PLAY_LOOP plays is taken as 1; 0 plays endlessly.
int PlayMusic(cApplication* app, DWORD_PTR sound, const char* fileName, HWND notifyWindow, unsigned long flags,
              int plays);
// The host passes the completion notice on with sound = -1: the music is played again from the start while counted
// plays are left (or endlessly), else closed. Any other sound closes the music. Returns 0 or the MCI error.
int StopMusicSound(cApplication* app, DWORD_PTR sound);
// Stops the device and keeps the position, so that ResumeMusic goes on from there. 1 when it paused.
int PauseMusic(cApplication* app);
// 0 or the MCI error of playing again.
int ResumeMusic(cApplication* app);
// The sound names the music that is recorded (an equal id, or a name equal but for case).
bool IsMusic(cApplication* app, DWORD_PTR sound);

}  // namespace kx
