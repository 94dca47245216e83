// The channel and master functions on an application whose channels hold voices, put there the way PlaySound will
// put them (an id or a name, play flags, the voice): values reach the voices combined with the master values,
// finished channels are cleared when asked about, and the application's teardown releases every voice.
#include <gtest/gtest.h>

#include "kalvex2/application.h"
#include "kalvex2/sound.h"
#include "sound_fixtures.h"

namespace {

// Every test starts with a fresh player and application, so channel contents, counts and voice
// counts never carry over between cases.
class Channels : public testing::Test {
protected:
    cSoundFilterSet set;
    cSoundPlayer* player = nullptr;
    cApplication* app = nullptr;

    void SetUp() override
    {
        // The WAV plug-in has to be loaded before any voice is made, or CreateVoice could not read
        // the WaveFile streams that Occupy builds.
        set.ScanSoundFilters(SamplePlugins().c_str(), 0);
        player = CreateSoundPlayer(nullptr);
        ASSERT_NE(player, nullptr);
        player->Activate(nullptr);
        app = CreateApplication(GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override
    {
        // The application goes first because its teardown releases the voices in its channels, and
        // those voices were made by `player`.
        DestroyApplication(app);
        player->Delete();
        set.UnloadAll();
    }
    // Puts a voice of `frames` 22 kHz mono frames into channel `number` under `id` (or a heap copy of `name`).
    cSoundVoice* Occupy(int number, unsigned long id, const char* name = nullptr, int frames = 22050)
    {
        // The 1 hands StreamOver's copy to the voice, so the test never deletes the stream itself.
        cSoundVoice* voice =
            player->CreateVoice(StreamOver(WaveFile(1, 16, 22050, std::vector<int>(frames, 1000))), 1, 0);
        // Channel numbers start at 1, so channel `number` is element `number - 1`, written
        // directly whatever the channel count is.
        SoundChannel& c = app->channels[number - 1];
        c.id = id;
        if (name) {
            void* block = nullptr;
            // The name is copied into a block from AllocRetry, so the channel does not point into
            // the caller's string.
            AllocRetry(strlen(name) + 1, &block);
            strcpy(static_cast<char*>(block), name);
            c.name = static_cast<char*>(block);
        }
        c.voice = voice;
        return voice;
    }
};

TEST_F(Channels, ChannelAndMasterValuesCombineOnTheVoice)
{
    cSoundVoice* voice = Occupy(3, 12);
    ASSERT_NE(voice, nullptr);
    SetMasterVolume(app, SOUND_TYPE_SAMPLE, 50);
    SetChannelVolume(app, 3, 50);
    // A master of 50 and a channel of 50 give 25 percent of the voice's 0..1000 range: 250.
    EXPECT_EQ(voice->volume, 250);
    EXPECT_EQ(GetMasterVolume(app, SOUND_TYPE_SAMPLE), 50);
    EXPECT_EQ(GetMasterVolume(app, SOUND_TYPE_MUSIC), 0);
    SetMasterVolume(app, SOUND_TYPE_MUSIC, 10);
    EXPECT_EQ(GetMasterVolume(app, SOUND_TYPE_SAMPLE), 50) << "only samples have a master volume";
    SetChannelPan(app, 3, 80);
    SetMasterPan(app, SOUND_TYPE_SAMPLE, 50);
    EXPECT_EQ(voice->pan, 1000) << "80 + 50 is clamped to 100";
    SetMasterPan(app, SOUND_TYPE_SAMPLE, -300);
    EXPECT_EQ(GetMasterPan(app, SOUND_TYPE_SAMPLE), -100);
    // The master pan is clamped to -100, and -100 + 80 = -20, which is -200 on the voice's scale.
    EXPECT_EQ(voice->pan, -200);
    SetChannelVolume(app, 3, 500);
    EXPECT_EQ(GetChannelVolume(app, 3), 100);
    // The channel volume is clamped to 100; with the master at 50 that gives 500.
    EXPECT_EQ(voice->volume, 500);
    SetChannelFrequency(app, 3, 11025);
    EXPECT_EQ(GetChannelFrequency(app, 3), 11025);
    EXPECT_EQ(voice->frequency, 11025);
    SetChannelFrequency(app, 4, 8000);
    EXPECT_EQ(GetChannelFrequency(app, 4), 8000) << "kept without a voice";
    // 22050 frames at 22050 Hz last 1000 ms; an empty channel has no length.
    EXPECT_EQ(GetChannelLength(app, 3), 1000);
    EXPECT_EQ(GetChannelLength(app, 4), 0);
    EXPECT_EQ(SetChannelPosition(app, 4, 100), 0);
}

TEST_F(Channels, TheCountBoundsEveryChannelNumber)
{
    // The count is clamped to 1..32.
    EXPECT_EQ(SetChannelCount(app, 0), 1);
    EXPECT_EQ(SetChannelCount(app, 40), 32);
    EXPECT_EQ(SetChannelCount(app, 4), 4);
    SetChannelVolume(app, 5, 10);
    // A channel number above the count is ignored, so element 4 keeps its volume of 100.
    EXPECT_EQ(app->channels[4].volume, 100) << "channel 5 is beyond the count";
    // Numbers 0 and -1 are ignored as well.
    SetChannelVolume(app, 0, 10);
    SetChannelVolume(app, -1, 10);
    LockChannel(app, 2, 1);
    EXPECT_EQ(app->channels[1].flags, (unsigned long)CHANNEL_LOCKED);
    LockChannel(app, 2, 0);
    EXPECT_EQ(app->channels[1].flags, 0u);
    EXPECT_EQ(SetChannelCount(nullptr, 3), 0);
    EXPECT_EQ(IsChannelPlaying(nullptr, 1), 0);
}

TEST_F(Channels, SoundsAreFoundByIdOrByNameIgnoringCase)
{
    Occupy(2, 7);
    Occupy(5, 0, "Music\\Boom.WAV");
    EXPECT_EQ(FindSoundChannel(app, 7), 2);
    std::string name = "music\\boom.wav";
    UINT_PTR byName = reinterpret_cast<UINT_PTR>(name.c_str());
    EXPECT_EQ(FindSoundChannel(app, byName), 5);
    EXPECT_EQ(FindSoundChannel(app, 8), 0);
    // The name is passed as a pointer value and matched without regard to case.
    SetSoundVolume(app, SOUND_TYPE_SAMPLE, byName, 40);
    EXPECT_EQ(GetSoundVolume(app, SOUND_TYPE_SAMPLE, byName), 40);
    EXPECT_EQ(GetSoundVolume(app, SOUND_TYPE_MUSIC, byName), 0);
    // Asking for 40 puts 400 on channel 5's voice.
    EXPECT_EQ(app->channels[4].voice->volume, 400);
    EXPECT_EQ(GetSoundLength(app, SOUND_TYPE_SAMPLE, 7), 1000);
}

TEST_F(Channels, FinishedChannelsAreClearedWhenAskedAbout)
{
    // 2205 frames at 22050 Hz play for 100 ms.
    cSoundVoice* voice = Occupy(1, 3, nullptr, 2205); // 100 ms
    ASSERT_NE(voice, nullptr);
    // The extra bits show that clearing keeps only the lock bit.
    app->channels[0].flags = CHANNEL_LOCKED | 0x11;
    ASSERT_EQ(voice->Play(), 1);
    EXPECT_EQ(IsChannelPlaying(app, 1), 1);
    EXPECT_EQ(IsSoundPlaying(app, 3), 1);
    // Id 0 matches a sound in any channel.
    EXPECT_EQ(IsSoundPlaying(app, 0), 1);
    PauseChannel(app, 1);
    EXPECT_EQ(IsChannelPaused(app, 1), 1);
    EXPECT_EQ(IsSoundPaused(app, 3), 1);
    EXPECT_EQ(IsSoundPaused(app, 0), 1);
    EXPECT_EQ(IsChannelPlaying(app, 1), 1) << "a paused voice still holds its channel";
    ResumeChannel(app, 1);
    EXPECT_EQ(IsChannelPaused(app, 1), 0);
    for (int waited = 0; voice->IsPlaying() && waited < 3000; waited += 20)
        Sleep(20);
    // The finished voice is still counted because nothing has asked about its channel yet; the
    // call on the next line clears it.
    EXPECT_EQ(player->GetVoiceCount(), 1);
    EXPECT_EQ(IsChannelPlaying(app, 1), 0);
    EXPECT_EQ(app->channels[0].voice, nullptr);
    EXPECT_EQ(app->channels[0].id, 0u);
    EXPECT_EQ(app->channels[0].flags, (unsigned long)CHANNEL_LOCKED) << "clearing keeps the lock";
    EXPECT_EQ(player->GetVoiceCount(), 0) << "the voice was released";
}

TEST_F(Channels, StoppingReleasesAndTheTeardownReleasesEverything)
{
    Occupy(1, 4);
    Occupy(2, 4);
    Occupy(3, 0, "x.wav");
    EXPECT_EQ(player->GetVoiceCount(), 3);
    // Both channels holding id 4 give up their voices, while the named sound in channel 3 keeps
    // its voice.
    StopSound(app, SOUND_TYPE_SAMPLE, 4);
    EXPECT_EQ(player->GetVoiceCount(), 1) << "every channel holding the sound";
    EXPECT_EQ(app->channels[0].voice, nullptr);
    EXPECT_NE(app->channels[2].voice, nullptr);
    Occupy(4, 9);
    StopChannel(app, 4);
    EXPECT_EQ(player->GetVoiceCount(), 1);
    // Channel 32 is filled directly, and the count is then cut to 2, which leaves it outside the
    // count.
    Occupy(32, 10);
    SetChannelCount(app, 2);
    // None of these voices was ever played.
    EXPECT_EQ(IsSoundPlaying(app, 0), 0);
    DestroyApplication(app); // channel 32 is beyond the count but still released
    // Clearing the pointer stops TearDown from destroying the application a second time.
    app = nullptr;
    EXPECT_EQ(player->GetVoiceCount(), 0);
}

}  // namespace
