// Several host threads start, stop, pause, seek and change volume, pan and frequency on 32 voices for 20 seconds
// while the timer refills the streamed ones. A watchdog ends the process if the threads stop making progress (a
// deadlock between host calls and the tick); afterwards every voice that was started must end by itself.
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <vector>

#include "kalvex2/sound.h"
#include "sound_fixtures.h"

namespace {

constexpr int kVoices = 32, kThreads = 4;
constexpr DWORD kRunMs = 20000, kStallMs = 15000;

std::vector<int> Tone(int frames, int channels, int bits, int seed)
{
    std::vector<int> s;
    for (int i = 0; i < frames * channels; ++i) {
        int v = (i * (seed + 3)) % 200;
        s.push_back(bits == 8 ? 28 + v : (v - 100) * 150);
    }
    return s;
}

struct Shared {
    std::vector<cSoundVoice*> voices;
    std::atomic<long> operations{0};
    std::atomic<bool> stop{false};
};

DWORD WINAPI Worker(void* arg)
{
    Shared* shared = static_cast<Shared*>(arg);
    unsigned seed = GetCurrentThreadId();
    while (!shared->stop) {
        seed = seed * 1103515245u + 12345u;
        cSoundVoice* v = shared->voices[(seed >> 8) % kVoices];
        switch ((seed >> 20) % 12) {
        case 0:
        case 1: v->Play(); break;
        case 2: v->Stop((seed >> 4) & 1, 1); break;
        case 3: v->Pause(); break;
        case 4: v->Resume(); break;
        case 5: v->SetVolume((int)(seed % 1100)); break;
        case 6: v->SetPan((int)(seed % 2001) - 1000); break;
        case 7: v->SetFrequency((seed & 1) ? 0 : (int)(8000 + seed % 40000)); break;
        case 8: v->SetPositionMs(seed % 3000); break;
        case 9: v->SetLoop((seed >> 3) & 1, (int)(1 + seed % 3)); break;
        case 10: v->IsPlaying(); v->GetPositionMs(); v->HasEnded(); break;
        default: Sleep(1); break;
        }
        ++shared->operations;
    }
    return 0;
}

TEST(SoundStress, HostThreadsAndTheTimerNeverDeadlock)
{
    cSoundFilterSet set;
    set.ScanSoundFilters(SamplePlugins().c_str(), 0);
    cSoundPlayer* player = CreateSoundPlayer(nullptr);
    ASSERT_NE(player, nullptr);
    if (!player->Activate(nullptr)) {
        player->Delete();
        set.UnloadAll();
        GTEST_SKIP() << "no sound device in this session";
    }
    Shared shared;
    for (int i = 0; i < kVoices; ++i) {
        // Streamed stereo 16-bit 44.1 kHz, static mono 8-bit 22 kHz, and streamed mono 16-bit 11 kHz.
        int kind = i % 3;
        int channels = kind == 0 ? 2 : 1, bits = kind == 1 ? 8 : 16, rate = kind == 0 ? 44100 : kind == 1 ? 22050 : 11025;
        int frames = kind == 1 ? rate / 2 : rate * 2 + i * 100;
        cSoundVoice* v = player->CreateVoice(StreamOver(WaveFile(channels, bits, rate, Tone(frames, channels, bits, i))),
                                             1, kind == 1 ? 0 : VOICE_FORCE_STREAMING);
        ASSERT_NE(v, nullptr);
        shared.voices.push_back(v);
    }

    HANDLE threads[kThreads];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, Worker, &shared, 0, nullptr);
    // Watchdog: the operation count must keep moving.
    DWORD start = GetTickCount(), lastMove = start;
    long lastCount = 0;
    while (GetTickCount() - start < kRunMs) {
        Sleep(250);
        long now = shared.operations;
        if (now != lastCount)
            lastMove = GetTickCount(), lastCount = now;
        if (GetTickCount() - lastMove > kStallMs) {
            fprintf(stderr, "sound stress: no progress for %lu ms after %ld operations: deadlock\n",
                    (unsigned long)kStallMs, now);
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
    shared.stop = true;
    DWORD waited = WaitForMultipleObjects(kThreads, threads, TRUE, kStallMs);
    if (waited == WAIT_TIMEOUT) {
        fprintf(stderr, "sound stress: workers did not finish: deadlock\n");
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    for (HANDLE t : threads)
        CloseHandle(t);
    EXPECT_GT(shared.operations.load(), 1000);
    printf("sound stress: %ld host operations on %d voices by %d threads in %lu ms\n", shared.operations.load(),
           kVoices, kThreads, (unsigned long)kRunMs);

    // Every voice that plays ends by itself: nothing loops endlessly and paused ones go on.
    for (cSoundVoice* v : shared.voices) {
        v->SetLoop(0, 0);
        v->SetFrequency(0);
    }
    player->ResumeAll();
    DWORD settle = GetTickCount();
    while (player->IsBusy() && GetTickCount() - settle < 10000)
        Sleep(50);
    EXPECT_EQ(player->IsBusy(), 0) << "a voice still plays 10 s after the last start";
    for (cSoundVoice* v : shared.voices)
        EXPECT_TRUE(!v->IsPlaying() && !v->IsPaused());
    EXPECT_EQ(player->GetVoiceCount(), kVoices);
    player->Delete();
    set.UnloadAll();
}

}  // namespace
