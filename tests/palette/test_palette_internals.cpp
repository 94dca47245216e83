// Palette internals linked directly: the registry's bookkeeping as threads attach and detach, the inverse cache,
// and the backend base class's palette slots on a small 8-bit test surface with its own pixel memory.
#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include "core/alloc.h"
#include "library/library.h"
#include "surface/backend.h"
#include "palette/palette.h"

using namespace kx;

namespace {

// The test program is not the library: no DllMain attaches its threads, so each test attaches the ones it uses.
struct Attached {
    // Each Attached pairs one attach with one detach at scope exit, so a test that stops early on
    // a failed ASSERT still detaches its thread.
    Attached() { AttachThreadPalettes(); }
    ~Attached() { DetachThreadPalettes(); }
};

// Laid out as a LOGPALETTE header (version, count) followed by all 256 entries, so get() can pass
// the whole object wherever a LOGPALETTE pointer is taken.
struct Logical {
    WORD version = 0x300;
    WORD count = 256;
    PALETTEENTRY entries[256];

    // Starts from g_defaultPalette256, so a test changes only the entries it cares about and the
    // rest match the default.
    Logical() { memcpy(entries, g_defaultPalette256.entries, sizeof entries); }
    LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(this); }
    // Writes the colour with flags 0.
    void Set(int i, BYTE r, BYTE g, BYTE b) { entries[i] = PALETTEENTRY{r, g, b, 0}; }
};

// --- registry ---

TEST(Registry, ThreadWithoutRecordMakesNoPalettes)
{
    // No Attached here, so this thread has no record and every palette getter is expected to
    // return null.
    Logical l;
    EXPECT_EQ(GetSharedPalette(l.get()), nullptr);
    EXPECT_EQ(GetThreadDefaultPalette(), nullptr);
    EXPECT_EQ(DefaultSharedPalette(), nullptr);
    DetachThreadPalettes();  // nothing to detach
    // The detach without an attach must not create or leave a record.
    EXPECT_EQ(CountRegistry().records, 0);
}

TEST(Registry, NestedAttachNeedsAsManyDetaches)
{
    // Two attaches on one thread share one record and the one default palette.
    AttachThreadPalettes();
    AttachThreadPalettes();
    EXPECT_EQ(CountRegistry().records, 1);
    EXPECT_EQ(CountRegistry().palettes, 1) << "both attaches share the one default palette";
    SharedPalette* def = GetThreadDefaultPalette();
    ASSERT_NE(def, nullptr);
    // One reference for each of the two attaches and one returned by GetThreadDefaultPalette: 2 +
    // 1 = 3.
    EXPECT_EQ(def->references, 3);
    ReleasePalette(def);
    // After the release the count is 2. This inner detach drops it to 1 and keeps the record,
    // because one attach is still open.
    DetachThreadPalettes();
    EXPECT_EQ(CountRegistry().records, 1);
    EXPECT_EQ(def->references, 1) << "the inner detach gives back its attach's reference";
    // The outer detach removes the record. No orphan is left, because nothing outside the record
    // held the default.
    DetachThreadPalettes();
    EXPECT_EQ(CountRegistry().records, 0);
    EXPECT_EQ(CountRegistry().orphans, 0);
}

// Shared between the test thread and the worker. done tells the test that both palettes exist, and
// leave keeps the worker attached until the test has checked the counts.
struct Held {
    SharedPalette* kept = nullptr;
    SharedPalette* dropped = nullptr;
    HANDLE done = nullptr;
    HANDLE leave = nullptr;
};

// The two logicals differ only at entry 50, so the worker's registry gets two separate shared
// palettes.
DWORD WINAPI AttachMakeDetach(LPVOID arg)
{
    auto h = static_cast<Held*>(arg);
    AttachThreadPalettes();
    Logical a, b;
    a.Set(50, 1, 2, 3);
    b.Set(50, 4, 5, 6);
    h->kept = GetSharedPalette(a.get());
    h->dropped = GetSharedPalette(b.get());
    SetEvent(h->done);
    // The wait is bounded at 10 seconds. When leave is created already signalled, the worker goes
    // straight on to detach.
    WaitForSingleObject(h->leave, 10000);
    DetachThreadPalettes();
    return 0;
}

