// Emptying an application's sample channels for its teardown; the channel functions are channels.cpp's and the
// music is music.cpp's.
#include <windows.h>

#include "app_sound.h"
#include "kalvex2/application.h"

namespace kx {

void StopAllSamples(cApplication* application)
{
    if (!application)
        return;
    for (SoundChannel& c : application->channels) {
        ClearChannel(c);
        c.flags = 0;
    }
}

}  // namespace kx
