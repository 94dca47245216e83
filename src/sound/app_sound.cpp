// Stopping what an application plays on its sample channels; the music is music.cpp's.
#include <windows.h>

#include "app_sound.h"
#include "kalvex2/application.h"
#include "kalvex2/memory.h"
#include "kalvex2/sound.h"

namespace kx {

void StopAllSamples(cApplication* application)
{
    if (!application)
        return;
    for (SoundChannel& c : application->channels) {
        if (c.voice) {
            c.voice->Stop(1, 1);
            c.voice->Release();
            c.voice = nullptr;
        }
        void* name = c.name;
        FreeAndNull(&name);
        c.name = nullptr;
        c.id = 0;
        c.flags = 0;
    }
}

}  // namespace kx