TEST(Registry, PalettesStillHeldOutliveTheirThreadAndGoWithTheirLastReference)
{
    Attached main;
    Held h;
    h.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    h.leave = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, AttachMakeDetach, &h, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(h.done, 10000);
    // The main thread's Attached and the worker's record: 2.
    EXPECT_EQ(CountRegistry().records, 2);
    // Releasing another live thread's palette to zero leaves it to that thread's record.
    EXPECT_EQ(ReleasePalette(h.dropped), nullptr);
    // While the worker is alive, the dropped palette still belongs to its record, so it is not
    // counted as an orphan.
    EXPECT_EQ(CountRegistry().orphans, 0);
    SetEvent(h.leave);
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    CloseHandle(h.done);
    CloseHandle(h.leave);
    // Once the worker has detached, only the main record is left. dropped had no references and
    // went with the record; kept still has the one from GetSharedPalette.
    EXPECT_EQ(CountRegistry().records, 1);
    EXPECT_EQ(CountRegistry().orphans, 1) << "only the palette someone still holds";
    // The orphan still has its contents after its thread has gone.
    EXPECT_EQ(h.kept->entries[50].peRed, 1);
    EXPECT_EQ(h.kept->references, 1);
    // The last release frees the orphan and returns nullptr, which empties the orphan count.
    EXPECT_EQ(ReleasePalette(h.kept), nullptr);
    EXPECT_EQ(CountRegistry().orphans, 0);
}

TEST(Registry, OverReleasedDefaultIsNotDroppedTwice)
{
    AttachThreadPalettes();
    SharedPalette* def = GetThreadDefaultPalette();
    ASSERT_NE(def, nullptr);
    // Attach plus get gives 2 references. These two releases take it to 0, the second one
    // including the record's own reference.
    ReleasePalette(def);
    EXPECT_EQ(ReleasePalette(def), nullptr) << "a host took the record's own reference";
    EXPECT_EQ(CountRegistry().palettes, 0);
    DetachThreadPalettes();  // must not touch the freed palette
    EXPECT_EQ(CountRegistry().records, 0);
}

// The main thread attaches twice and never detaches, so its record is still there when everything
// is freed.
TEST(Registry, ProcessDetachFreesEveryRecordAndOrphan)
{
    AttachThreadPalettes();
    AttachThreadPalettes();
    Held h;
    h.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Created signalled, so the worker makes its palettes and detaches without waiting.
    h.leave = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, AttachMakeDetach, &h, 0, nullptr);
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    CloseHandle(h.done);
    CloseHandle(h.leave);
    // The worker released neither palette, so both outlive its record.
    EXPECT_EQ(CountRegistry().orphans, 2);
    // One call frees the main thread's still-attached record and both orphans.
    FreeAllThreadPalettes();
    RegistryCounts c = CountRegistry();
    EXPECT_EQ(c.records, 0);
    EXPECT_EQ(c.orphans, 0);
    // After the process-wide free, the palette count is expected to read -1 rather than 0.
    EXPECT_EQ(c.palettes, -1);
}

// --- inverse cache ---

// The cache as a host reads it (the table hangs off the palette record): a colour's cell is its 15-bit key, red
// highest, and colours that differ only in their low three bits share it.
TEST(InverseCache, CellsSitWhereTheFifteenBitKeyPutsThem)
{
    Attached main;
    Logical l;
    l.Set(30, 255, 0, 0);
    l.Set(31, 0, 255, 0);
    l.Set(32, 0, 0, 255);
    SharedPalette* p = GetSharedPalette(l.get());
    ASSERT_NE(p, nullptr);
    // Built before the lookups, so each cell checked below comes from the table.
    ASSERT_EQ(BuildInverseTable(p), 1);
    // Each key takes the top five bits of a channel. RGB(250,5,3) becomes 31,0,0, the same cell as
    // pure red. RGB(0x48,0x91,0x1F) becomes 72>>3=9, 145>>3=18, 31>>3=3, so 9<<10|18<<5|3.
    const struct {
        COLORREF colour;
        unsigned cell;
    } cases[] = {{RGB(255, 0, 0), 31u << 10}, {RGB(0, 255, 0), 31u << 5}, {RGB(0, 0, 255), 31u},
                 {RGB(250, 5, 3), 31u << 10}, {RGB(0x48, 0x91, 0x1F), 9u << 10 | 18u << 5 | 3u}};
    for (auto c : cases) {
        int index = FindNearestIndex(p, c.colour);
        // None of these colours is black, so none is expected to get index 0.
        EXPECT_NE(index, 0) << std::hex << c.colour;
        // The cell for the colour's key holds the index the lookup answered.
        EXPECT_EQ(p->inverseTable[c.cell], index) << std::hex << c.colour;
    }
    EXPECT_NE(FindNearestIndex(p, RGB(255, 0, 0)), FindNearestIndex(p, RGB(0, 0, 255)));
    ReleasePalette(p);
}

