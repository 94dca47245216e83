// Playback through DirectSound as a host does it: a set scanned on the sample WAV plug-in, a player, voices. The
// test session puts a file plugin in front of the ALSA device (tools/wine-session.sh), so what Wine mixed (48 kHz,
// 32-bit float, stereo) can be read back and compared sample for sample: 48 kHz sources at full volume and centre
// pan come out exactly as s / 32768. The capture file is rewritten each time DirectSound opens the device, so each
// case deactivates its player (closing DirectSound) before it reads.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "kalvex2/sound.h"
#include "sound_fixtures.h"

namespace {

struct Frame {
    float left, right;
};

std::string CapturePath()
{
    char path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("KX_SOUND_CAPTURE", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    // A Linux path: drive Z: is the root.
    std::string p = std::string("Z:") + path;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

std::vector<Frame> ReadCapture()
{
    std::vector<Frame> frames;
    FILE* f = fopen(CapturePath().c_str(), "rb");
    if (!f)
        return frames;
    Frame fr;
    while (fread(&fr, sizeof(fr), 1, f) == 1)
        frames.push_back(fr);
    fclose(f);
    return frames;
}

// The captured frames from the first one that is not silent to the last one that is not.
std::vector<Frame> Heard(const std::vector<Frame>& all)
{
    size_t first = 0, last = all.size();
    while (first < all.size() && all[first].left == 0 && all[first].right == 0)
        ++first;
    while (last > first && all[last - 1].left == 0 && all[last - 1].right == 0)
        --last;
    return std::vector<Frame>(all.begin() + first, all.begin() + last);
}

// A stereo 16-bit ramp that is never 0 in either channel, so the heard part is exactly the sound.
std::vector<int> Ramp(int frames, int seed = 1)
{
    std::vector<int> s;
    for (int i = 0; i < frames; ++i) {
        int v = ((i * 37 + seed * 1000) % 20000) + 100;
        s.push_back(v);
        s.push_back(-v);
    }
    return s;
}

bool WaitUntilStopped(cSoundVoice* voice, int limitMs)
{
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (!voice->IsPlaying())
            return true;
        Sleep(20);
    }
    return false;
}

class SoundPlay : public testing::Test {
protected:
    cSoundFilterSet set;
    cSoundPlayer* player = nullptr;

    void SetUp() override
    {
        set.ScanSoundFilters(SamplePlugins().c_str(), 0);
        player = CreateSoundPlayer(nullptr);
        ASSERT_NE(player, nullptr);
        if (!player->Activate(nullptr))
            GTEST_SKIP() << "no sound device in this session";
    }
    void TearDown() override
    {
        if (player)
            player->Delete();
        set.UnloadAll();
    }
    cSoundVoice* Voice(const std::vector<unsigned char>& file, int flags = 0)
    {
        return player->CreateVoice(StreamOver(file), 1, flags);
    }
    // Ends the player's use of DirectSound so that the capture file is complete, and reads it.
    std::vector<Frame> Captured()
    {
        // Wine hands its mix to ALSA a little behind the play cursor: let the last of it through first.
        Sleep(500);
        player->Deactivate();
        return Heard(ReadCapture());
    }
};

void ExpectExactly(const std::vector<Frame>& heard, const std::vector<int>& samples, size_t at = 0)
{
    ASSERT_GE(heard.size(), at + samples.size() / 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        ASSERT_EQ(heard[at + i].left, samples[2 * i] / 32768.0f) << "frame " << i;
        ASSERT_EQ(heard[at + i].right, samples[2 * i + 1] / 32768.0f) << "frame " << i;
    }
}

TEST_F(SoundPlay, AStaticSoundIsMixedSampleForSample)
{
    std::vector<int> samples = Ramp(12000); // 0.25 s: one buffer of its own length
    cSoundVoice* voice = Voice(WaveFile(2, 16, 48000, samples));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->isStatic, 1);
    EXPECT_EQ(voice->GetBufferSize(), 48000u);
    EXPECT_EQ(voice->GetLengthMs(), 250u);
    ASSERT_EQ(voice->Play(), 1);
    EXPECT_TRUE(WaitUntilStopped(voice, 3000));
    EXPECT_TRUE(voice->HasEnded());
    voice->Release();
    std::vector<Frame> heard = Captured();
    EXPECT_EQ(heard.size(), 12000u);
    ExpectExactly(heard, samples);
}

TEST_F(SoundPlay, AStreamedSoundLoopsItsCountThenEnds)
{
    std::vector<int> samples = Ramp(48000 * 3 / 2); // 1.5 s through a 1.2-second buffer
    cSoundVoice* voice = Voice(WaveFile(2, 16, 48000, samples), VOICE_FORCE_STREAMING);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->isStatic, 0);
    EXPECT_EQ(voice->GetBufferSize(), 48000u * 4 * 12 / 10);
    voice->SetLoop(1, 2);
    ASSERT_EQ(voice->Play(), 1);
    EXPECT_EQ(voice->GetLoopsLeft(), 1);
    EXPECT_TRUE(WaitUntilStopped(voice, 8000));
    EXPECT_TRUE(voice->HasEnded());
    voice->Release();
    std::vector<Frame> heard = Captured();
    ASSERT_EQ(heard.size(), samples.size()) << "twice the sound, nothing cut and nothing after";
    ExpectExactly(heard, samples, 0);
    ExpectExactly(heard, samples, samples.size() / 2);
}

