// Playback through DirectSound as a host does it: a set scanned on the sample WAV plug-in, a player, voices. The
// test session puts a file plugin in front of the ALSA device (tools/wine-session.sh), so what Wine mixed (48 kHz,
// 32-bit float, stereo) can be read back and compared sample for sample: 48 kHz sources at full volume and centre
// pan come out exactly as s / 32768. The capture file is rewritten each time DirectSound opens the device, so each
// case deactivates its player (closing DirectSound) before it reads.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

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

}  // namespace