TEST(InverseCache, BuiltTableHoldsTheLastEntryOfEachKeyAndNeverIndexZero)
{
    Attached main;
    Logical l;
    l.Set(10, 200, 0, 0);
    // 200>>3 and 201>>3 are both 25; 0, 1 and 2 all shift to 0. So both entries fall on key
    // 25<<10.
    l.Set(20, 201, 1, 2);  // same key as entry 10
    SharedPalette* p = GetSharedPalette(l.get());
    ASSERT_NE(p, nullptr);
    // With no table yet, the search finds the first exact match.
    EXPECT_EQ(FindNearestIndex(p, RGB(200, 0, 0)), 10) << "no table yet: the exact entry";
    ASSERT_EQ(BuildInverseTable(p), 1);
    unsigned char* table = p->inverseTable;
    ASSERT_NE(table, nullptr);
    // A second build keeps the existing table pointer and still reports 1.
    EXPECT_EQ(BuildInverseTable(p), 1);
    EXPECT_EQ(p->inverseTable, table) << "built once";
    // Entries are written per key, and the later entry, 20, is the one left in the cell.
    EXPECT_EQ(table[ColourKey(200, 0, 0)], 20);
    // Even the exact colour of entry 10 now answers 20, because the lookup reads the cell for the
    // key.
    EXPECT_EQ(FindNearestIndex(p, RGB(200, 0, 0)), 20) << "the cache answers for the whole key";
    EXPECT_EQ(table[0], 0);
    // Black is answered 0 and is never written to cell 0, so the next black lookup cannot be
    // mistaken for a filled cell.
    EXPECT_EQ(FindNearestIndex(p, RGB(0, 0, 0)), 0);
    EXPECT_EQ(LookupNearestIndex(p, RGB(0, 0, 0)), 0);
    EXPECT_EQ(table[0], 0) << "index 0 is never cached";
    ReleasePalette(p);
}

TEST(InverseCache, EmptyCellsAreFilledByTheSearch)
{
    Attached main;
    Logical l;
    SharedPalette* p = GetSharedPalette(l.get());
    ASSERT_NE(p, nullptr);
    void* block = nullptr;
    // A bare table attached by hand with no BuildInverseTable call; the test treats a cell of 0 as
    // empty.
    ASSERT_TRUE(CallocRetry(INVERSE_TABLE_SIZE, &block));
    p->inverseTable = static_cast<unsigned char*>(block);
    // A fixed seed, so the 2000 colours are the same on every run.
    srand(3);
    for (int n = 0; n < 2000; n++) {
        COLORREF c = RGB(rand() & 0xFF, rand() & 0xFF, rand() & 0xFF);
        unsigned key = ColourKey(GetRValue(c), GetGValue(c), GetBValue(c));
        bool empty = p->inverseTable[key] == 0;
        int index = FindNearestIndex(p, c);
        // A cell that was empty must get the full search's answer over all 256 entries.
        if (empty) {
            ASSERT_EQ(index, NearestEntry(p->entries, 256, c)) << std::hex << c;
        }
        // After every lookup the cell holds the answer, whether this lookup filled it or an
        // earlier colour with the same key had already filled it.
        ASSERT_EQ(p->inverseTable[key], index);
        ASSERT_EQ(LookupNearestIndex(p, c), index);
    }
    ReleasePalette(p);  // frees the table with the palette
}

// --- backend palette slots ---