// Volume and pan as DirectSound applies them: 500 is -1003 hundredths of a decibel on both sides; pan 1000 is
// 10000 hundredths, the left side silenced. Wine turns hundredths into a gain as 2^(v / 600), close to
// 10^(v / 2000); the tolerance tells -1003 from -1000.
TEST_F(SoundPlay, VolumeAndPanReachTheMix)
{
    std::vector<int> samples = Ramp(9600);
    cSoundVoice* voice = Voice(WaveFile(2, 16, 48000, samples));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->SetVolume(500), 1);
    EXPECT_EQ(voice->SetPan(1500), 1);
    EXPECT_EQ(voice->pan, 1000) << "pans are clamped";
    ASSERT_EQ(voice->Play(), 1);
    EXPECT_TRUE(WaitUntilStopped(voice, 3000));
    voice->Release();
    std::vector<Frame> heard = Captured();
    ASSERT_GE(heard.size(), 9000u);
    const double gain = pow(2.0, -1003 / 600.0);
    size_t first = 0;
    while (first < heard.size() && heard[first].right == 0)
        ++first;
    for (size_t i = 0; i < 9000; ++i) {
        ASSERT_LT(fabs(heard[first + i].left), 1e-3) << "frame " << i;
        double expected = samples[2 * i + 1] / 32768.0 * gain;
        ASSERT_NEAR(heard[first + i].right, expected, 1e-5 + 4e-4 * fabs(expected)) << "frame " << i;
    }
}

TEST_F(SoundPlay, HalfTheFrequencyPlaysTwiceAsLong)
{
    std::vector<int> samples = Ramp(12000);
    cSoundVoice* voice = Voice(WaveFile(2, 16, 48000, samples));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->SetFrequency(24000), 1);
    EXPECT_EQ(voice->GetFrequency(), 24000);
    ASSERT_EQ(voice->Play(), 1);
    EXPECT_TRUE(WaitUntilStopped(voice, 3000));
    voice->Release();
    std::vector<Frame> heard = Captured();
    EXPECT_NEAR((double)heard.size(), 24000.0, 240.0);
}

