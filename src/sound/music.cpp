// MIDI music through the MCI sequencer. The device notifies the host's window; the host hands each completion back
// (StopMusicSound with -1), which replays a counted music from its start.
#include "music.h"

#include <mmsystem.h>
#include <string.h>

#include "app_sound.h"
#include "core/stream_util.h"
#include "kalvex2/application.h"

namespace kx {

namespace {

// The play uses MCI_NOTIFY, so the sequencer posts MM_MCINOTIFY to the notify window when playing
// ends. Without useFrom it plays from where the device stands.
MCIERROR Play(MusicRecord& m, DWORD from, bool useFrom)
{
    MCI_PLAY_PARMS play = {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(m.notifyWindow);
    play.dwFrom = from;
    return mciSendCommandA((MCIDEVICEID)m.deviceId, MCI_PLAY, MCI_NOTIFY | (useFrom ? MCI_FROM : 0),
                           reinterpret_cast<DWORD_PTR>(&play));
}

}  // namespace

void StopMusic(cApplication* application)
{
    if (!application)
        return;
    MusicRecord& m = application->music;
    // deviceId -1 marks that no device is open, and the close waits for MCI to finish.
    if (m.deviceId != -1)
        mciSendCommandA(static_cast<MCIDEVICEID>(m.deviceId), MCI_CLOSE, MCI_WAIT, 0);
    FreeText(m.nameCopy);
    m.deviceId = -1;
    m.music = 0;
    m.flags = 0;
    m.notifyWindow = nullptr;
    m.playsLeft = 0;
    m.paused = 0;
    m.pausedPosition = 0;
}

int PlayMusic(cApplication* app, DWORD_PTR sound, const char* fileName, HWND notifyWindow, unsigned long flags,
              int plays)
{
    if (!app || !fileName)
        return -1;
    MusicRecord& m = app->music;
    // A current music opened with PLAY_NO_INTERRUPT or PLAY_FORCE is kept unless the new call
    // carries PLAY_FORCE.
    if (m.deviceId != -1 && !(flags & PLAY_FORCE) && (m.flags & (PLAY_NO_INTERRUPT | PLAY_FORCE)))
        return -1;
    StopMusic(app);
    if (!(flags & PLAY_LOOP))
        plays = 1;
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = fileName;
    // The open waits for completion, so open.wDeviceID is filled in when the call returns.
    MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                                     reinterpret_cast<DWORD_PTR>(&open));
    if (error)
        return (int)error;
    m.deviceId = (int)open.wDeviceID;
    m.notifyWindow = notifyWindow;
    error = Play(m, 0, false);
    if (error) {
        StopMusic(app);
        return (int)error;
    }
    // The record is filled only after playing has started; a failed open or play leaves the music
    // closed.
    m.playsLeft = plays;
    m.flags = flags;
    m.music = (unsigned long)sound;
    if (IsSoundName(sound) && m.music <= 0xFFFF)
        m.music = 0x10000; // a 64-bit address cut to the record's 32 bits must still read as a name
    // A name is copied so that IsMusic can compare it later, while an id needs no copy.
    m.nameCopy = IsSoundName(sound) ? CopyText(reinterpret_cast<const char*>(sound)) : nullptr;
    return 0;
}

int StopMusicSound(cApplication* app, DWORD_PTR sound)
{
    if (!app)
        return 0;
    MusicRecord& m = app->music;
    if (sound == (DWORD_PTR)-1 && m.music && (m.flags & PLAY_LOOP)) {
        // playsLeft 0 replays endlessly, and otherwise each completion uses up one play. With 3
        // plays the music replays at 2 and at 1 and closes at 0.
        bool again = m.playsLeft == 0 || --m.playsLeft != 0;
        if (again && m.deviceId != -1)
            return (int)Play(m, 0, true);
    }
    StopMusic(app);
    return 0;
}

int PauseMusic(cApplication* app)
{
    if (!app)
        return 0;
    MusicRecord& m = app->music;
    if (m.deviceId == -1 || m.paused)
        return 0;
    MCI_STATUS_PARMS status = {};
    status.dwItem = MCI_STATUS_POSITION;
    bool known = mciSendCommandA((MCIDEVICEID)m.deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                                 reinterpret_cast<DWORD_PTR>(&status)) == 0;
    // The position is read before stopping, and an unknown position is kept as 0.
    m.pausedPosition = known ? (unsigned long)status.dwReturn : 0;
    if (mciSendCommandA((MCIDEVICEID)m.deviceId, MCI_STOP, MCI_WAIT, 0) != 0)
        return 0;
    m.paused = 1;
    return 1;
}

int ResumeMusic(cApplication* app)
{
    if (!app)
        return 0;
    MusicRecord& m = app->music;
    if (m.deviceId == -1 || !m.paused)
        return 0;
    // error starts non-zero so that the music plays on from where the device stands when there is
    // no saved position, or when playing from that position fails.
    MCIERROR error = 1;
    if (m.pausedPosition)
        error = Play(m, m.pausedPosition, true);
    if (error)
        error = Play(m, 0, false);
    if (error)
        return (int)error;
    m.paused = 0;
    m.pausedPosition = 0;
    return 0;
}

bool IsMusic(cApplication* app, DWORD_PTR sound)
{
    // A null sound, or no recorded music, never matches.
    if (!app || !sound || !app->music.music)
        return false;
    const MusicRecord& m = app->music;
    if (IsSoundName(sound))
        return m.nameCopy && _stricmp(m.nameCopy, reinterpret_cast<const char*>(sound)) == 0;
    // An id matches only when no name was recorded.
    return !m.nameCopy && m.music == sound;
}

}  // namespace kx