// An 8-bit surface over its own memory, rows bottom-up and padded, with guard bytes in the padding.
class IndexedSurface : public cSurfaceBackend {
public:
    // The vector starts sized for 8-bit rows. The resize below grows it once pitch is known for
    // deeper depths.
    IndexedSurface(int w, int h, int depth = 8) : pixels_((size_t)(w + 3) * h, 0xEE)
    {
        SetDepth(depth);
        d.width = w;
        d.height = h;
        // Rows are padded by 3 pixels, so a 5-wide 8-bit surface has pitch 8 and 3 guard bytes per
        // row.
        d.pitch = (w + 3) * d.bytesPerPixel;
        // A negative rowStep with rowZero on the last row in memory puts row 0 at the end of the
        // block, bottom-up.
        d.rowStep = -d.pitch;
        d.bottomUp = 1;
        pixels_.resize((size_t)d.pitch * h, 0xEE);
        d.pixelBlock = pixels_.data();
        d.rowZero = pixels_.data() + (size_t)(h - 1) * d.pitch;
        // Called after width and height are set, so the clip rectangle covers the whole surface.
        ResetClipRect();
    }
    // Hands destruction to DestroyBackend with the given flags.
    void Destroy(unsigned flags) override { DestroyBackend(this, flags); }
    // The test surface never makes copies of itself.
    cSurfaceBackend* MakeInstance(int, int) override { return nullptr; }
    // Lock and Unlock only count calls, so a test can check that every lock was matched. Unlock
    // does not call the base class.
    int Lock() override
    {
        locks++;
        return cSurfaceBackend::Lock();
    }
    void Unlock() override { unlocks++; }
    // Addresses a byte: rowZero plus y rows of rowStep plus x. On an 8-bit surface x is a pixel.
    unsigned char& At(int x, int y) { return d.rowZero[y * d.rowStep + x]; }
    // Checks the bytes from width up to pitch in each row. A write past the visible pixels changes
    // one of these 0xEE guard bytes.
    bool PaddingIntact()
    {
        for (int y = 0; y < d.height; y++)
            for (int x = d.width; x < d.pitch; x++)
                if (At(x, y) != 0xEE)
                    return false;
        return true;
    }
    int locks = 0, unlocks = 0;

private:
    std::vector<unsigned char> pixels_;
};

// Each test in this fixture attaches its thread through the main member.
struct PaletteSlots : ::testing::Test {
    Attached main;
};

TEST_F(PaletteSlots, InitFormatGivesTheDefaultPalette)
{
    IndexedSurface s(4, 3);
    ASSERT_EQ(s.InitFormat(8), 1);
    // GetThreadDefaultPalette adds a reference, which the release at the end gives back.
    SharedPalette* def = GetThreadDefaultPalette();
    EXPECT_EQ(s.GetPalette(), def);
    EXPECT_EQ(s.GetBlackIndex(), def->blackIndex);
    ReleasePalette(def);
}

TEST_F(PaletteSlots, SetPaletteRemapsPixelsSoThePictureKeepsItsColours)
{
    IndexedSurface s(5, 3);
    Logical a, b;
    a.Set(120, 7, 7, 70);  // not the thread's default palette, so the surface's references are the only others
    SharedPalette* pa = GetSharedPalette(a.get());
    // b holds a's colours 100..104 at 200..204, and something else at 100..104.
    for (int i = 0; i < 5; i++) {
        b.entries[200 + i] = a.entries[100 + i];
        b.Set(100 + i, 1, (BYTE)(100 + i * 30), 1);
    }
    SharedPalette* pb = GetSharedPalette(b.get());
    ASSERT_TRUE(pa && pb);

    // With remap requested and no current palette, the call fails and sets nothing.
    EXPECT_EQ(s.SetPalette(pb, 1), 0) << "remap needs a current palette";
    EXPECT_EQ(s.GetPalette(), nullptr);
    // Without remap, the palette is set and the pixels are left alone. The references are
    // GetSharedPalette's one and the surface's one.
    EXPECT_EQ(s.SetPalette(pa, 0), 1);
    EXPECT_EQ(pa->references, 2);
    // Rows 0 and 2 hold indices 100..104, and row 1 holds index 0.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            s.At(x, y) = (unsigned char)(y == 1 ? 0 : 100 + x);
    EXPECT_EQ(s.SetPalette(pa, 1), 1) << "the same palette: nothing to do";
    // Each pixel's colour in pa is looked up in pb, so index 100+x becomes the pb index that holds
    // the same colour.
    EXPECT_EQ(s.SetPalette(pb, 1), 1);
    EXPECT_EQ(s.GetPalette(), pb);
    // The surface gave up its reference on pa and took one on pb.
    EXPECT_EQ(pa->references, 1);
    EXPECT_EQ(pb->references, 2);
    for (int x = 0; x < 5; x++) {
        EXPECT_EQ(s.At(x, 0), 200 + x);
        EXPECT_EQ(s.At(x, 2), 200 + x);
        EXPECT_EQ(s.At(x, 1), 0) << "index 0 stays the transparent index";
    }
    EXPECT_TRUE(s.PaddingIntact());
    // The remap locked the surface and unlocked it the same number of times.
    EXPECT_EQ(s.locks, s.unlocks);
    EXPECT_EQ(s.SetPalette(nullptr, 0), 0) << "an 8-bit surface keeps a palette";
    ReleasePalette(pa);
    ReleasePalette(pb);
}