TEST_F(SoundPlay, APausedStreamGoesOnWhereItStopped)
{
    std::vector<int> samples = Ramp(48000);
    cSoundVoice* voice = Voice(WaveFile(2, 16, 48000, samples), VOICE_FORCE_STREAMING);
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->Play(), 1);
    Sleep(250);
    ASSERT_EQ(voice->Pause(), 1);
    EXPECT_EQ(voice->Pause(), 0) << "already paused";
    EXPECT_TRUE(voice->IsPaused());
    EXPECT_EQ(voice->IsPlaying(), 0);
    EXPECT_EQ(player->IsBusy(), 1) << "a paused voice keeps its player busy";
    unsigned long at = voice->GetPositionMs();
    EXPECT_GT(at, 100u);
    EXPECT_LT(at, 600u);
    Sleep(400);
    ASSERT_EQ(voice->Resume(), 1);
    EXPECT_TRUE(WaitUntilStopped(voice, 4000));
    EXPECT_TRUE(voice->HasEnded());
    EXPECT_EQ(voice->GetPositionMs(), 1000u);
    voice->Release();
    std::vector<Frame> heard = Captured();
    // Every sample once and in order; the pause is a run of silence somewhere in between.
    std::vector<int> sounding;
    for (const Frame& f : heard)
        if (f.left != 0 || f.right != 0) {
            sounding.push_back((int)lrintf(f.left * 32768.0f));
            sounding.push_back((int)lrintf(f.right * 32768.0f));
        }
    EXPECT_EQ(sounding, samples);
    // The 400 ms pause shows as silence in the middle; Wine mixes somewhat ahead, so a loaded machine shortens it.
    EXPECT_GT(heard.size(), 48000u + 48000u / 10);
}

TEST_F(SoundPlay, SeekingAPlayingStreamKeepsItsRemainingPlays)
{
    // Plays are counted as the buffer is filled, 1.2 seconds ahead: a 2-second sound keeps the count visible.
    cSoundVoice* voice = Voice(WaveFile(2, 16, 48000, Ramp(96000)), VOICE_FORCE_STREAMING);
    ASSERT_NE(voice, nullptr);
    voice->SetLoop(1, 3);
    ASSERT_EQ(voice->Play(), 1);
    EXPECT_EQ(voice->GetLoopsLeft(), 2);
    voice->SetPositionMs(100);
    EXPECT_EQ(voice->IsPlaying(), 1);
    EXPECT_EQ(voice->GetLoopsLeft(), 2);
    EXPECT_EQ(voice->loopCount, 3) << "the loop settings stay";
    voice->SetPositionMs(999999);
    EXPECT_LT(voice->GetPositionMs(), 200u) << "beyond the end: to the end, and on into the next play";
    EXPECT_EQ(voice->GetLoopsLeft(), 1);
    voice->Stop(1, 1);
    EXPECT_EQ(voice->IsPlaying(), 0);
    voice->Release();
}

