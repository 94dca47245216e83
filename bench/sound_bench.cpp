// CPU cost of 32 streamed voices: 44.1 kHz 16-bit stereo sources, looping, refilled by the library's timer and mixed
// by DirectSound, for 10 seconds, as a share of one core (process CPU time over wall time). The same process idles
// for 10 seconds first with the device open and the voices made but silent, so the difference is what playing
// them costs: the library's refills plus the system's mixing; then the refills alone are timed. Run by hand (bash bench/run.sh does not run it):
//   cd build/bin && wine ../bin/sound_bench.exe      (inside a session of tools/wine-session.sh, for the device)
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "kalvex2/sound.h"

namespace {

constexpr int kVoices = 32;
constexpr DWORD kSeconds = 10;

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return ((unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Share of one core used during `ms` milliseconds of doing nothing but sleeping.
double CoreShare(DWORD ms)
{
    double cpu = CpuSeconds();
    DWORD start = GetTickCount();
    Sleep(ms);
    return (CpuSeconds() - cpu) / ((GetTickCount() - start) / 1000.0);
}

void Put(std::vector<unsigned char>& b, unsigned long v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back((unsigned char)(v >> (8 * i)));
}

// Two seconds of a tone, 44.1 kHz 16-bit stereo, as a WAV file in memory.
std::vector<unsigned char> Tone(int index)
{
    const unsigned long rate = 44100, frames = rate * 2;
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    Put(b, 36 + frames * 4, 4);
    for (char c : std::string("WAVEfmt "))
        b.push_back((unsigned char)c);
    Put(b, 16, 4), Put(b, 1, 2), Put(b, 2, 2), Put(b, rate, 4), Put(b, rate * 4, 4), Put(b, 4, 2), Put(b, 16, 2);
    for (char c : std::string("data"))
        b.push_back((unsigned char)c);
    Put(b, frames * 4, 4);
    for (unsigned long i = 0; i < frames; ++i) {
        short s = (short)(600 * sin(2 * M_PI * (200 + 20 * index) * i / rate));
        Put(b, (unsigned short)s, 2), Put(b, (unsigned short)s, 2);
    }
    return b;
}

}  // namespace

int main()
{
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *strrchr(folder, '\\') = 0;
    strcat(folder, "\\plugins");
    cSoundFilterSet* set = NewSoundFilterSet();
    set->ScanSoundFilters(folder, 0);
    cSoundPlayer* player = CreateSoundPlayer(nullptr);
    if (!player || !player->Activate(nullptr)) {
        printf("sound bench: no sound device\n");
        return 1;
    }
    std::vector<cSoundVoice*> voices;
    for (int i = 0; i < kVoices; ++i) {
        std::vector<unsigned char> file = Tone(i);
        cMemInStream* s = NewMemInStream();
        s->AllocData((int)file.size());
        memcpy(s->GetData(), file.data(), file.size());
        cSoundVoice* v = player->CreateVoice(s, 1, VOICE_FORCE_STREAMING);
        if (!v) {
            printf("sound bench: voice %d not made\n", i);
            return 1;
        }
        v->SetLoop(1, 0);
        v->SetVolume(300);
        voices.push_back(v);
    }
    double idle = CoreShare(kSeconds * 1000);
    int playing = 0;
    for (cSoundVoice* v : voices)
        playing += v->Play();
    double busy = CoreShare(kSeconds * 1000);
    // The library's own part: the refills, made here every 10 ms and timed (the timer's ticks then find little
    // left to do, so the total work stays the same).
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    long long refill = 0;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kSeconds * 1000) {
        QueryPerformanceCounter(&before);
        player->UpdateVoices();
        QueryPerformanceCounter(&after);
        refill += after.QuadPart - before.QuadPart;
        Sleep(10);
    }
    double refillShare = (double)refill / frequency.QuadPart / ((GetTickCount() - start) / 1000.0);
    printf("sound bench: %d streamed voices (44.1 kHz 16-bit stereo, looping) for %lu s\n", playing,
           (unsigned long)kSeconds);
    printf("  process CPU, device open and voices silent: %5.1f %% of one core\n", idle * 100);
    printf("  process CPU, all voices playing:             %5.1f %% of one core\n", busy * 100);
    printf("  cost of playing them:                        %5.1f %% of one core\n", (busy - idle) * 100);
    printf("  of which the library's refills:              %5.2f %% of one core (the rest is the system's mixing)\n",
           refillShare * 100);
    for (cSoundVoice* v : voices)
        v->Release();
    player->Delete();
    set->UnloadAll();
    set->Delete();
    return 0;
}