TEST_F(PaletteSlots, DeeperSurfacesRefuseEverything)
{
    IndexedSurface s(2, 2, 32);
    Logical l;
    SharedPalette* p = GetSharedPalette(l.get());
    EXPECT_EQ(s.SetPalette(p, 0), 0);
    EXPECT_EQ(s.SetPaletteEntries(l.get(), 0), 0);
    EXPECT_EQ(s.GetBlackIndex(), 0);
    EXPECT_EQ(s.NearestIndex(RGB(1, 2, 3)), 0);
    IndexedSurface eight(2, 2);
    // eight does have a palette, so the failures below come only from the source surface.
    eight.SetPalette(p, 0);
    EXPECT_EQ(eight.SetPaletteFrom(&s, 0), 0) << "the other surface is not 8-bit";
    EXPECT_EQ(eight.SetPaletteFrom(nullptr, 0), 0);
    ReleasePalette(p);
}

TEST_F(PaletteSlots, QueriesAreBounded)
{
    IndexedSurface s(2, 2);
    EXPECT_EQ(s.GetBlackIndex(), 4) << "no palette yet";
    EXPECT_EQ(s.IndexToColour(1), 0u);
    Logical l;
    l.Set(7, 10, 20, 30);
    // A shared palette is made from the logical. The surface owns its only reference, since the
    // test never called GetSharedPalette.
    ASSERT_EQ(s.SetPaletteEntries(l.get(), 0), 1);
    SharedPalette* p = s.GetPalette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->references, 1) << "the surface holds the only reference";

    // For first 250 and count 10, only entries 250..255 exist, so 6 are copied, but 10 is
    // returned. A first index outside 0..255, or a count of 0 or less, copies nothing and returns
    // 0.
    struct {
        int first, count, result, copied;
    } cases[] = {
        {250, 10, 10, 6}, {0, 3, 3, 3}, {255, 1, 1, 1}, {256, 1, 0, 0}, {-1, 4, 0, 0}, {0, 0, 0, 0}, {0, -5, 0, 0},
    };
    for (auto c : cases) {
        PALETTEENTRY out[12];
        // Entries still reading 0xAB are treated as not written.
        memset(out, 0xAB, sizeof out);
        EXPECT_EQ(s.GetPaletteEntries(out, c.first, c.count), c.result) << c.first << "," << c.count;
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(out[i].peRed == 0xAB, i >= c.copied) << c.first << "," << c.count << " entry " << i;
    }
    // A null buffer with count 0 returns the palette's size.
    EXPECT_EQ(s.GetPaletteEntries(nullptr, 0, 0), 256);

    // LOGPALETTE already holds one entry, so 255 more give room for 256.
    std::vector<unsigned char> buf(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    EXPECT_EQ(s.GetLogPalette(lp), 256);
    EXPECT_EQ(lp->palNumEntries, 256);
    EXPECT_EQ(lp->palPalEntry[7].peGreen, 20);

    struct {
        COLORREF colour;
        int index;
    } nearest[] = {{RGB(10, 20, 30), 7}, {0x01000007, 7}, {0x010000FF, 255}, {0x01FFFF05, 5}, {0, 0}};
    for (auto n : nearest)
        EXPECT_EQ(s.NearestIndex(n.colour), n.index) << std::hex << n.colour;
    EXPECT_EQ(s.IndexToColour(7), RGB(10, 20, 30));
    EXPECT_EQ(s.IndexToColour(256), 0u);
    EXPECT_EQ(s.IndexToColour(-1), 0u);
}