TEST_F(SoundPlay, StopAllStopsEveryVoiceAndReleaseLetsTheirBuffersGo)
{
    cSoundVoice* a = Voice(WaveFile(2, 16, 48000, Ramp(48000 * 3)));
    cSoundVoice* b = Voice(WaveFile(1, 8, 22050, std::vector<int>(2000, 200)));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(player->GetVoiceCount(), 2);
    int cursor = player->FirstVoiceCursor();
    EXPECT_EQ(player->VoiceAt(&cursor), a);
    EXPECT_EQ(player->VoiceAt(&cursor), b);
    EXPECT_EQ(player->VoiceAt(&cursor), nullptr);
    ASSERT_EQ(a->Play(), 1);
    ASSERT_EQ(b->Play(), 1);
    EXPECT_EQ(player->IsBusy(), 1);
    player->StopAll(0);
    EXPECT_EQ(player->IsBusy(), 0);
    EXPECT_EQ(a->IsPlaying(), 0);
    player->PlayStopped();
    EXPECT_EQ(a->IsPlaying(), 1);
    player->PauseAll();
    EXPECT_EQ(a->IsPaused(), 1);
    player->ResumeAll();
    EXPECT_EQ(a->IsPlaying(), 1);
    player->StopAll(1);
    EXPECT_EQ(player->IsBusy(), 0);
    EXPECT_EQ(player->GetVoiceCount(), 2) << "stopping does not release";
    EXPECT_EQ(player->Deactivate(), 1);
    EXPECT_EQ(player->GetVoiceCount(), 0) << "deactivation releases every voice";
    EXPECT_EQ(player->Deactivate(), 0);
    // A deactivated player gave back all it held of DirectSound and can start again.
    ASSERT_EQ(player->Activate(nullptr), 1);
    EXPECT_EQ(player->Activate(nullptr), 0) << "already active";
    cSoundVoice* c = Voice(WaveFile(2, 16, 48000, Ramp(4800)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Play(), 1);
    c->Release();
}

TEST_F(SoundPlay, DamagedAndEmptyFilesPlayNothing)
{
    std::vector<unsigned char> file = WaveFile(2, 16, 48000, Ramp(4800));
    std::vector<unsigned char> truncated(file.begin(), file.end() - 100);
    cMemInStream* s = StreamOver(truncated);
    EXPECT_EQ(player->CreateVoice(s, 0, 0), nullptr);
    EXPECT_EQ(s->Tell(), 0);
    s->Delete();
    std::vector<unsigned char> wrongFormat = file;
    wrongFormat[20] = 2; // ADPCM
    EXPECT_EQ(Voice(wrongFormat), nullptr);
    cSoundVoice* empty = Voice(WaveFile(1, 16, 22050, {}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetLengthMs(), 0u);
    EXPECT_EQ(empty->Play(), 0);
    EXPECT_EQ(empty->IsPlaying(), 0);
    empty->Release();
    EXPECT_EQ(player->GetVoiceCount(), 0);
}

TEST_F(SoundPlay, EightBitStreamsEndOnSilenceOf0x80)
{
    // An 8-bit stream that ends: the rest of the buffer is 0x80, which the mix hears as nothing.
    std::vector<int> samples(22050 * 3 / 2, 228);
    cSoundVoice* voice = Voice(WaveFile(1, 8, 22050, samples), VOICE_FORCE_STREAMING);
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->Play(), 1);
    EXPECT_TRUE(WaitUntilStopped(voice, 5000));
    voice->Release();
    std::vector<Frame> heard = Captured();
    // 1.5 s at 22050 Hz come out resampled to 48 kHz: about 72000 frames of sound, then nothing. (Silence of 0x00
    // would sound as a full step until the stop, up to a whole buffer later; a busy machine has been seen to add a
    // few of Wine's 10 ms periods at the ends.)
    EXPECT_NEAR((double)heard.size(), 72000.0, 4800.0);
}

TEST_F(SoundPlay, CopiesOfPlayersOwnNothingOfTheOriginal)
{
    struct HostPlayer : cSoundPlayer {
        explicit HostPlayer(cSoundDevice* d) : cSoundPlayer(d, nullptr) {}
        cSoundVoice* NewVoice() override { return nullptr; }
    };
    cSoundVoice* voice = Voice(WaveFile(2, 16, 48000, Ramp(4800)));
    ASSERT_NE(voice, nullptr);
    HostPlayer* host = new HostPlayer(player->device);
    EXPECT_EQ(host->CreateVoice(StreamOver(WaveFile(2, 16, 48000, Ramp(10))), 1, 0), nullptr);
    {
        HostPlayer copy(*host);
        EXPECT_EQ(copy.active, 0);
        EXPECT_NE(copy.voices, host->voices);
    }
    HostPlayer* copy = new HostPlayer(*host);
    copy->Destroy(0);
    ::operator delete(copy);
    host->Destroy(0);
    ::operator delete(host);
    EXPECT_EQ(player->GetVoiceCount(), 1);
    EXPECT_EQ(voice->Play(), 1);
    voice->Release();
}

struct HiddenWindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindHiddenWindow(HWND window, LPARAM data)
{
    HiddenWindowSearch* search = reinterpret_cast<HiddenWindowSearch*>(data);
    char name[64];
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && GetClassNameA(window, name, sizeof name) &&
        strcmp(name, "SoundMgr_SoundClass") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// This process's hidden sound window: other test programs (the sample host) may play sounds on the same screen.
HWND OwnHiddenWindow()
{
    HiddenWindowSearch search{GetCurrentProcessId(), nullptr};
    EnumWindows(FindHiddenWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first player made without a window makes the hidden one; a host window given later changes nothing, and the
// hidden window goes with the last player.
TEST(SoundPlayers, TheHiddenWindowComesAndGoesWithThePlayers)
{
    cSoundFilterSet set;
    set.ScanSoundFilters(SamplePlugins().c_str(), 0);
    HWND host = CreateWindowA("STATIC", "host", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(OwnHiddenWindow(), nullptr);
    cSoundPlayer* first = CreateSoundPlayer(nullptr);
    ASSERT_NE(first, nullptr);
    HWND hidden = OwnHiddenWindow();
    ASSERT_NE(hidden, nullptr);
    RECT r;
    GetWindowRect(hidden, &r);
    EXPECT_EQ(r.left, GetSystemMetrics(SM_XVIRTUALSCREEN) - 50);
    EXPECT_EQ(r.top, GetSystemMetrics(SM_YVIRTUALSCREEN) - 50);
    EXPECT_EQ(GetWindowLongA(hidden, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    cSoundPlayer* second = CreateSoundPlayer(host);
    first->Delete();
    EXPECT_TRUE(IsWindow(hidden)) << "a player is left";
    second->Delete();
    EXPECT_FALSE(IsWindow(hidden));
    // A host window handed to the first player is never destroyed.
    cSoundPlayer* third = CreateSoundPlayer(host);
    EXPECT_EQ(OwnHiddenWindow(), nullptr);
    third->Delete();
    EXPECT_TRUE(IsWindow(host));
    DestroyWindow(host);
    set.UnloadAll();
}

TEST(SoundVoices, SettingsAreClampedAndKeptWithoutABuffer)
{
    // A voice that never played has no buffer: the values are clamped and kept for its first Play.
    cSoundFilterSet set;
    set.ScanSoundFilters(SamplePlugins().c_str(), 0);
    cSoundPlayer* player = CreateSoundPlayer(nullptr);
    cSoundVoice* voice = player->CreateVoice(StreamOver(WaveFile(1, 16, 22050, {1, 2})), 1, 0);
    ASSERT_NE(voice, nullptr);
    const struct {
        int in, kept;
    } volumes[] = {{-5, 0}, {0, 0}, {10, 10}, {1000, 1000}, {1200, 1000}};
    for (auto& v : volumes) {
        EXPECT_EQ(voice->SetVolume(v.in), 1);
        EXPECT_EQ(voice->volume, v.kept);
    }
    const struct {
        int in, kept;
    } frequencies[] = {{0, 0}, {50, 100}, {200000, 100000}, {22050, 22050}};
    for (auto& f : frequencies) {
        voice->SetFrequency(f.in);
        EXPECT_EQ(voice->frequency, f.kept);
    }
    voice->SetFrequency(0);
    EXPECT_EQ(voice->GetFrequency(), 22050) << "0 is the sound's own rate";
    voice->SetUserValue(77);
    EXPECT_EQ(voice->GetUserValue(), 77);
    voice->Release();
    player->Delete();
    set.UnloadAll();
}

// Its own ctest entry runs this with an ALSA device that cannot open (test_sound_nodevice): nothing plays, nothing
// crashes, and what needs no device still works.
TEST(NoDevice, EveryCallFailsCleanly)
{
    if (GetEnvironmentVariableA("KX_TEST_NO_DEVICE", nullptr, 0) == 0)
        GTEST_SKIP() << "run by test_sound_nodevice";
    cSoundFilterSet set;
    set.ScanSoundFilters(SamplePlugins().c_str(), 0);
    cSoundPlayer* player = CreateSoundPlayer(nullptr);
    ASSERT_NE(player, nullptr) << "the device object exists without a sound device";
    EXPECT_EQ(player->Activate(nullptr), 0);
    cSoundVoice* voice = player->CreateVoice(StreamOver(WaveFile(2, 16, 48000, Ramp(4800))), 1, 0);
    ASSERT_NE(voice, nullptr) << "readers open without a device";
    EXPECT_EQ(voice->GetLengthMs(), 100u);
    EXPECT_EQ(voice->Play(), 0);
    EXPECT_EQ(voice->IsPlaying(), 0);
    EXPECT_EQ(voice->Pause(), 0);
    EXPECT_EQ(voice->Resume(), 0);
    voice->SetPositionMs(50);
    EXPECT_EQ(voice->GetPositionMs(), 0u);
    cSoundVoice* streamed = player->CreateVoice(StreamOver(WaveFile(2, 16, 48000, Ramp(4800))), 1,
                                                VOICE_FORCE_STREAMING);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->Play(), 0);
    EXPECT_EQ(player->IsBusy(), 0);
    player->StopAll(1);
    voice->Release();
    player->Delete();
    set.UnloadAll();
}

}  // namespace
