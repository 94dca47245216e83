// Music through the MCI sequencer, heard by the tests' MIDI-out driver (midi_log_driver.cpp), which logs every
// message with its time: the notes of a generated MIDI file arrive in order and on time, completion notices come
// to the host's window, counted plays replay, pause keeps the place, and a file the sequencer cannot read leaves
// no device open.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>

#include <string>
#include <vector>

#include "../core/temp_file.h"
#include "kalvex2/application.h"
#include "sound/app_sound.h"
#include "sound/music.h"

namespace {

void PutBe(Bytes& b, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back((unsigned char)(v >> (8 * i)));
}

// A format-0 file, 480 ticks to the quarter at 500000 us the quarter (a tick is 1.0417 ms): C4 for 240 ticks, then
// E4 for 240 ticks (250 ms each), as note-on events with velocity 0 for the ends.
Bytes TwoNotes()
{
    const unsigned char track[] = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo 500000
                                   0x00, 0x90, 0x3C, 0x64,                   // C4 on
                                   0x81, 0x70, 0x90, 0x3C, 0x00,             // +240: C4 off
                                   0x00, 0x90, 0x40, 0x64,                   // E4 on
                                   0x81, 0x70, 0x90, 0x40, 0x00,             // +240: E4 off
                                   0x00, 0xFF, 0x2F, 0x00};
    Bytes b = {'M', 'T', 'h', 'd'};
    PutBe(b, 6, 4);
    PutBe(b, 0, 2);
    PutBe(b, 1, 2);
    PutBe(b, 480, 2);
    for (char c : std::string("MTrk"))
        b.push_back((unsigned char)c);
    PutBe(b, sizeof(track), 4);
    b.insert(b.end(), track, track + sizeof(track));
    return b;
}

struct Message {
    unsigned long time;
    std::string text;
};

std::vector<Message> ReadLog(const std::string& path)
{
    std::vector<Message> log;
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return log;
    char line[128];
    while (fgets(line, sizeof(line), f)) {
        unsigned long t = 0;
        int used = 0;
        if (sscanf(line, "%lu %n", &t, &used) >= 1) {
            std::string text = line + used;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            log.push_back({t, text});
        }
    }
    fclose(f);
    return log;
}

std::vector<Message> Only(const std::vector<Message>& log, const std::string& text)
{
    std::vector<Message> found;
    for (const Message& m : log)
        if (m.text == text)
            found.push_back(m);
    return found;
}

class Music : public testing::Test {
protected:
    TempFile file{"music.mid", TwoNotes()};
    std::string logPath = TempPath("midi.log");
    cApplication* app = nullptr;
    HWND window = nullptr;
    std::vector<WPARAM> notices;

    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == MM_MCINOTIFY) {
            auto* self = reinterpret_cast<Music*>(GetWindowLongPtrA(w, GWLP_USERDATA));
            self->notices.push_back(wp);
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }

    void SetUp() override
    {
        DeleteFileA(logPath.c_str());
        SetEnvironmentVariableA("KX_MIDI_LOG", logPath.c_str());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "KxMusicTest";
        RegisterClassA(&wc);
        window = CreateWindowA("KxMusicTest", "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        app = CreateApplication(GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override
    {
        DestroyApplication(app);
        DestroyWindow(window);
        DeleteFileA(logPath.c_str());
    }
    // Pumps messages until `count` completion notices came (or the limit ran out).
    bool WaitForNotices(size_t count, int limitMs = 5000)
    {
        DWORD start = GetTickCount();
        while (notices.size() < count && GetTickCount() - start < (DWORD)limitMs) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(5);
        }
        return notices.size() >= count;
    }
    DWORD_PTR Name() { return reinterpret_cast<DWORD_PTR>(file.path.c_str()); }
};

TEST_F(Music, NotesArriveInOrderAndOnTimeThenTheWindowIsNotified)
{
    ASSERT_EQ(kx::PlayMusic(app, 7, file.path.c_str(), window, 0, 5), 0);
    EXPECT_NE(app->music.deviceId, -1);
    EXPECT_EQ(app->music.playsLeft, 1) << "without the loop flag a music plays once";
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(notices[0], (WPARAM)MCI_NOTIFY_SUCCESSFUL);
    std::vector<Message> log = ReadLog(logPath);
    std::vector<Message> c4 = Only(log, "90 3c 64"), e4 = Only(log, "90 40 64");
    std::vector<Message> c4off = Only(log, "90 3c 00"), e4off = Only(log, "90 40 00");
    ASSERT_EQ(c4.size(), 1u);
    ASSERT_EQ(e4.size(), 1u);
    ASSERT_EQ(c4off.size(), 1u);
    ASSERT_EQ(e4off.size(), 1u);
    // 240 ticks are 250 ms; the sequencer and the log each round to milliseconds and the timer ticks.
    EXPECT_NEAR((double)(c4off[0].time - c4[0].time), 250.0, 60.0);
    EXPECT_NEAR((double)(e4[0].time - c4[0].time), 250.0, 60.0);
    EXPECT_NEAR((double)(e4off[0].time - c4[0].time), 500.0, 80.0);
    EXPECT_TRUE(kx::IsMusic(app, 7));
    EXPECT_FALSE(kx::IsMusic(app, 8));
    // The host hands the notice on: a single play closes the device.
    EXPECT_EQ(kx::StopMusicSound(app, (DWORD_PTR)-1), 0);
    EXPECT_EQ(app->music.deviceId, -1);
    EXPECT_FALSE(kx::IsMusic(app, 7));
}