TEST_F(PaletteSlots, IndexMapsCoverTheWholeSurfaceAndNothingMore)
{
    IndexedSurface s(7, 4);
    Logical l;
    s.SetPaletteEntries(l.get(), 0);
    // The map runs over every pixel even though the clip rectangle is smaller.
    s.SetClipRect(1, 1, 2, 2);  // the clip rectangle does not limit a map
    unsigned char map[256];
    // A reversing map, so each pixel's new value is 255 minus its old one.
    for (int i = 0; i < 256; i++)
        map[i] = (unsigned char)(255 - i);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 7; x++)
            s.At(x, y) = (unsigned char)(x + 10 * y);
    s.ApplyIndexMap(map);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 7; x++)
            EXPECT_EQ(s.At(x, y), 255 - (x + 10 * y));
    EXPECT_TRUE(s.PaddingIntact());
    // A null map leaves the pixels alone: pixel (0,0) went from 0 to 255 above and stays 255.
    s.ApplyIndexMap(nullptr);
    EXPECT_EQ(s.At(0, 0), 255);

    // Pixels that are indices of another palette move to this palette's entries of the same colours.
    Logical other;
    // other reverses l's free range: other[i] = l[255 - i] for i in 10..245.
    for (int i = 10; i < 246; i++)
        other.entries[i] = l.entries[255 - i];
    SharedPalette* po = GetSharedPalette(other.get());
    s.At(0, 0) = 100;  // other's 100 is l's 155, a colour no other entry has
    // Index 0 is not remapped.
    s.At(1, 0) = 0;
    s.RemapFromPalette(po);
    EXPECT_EQ(s.At(0, 0), 155);
    EXPECT_EQ(s.At(1, 0), 0);
    unsigned char before = s.At(2, 2);
    s.RemapFromPalette(s.GetPalette());  // its own palette: nothing moves
    EXPECT_EQ(s.At(2, 2), before);
    ReleasePalette(po);
}

// --- canvas members over a test surface ---

TEST_F(PaletteSlots, CanvasReportsUnsupportedAndForwards)
{
    // Three canvases, each given its own test surface: one 32-bit, and two 8-bit of 3x1.
    cCanvas deep, eight, other;
    AttachBackend(&deep, New<IndexedSurface>(2, 2, 32));
    auto* s = New<IndexedSurface>(3, 1);
    AttachBackend(&eight, s);
    AttachBackend(&other, New<IndexedSurface>(3, 1));
    Logical l;
    SharedPalette* p = GetSharedPalette(l.get());

    EXPECT_EQ(deep.SetPalette(p, 0), 0);
    // A refusal sets ERR_UNSUPPORTED, and a successful call leaves the error at 0.
    EXPECT_EQ(deep.GetError(), (unsigned long)ERR_UNSUPPORTED);
    EXPECT_EQ(eight.SetPalette(p, 0), 1);
    EXPECT_EQ(eight.GetError(), 0u);
    EXPECT_EQ(eight.GetPalette(), p);

    // From a GDI palette: the handle's entries, a fresh shared palette.
    Logical fromHandle;
    fromHandle.Set(77, 3, 4, 5);
    HPALETTE h = CreatePalette(fromHandle.get());
    ASSERT_NE(h, nullptr);
    // The palette's entries are read through the handle, so entry 77 carries RGB(3,4,5).
    EXPECT_EQ(other.SetPaletteFromHandle(h, 0), 1);
    EXPECT_EQ(other.IndexToColour(77), RGB(3, 4, 5));
    DeleteObject(h);
    EXPECT_EQ(other.SetPaletteFromHandle(nullptr, 0), 0);
    EXPECT_EQ(other.GetError(), (unsigned long)ERR_UNSUPPORTED);
    EXPECT_EQ(deep.SetPaletteFromHandle(nullptr, 0), 0);

    // Pixels of eight that are indices of other's palette.
    s->At(0, 0) = 77;
    s->At(1, 0) = 5;
    eight.RemapToPaletteOf(&other);
    EXPECT_EQ(eight.IndexToColour(s->At(0, 0)), eight.IndexToColour(FindNearestIndex(p, RGB(3, 4, 5))));
    // Entry 5 has the same colour in both palettes, so that pixel keeps its index.
    EXPECT_EQ(s->At(1, 0), 5);

    // eight now shares other's palette object, so its nearest index and black index come from that
    // palette.
    EXPECT_EQ(eight.SetPaletteFrom(&other, 0), 1);
    EXPECT_EQ(eight.GetPalette(), other.GetPalette());
    EXPECT_EQ(eight.NearestIndex(RGB(3, 4, 5)), 77);
    EXPECT_EQ(eight.GetBlackIndex(), other.GetPalette()->blackIndex);
    ReleasePalette(p);
}

}  // namespace
