// Sound filter sets as a host uses them: the device follows the scanned sets (bound to the first, gone with the
// last, never bound to a set that was unloaded or freed), readers come from the first plug-in that accepts and
// opens the stream, and the stream is put back after every question.
#include <gtest/gtest.h>

#include "kalvex2/sound.h"
#include "sound_fixtures.h"

namespace {

const unsigned long kGood = 0x444F4F47;  // "GOOD"

// The set the device is bound to, seen through a player (null when there is no device).
cSoundFilterSet* BoundSet()
{
    cSoundPlayer* player = CreateSoundPlayer(nullptr);
    if (!player)
        return nullptr;
    cSoundFilterSet* set = player->GetSoundFilterSet();
    player->Delete();
    return set;
}

// Runs first: the process has scanned nothing yet.
TEST(SoundSets, NoPlayerBeforeTheFirstScan)
{
    EXPECT_EQ(CreateSoundPlayer(nullptr), nullptr);
    cSoundFilterSet set;
    cMemInStream* s = StreamOver(RawSound(1, 8, 8000, {1, 2}));
    EXPECT_EQ(set.OpenSoundReader(s), nullptr) << "a set without a list reads nothing";
    s->Delete();
}

TEST(SoundSets, TheDeviceFollowsTheScannedSets)
{
    cSoundFilterSet* first = NewSoundFilterSet();
    cSoundFilterSet* second = NewSoundFilterSet();
    ASSERT_TRUE(first && second);
    first->ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    second->ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    EXPECT_EQ(BoundSet(), first);

    // Unloading the bound set keeps the device for the other one, bound to it now.
    first->UnloadAll();
    EXPECT_EQ(BoundSet(), second);
    // A second UnloadAll of the same set must not count down the other set's scan.
    first->UnloadAll();
    EXPECT_EQ(BoundSet(), second);

    second->UnloadAll();
    EXPECT_EQ(CreateSoundPlayer(nullptr), nullptr);

    // A rescan brings a new device, bound to the set now scanned.
    first->ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    EXPECT_EQ(BoundSet(), first);
    // Scanning again unloads first: the device is made again, still bound to this set.
    first->ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    EXPECT_EQ(BoundSet(), first);
    first->UnloadAll();
    EXPECT_EQ(BoundSet(), nullptr);
    first->Delete();
    second->Delete();
}

TEST(SoundSets, AFreedSetLeavesTheDevicesHands)
{
    cSoundFilterSet* kept = NewSoundFilterSet();
    cSoundFilterSet* freed = NewSoundFilterSet();
    freed->ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    kept->ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    ASSERT_EQ(BoundSet(), freed);
    freed->Delete(); // without UnloadAll: its libraries stay, its scan ends
    EXPECT_EQ(BoundSet(), kept);
    kept->UnloadAll();
    EXPECT_EQ(BoundSet(), nullptr);
    kept->Delete();
}

TEST(SoundSets, APlayerOutlivingTheLastSetKeepsAWorkingDevice)
{
    cSoundFilterSet set;
    set.ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    cSoundPlayer* player = CreateSoundPlayer(nullptr);
    ASSERT_NE(player, nullptr);
    set.UnloadAll();
    EXPECT_EQ(CreateSoundPlayer(nullptr), nullptr);
    EXPECT_EQ(player->GetSoundFilterSet(), nullptr);
    cMemInStream* s = StreamOver(RawSound(1, 8, 8000, {1, 2}));
    EXPECT_EQ(player->CreateVoice(s, 0, 0), nullptr) << "no set: no reader";
    s->Delete();
    player->Delete(); // the last player frees the device it kept alive
}

TEST(SoundSets, ReadersComeFromTheFirstPluginThatOpensTheStream)
{
    cSoundFilterSet set;
    set.ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    // noquestion (no CanReadFile), failopen (accepts, cannot open), nullreader (no reader), goodreader, latereader.
    ASSERT_EQ(set.GetCount(), 5);
    std::vector<unsigned char> bytes = RawSound(2, 16, 22050, std::vector<unsigned char>(400, 7));
    // The stream starts elsewhere than 0 in its block: readers must get it at the place it was given.
    cMemInStream* s = StreamOver(bytes);
    cSoundReader* reader = set.OpenSoundReader(s);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ((unsigned long)reader->PluginMethod(), kGood);
    EXPECT_EQ(reader->nativeFormat.nSamplesPerSec, 22050u);
    EXPECT_EQ(reader->converting, 0) << "a new reader delivers its native format";
    EXPECT_EQ(memcmp(reader->GetOutputFormat(), reader->GetNativeFormat(), sizeof(WAVEFORMATEX)), 0);
    EXPECT_EQ(reader->GetLength(), 400u);
    reader->Close();
    reader->Release();

    cMemInStream* other = StreamOver({'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(set.OpenSoundReader(other), nullptr);
    EXPECT_EQ(other->Tell(), 0);
    other->Delete();
    s->Delete();
    set.UnloadAll();
}

TEST(SoundSets, CopiesOwnTheirPluginReferences)
{
    cSoundFilterSet* set = NewSoundFilterSet();
    set->ScanSoundFilters(TestSoundPlugins().c_str(), 0);
    cSoundFilterSet copy(*set);
    EXPECT_EQ(copy.GetCount(), set->GetCount());
    set->UnloadAll();
    set->Delete();
    // The copy's libraries are still loaded: its readers work.
    cMemInStream* s = StreamOver(RawSound(1, 8, 8000, {1, 2, 3}));
    cSoundReader* reader = copy.OpenSoundReader(s);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetLength(), 3u);
    reader->Release();
    s->Delete();
    copy.UnloadAll();
    EXPECT_EQ(BoundSet(), nullptr) << "a copy was never scanned: it holds no device";
}

}  // namespace