TEST_F(Music, CountedPlaysReplayOnEachNoticeUntilTheLast)
{
    ASSERT_EQ(kx::PlayMusic(app, Name(), file.path.c_str(), window, kx::PLAY_LOOP, 2), 0);
    std::string lower = file.path;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    EXPECT_TRUE(kx::IsMusic(app, reinterpret_cast<DWORD_PTR>(lower.c_str()))) << "names match ignoring case";
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(kx::StopMusicSound(app, (DWORD_PTR)-1), 0);
    EXPECT_NE(app->music.deviceId, -1) << "one play left: replayed";
    ASSERT_TRUE(WaitForNotices(2));
    EXPECT_EQ(kx::StopMusicSound(app, (DWORD_PTR)-1), 0);
    EXPECT_EQ(app->music.deviceId, -1);
    EXPECT_EQ(Only(ReadLog(logPath), "90 3c 64").size(), 2u);
}

TEST_F(Music, PauseKeepsThePlaceAndResumeGoesOnFromIt)
{
    ASSERT_EQ(kx::PlayMusic(app, 3, file.path.c_str(), window, 0, 1), 0);
    Sleep(330); // past the second note's start
    ASSERT_EQ(kx::PauseMusic(app), 1);
    EXPECT_EQ(app->music.paused, 1);
    EXPECT_GT(app->music.pausedPosition, 0u);
    EXPECT_EQ(kx::PauseMusic(app), 0) << "already paused";
    size_t before = Only(ReadLog(logPath), "90 3c 64").size();
    notices.clear();
    ASSERT_EQ(kx::ResumeMusic(app), 0);
    EXPECT_EQ(app->music.paused, 0);
    // The stop's own notice (aborted) may come first; wait for the successful end.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 5000 &&
           std::find(notices.begin(), notices.end(), (WPARAM)MCI_NOTIFY_SUCCESSFUL) == notices.end())
        WaitForNotices(notices.size() + 1, 200);
    EXPECT_NE(std::find(notices.begin(), notices.end(), (WPARAM)MCI_NOTIFY_SUCCESSFUL), notices.end());
    EXPECT_EQ(Only(ReadLog(logPath), "90 3c 64").size(), before) << "resumed from the place, not the start";
}

TEST_F(Music, AMusicThatMustNotBeInterruptedKeepsPlayingUnlessForced)
{
    ASSERT_EQ(kx::PlayMusic(app, 1, file.path.c_str(), window, kx::PLAY_NO_INTERRUPT, 1), 0);
    int device = app->music.deviceId;
    EXPECT_EQ(kx::PlayMusic(app, 2, file.path.c_str(), window, 0, 1), -1);
    EXPECT_EQ(app->music.deviceId, device);
    EXPECT_EQ(app->music.music, 1u);
    EXPECT_EQ(kx::PlayMusic(app, 2, file.path.c_str(), window, kx::PLAY_FORCE, 1), 0);
    EXPECT_EQ(app->music.music, 2u);
}

TEST_F(Music, AFileTheSequencerCannotReadLeavesNoDeviceOpen)
{
    TempFile broken("broken.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0});
    int error = kx::PlayMusic(app, 4, broken.path.c_str(), window, 0, 1);
    EXPECT_NE(error, 0);
    EXPECT_EQ(app->music.deviceId, -1);
    EXPECT_EQ(app->music.music, 0u);
    EXPECT_NE(kx::PlayMusic(app, 5, "Z:\\no\\such\\file.mid", window, 0, 1), 0);
    EXPECT_EQ(app->music.deviceId, -1);
}

TEST_F(Music, DestroyingTheApplicationClosesTheMusic)
{
    ASSERT_EQ(kx::PlayMusic(app, 9, file.path.c_str(), window, kx::PLAY_LOOP, 0), 0);
    Sleep(100);
    DestroyApplication(app);
    app = nullptr;
    std::vector<Message> log = ReadLog(logPath);
    ASSERT_FALSE(log.empty());
    EXPECT_FALSE(Only(log, "close").empty()) << "the sequencer let go of the MIDI device";
}

}  // namespace
