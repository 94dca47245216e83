// Bank rows through the row services the other subsystems use and the exported row, font and image-information
// functions: ids and slot reuse, growth, reference counts, checksums, sharing, refusals of bad rows and ids.
#include <gtest/gtest.h>

#include <string.h>

#include "banks/bank_rows.h"
#include "banks/rotate_box.h"
#include "kalvex2/frame.h"
#include "kalvex2/palette.h"

using namespace kx;

namespace {

// The objects are linked in without the DLL's entry point: the library and this thread's palettes start here.
class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // InitLibrary runs before AttachThreadPalettes, and every test that creates an application
        // relies on both having run once, before the first test.
        InitLibrary();
        AttachThreadPalettes();
    }
};
// The namespace-scope initialiser registers the environment before the tests start; gtest takes
// ownership of the object, and the pointer is held only so that the call runs.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Scope guard: each test gets a fresh application made from this module's handle, and it is
// destroyed on leaving the scope, even when a failed ASSERT returns early.
struct App {
    cApplication* app;
    App() : app(CreateApplication(GetModuleHandleA(nullptr), nullptr)) {}
    ~App() { DestroyApplication(app); }
};

// An item of header 16 with the given data bytes.
unsigned long AddBytes(cApplication* app, int row, const char* bytes, unsigned long n)
{
    // The add has no source, so the bytes are copied in afterwards and the checksum is stored only
    // then, so that it covers them. A refused add returns id 0, ItemAt gives null, and nothing is
    // written.
    unsigned long id = BankAdd(app, row, sizeof(BankItem), n, 0, nullptr);
    if (BankItem* item = ItemAt(app, row, id)) {
        memcpy(ItemData(item), bytes, n);
        StoreChecksum(item);
    }
    return id;
}

unsigned long AddImageItem(cApplication* app, long w, long h)
{
    // Zero fill with no data bytes gives an image record whose other fields start at zero; only
    // width and height are set here.
    unsigned long id = BankAdd(app, BANK_ROW_IMAGES, IMAGE_HEADER_SIZE, 0, BANK_ZERO_FILL, nullptr);
    ImageItem* image = ImageAt(app, id);
    if (image) {
        image->width = w;
        image->height = h;
    }
    return id;
}

TEST(BankRows, IdsCountFromOneAndAFreedSlotIsTakenFirst)
{
    App a;
    EXPECT_EQ(BankAdd(a.app, 4, 16, 8, 0, nullptr), 1u);
    EXPECT_EQ(BankAdd(a.app, 4, 16, 8, 0, nullptr), 2u);
    EXPECT_EQ(BankAdd(a.app, 4, 16, 8, 0, nullptr), 3u);
    // Releasing id 2's only reference frees it, yet the count stays 3: the count follows the
    // highest id, not the live items.
    EXPECT_EQ(BankRelease(a.app, 4, 2), 0);
    EXPECT_EQ(GetBankItem(a.app, 4, 2), nullptr);
    EXPECT_EQ(GetBankCount(a.app, 4), 3u);
    // The freed slot 2 is handed out again before a new id 4.
    EXPECT_EQ(BankAdd(a.app, 4, 16, 8, 0, nullptr), 2u);
    EXPECT_EQ(BankAdd(a.app, 4, 16, 8, 0, nullptr), 4u);
    BankItem* item = GetBankItem(a.app, 4, 4);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->headerSize, 16u);
    EXPECT_EQ(item->dataSize, 8u);
    // A new item starts with one reference.
    EXPECT_EQ(item->references, 1);
    EXPECT_EQ(item->checksum, 0u);  // a header without a source starts zeroed
}

TEST(BankRows, BadRowsAndIdsReadNothing)
{
    App a;
    ASSERT_EQ(BankAdd(a.app, 0, 16, 4, 0, nullptr), 1u);
    struct Case {
        cApplication* app;
        int row;
        unsigned long id;
    } cases[] = {
        {nullptr, 0, 1}, {a.app, -1, 1}, {a.app, 6, 1}, {a.app, 0, 0}, {a.app, 0, 2}, {a.app, 5, 1}, {a.app, 0, ~0ul},
    };
    // The cases cover an absent application, rows outside 0..5, id 0, an id past the highest, the
    // unused row 5 and the largest id; each read refuses.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " id " << c.id);
        EXPECT_EQ(GetBankItem(c.app, c.row, c.id), nullptr);
        EXPECT_EQ(BankAddRef(c.app, c.row, c.id), 0);
        EXPECT_EQ(BankRelease(c.app, c.row, c.id), -1);
        // SetAt is tried with id 0 on row 0 for in-range rows, and on the bad row itself
        // otherwise; both give 0.
        EXPECT_EQ(BankSetAt(c.app, c.row < 0 || c.row > 5 ? c.row : 0, 0, 16, 0, 0, nullptr), 0u);
    }
    EXPECT_EQ(GetBankCount(a.app, 6), 0u);
    EXPECT_EQ(GetBankCount(nullptr, 0), 0u);
    // Row 3 was never used, so it has nothing to count.
    EXPECT_EQ(GetBankCount(a.app, 3), 0u);
    // An item a header cannot describe is refused, as is one no 32-bit process could hold.
    EXPECT_EQ(BankAdd(a.app, 0, 8, 0, 0, nullptr), 0u);
    // 0xFFFFFFF0 data bytes plus a 16-byte header pass 2^32, so the add is refused.
    EXPECT_EQ(BankAdd(a.app, 0, 16, 0xFFFFFFF0ul, 0, nullptr), 0u);
    // Neither refusal adds anything: the row still counts its one item afterwards.
    EXPECT_EQ(BankSetAt(a.app, 0, 0x7FFFFFFF, 16, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetBankCount(a.app, 0), 1u);
}

TEST(BankRows, RowsGrowInStepsOf256AndKeepTheirItems)
{
    App a;
    // Fills exactly the first step of 256 slots.
    for (unsigned long i = 1; i <= 256; i++)
        ASSERT_EQ(BankAdd(a.app, 4, 16, 0, 0, nullptr), i);
    // The item pointer is kept to check that growing the row leaves items where they were; the row
    // record is fetched again after the growth.
    BankItem* first = GetBankItem(a.app, 4, 1);
    BankRow* row = GetRow(a.app, 4);
    EXPECT_EQ(row->capacity, 256u);
    EXPECT_EQ(BankAdd(a.app, 4, 16, 0, 0, nullptr), 257u);
    row = GetRow(a.app, 4);
    // Id 257 needs a second step: 256 + 256 = 512.
    EXPECT_EQ(row->capacity, 512u);
    EXPECT_EQ(row->highest, 257u);
    EXPECT_EQ(GetBankItem(a.app, 4, 1), first);

    // SetAt makes room for its id at once: 700 needs 768 slots.
    EXPECT_EQ(BankSetAt(a.app, 2, 700, 16, 0, 0, nullptr), 700u);
    // 700 rounds up to the next multiple of 256: 3 × 256 = 768.
    EXPECT_EQ(GetRow(a.app, 2)->capacity, 768u);
    EXPECT_EQ(GetBankCount(a.app, 2), 700u);
    // Ids below 700 stay empty; the count still reports 700, the highest id.
    EXPECT_EQ(GetBankItem(a.app, 2, 699), nullptr);
}

TEST(BankRows, SetAtReplacesAnItemAndCarriesItsReferences)
{
    App a;
    const char bytes[] = "0123456789abcdef";
    ASSERT_EQ(BankSetAt(a.app, 2, 5, 16, 4, 0, nullptr), 5u);
    EXPECT_EQ(GetBankItem(a.app, 2, 5)->references, 0);  // an empty slot carries nothing over
    EXPECT_EQ(BankAddRef(a.app, 2, 5), 1);
    EXPECT_EQ(BankAddRef(a.app, 2, 5), 2);
    // Replacing the item changes its data size from 4 to 0 but keeps the two references the slot
    // held.
    ASSERT_EQ(BankSetAt(a.app, 2, 5, 16, 0, 0, bytes), 5u);
    BankItem* item = GetBankItem(a.app, 2, 5);
    EXPECT_EQ(item->references, 2);
    EXPECT_EQ(item->headerSize, 16u);
    EXPECT_EQ(item->dataSize, 0u);
    // Two releases bring the count from 2 to 0, and the item is freed at zero.
    EXPECT_EQ(BankRelease(a.app, 2, 5), 1);
    EXPECT_EQ(BankRelease(a.app, 2, 5), 0);
    EXPECT_EQ(GetBankItem(a.app, 2, 5), nullptr);
    EXPECT_EQ(BankRelease(a.app, 2, 5), 0);  // now an empty slot
}

TEST(BankRows, ChecksumRotatesWithinSixteenBits)
{
    App a;
    unsigned long id = AddBytes(a.app, 4, "abc", 3);
    // Traced with the rule below: 'a' 97 rotates to 194; adding 'b' 98 gives 292, which rotates to
    // 584; adding 'c' 99 gives 683, which rotates to 1366, that is 0x0556.
    EXPECT_EQ(GetBankItem(a.app, 4, id)->checksum, 0x0556u);
    // Long data wraps the sum: compare with the rule written out.
    char data[1000];
    for (int i = 0; i < 1000; i++)
        data[i] = (char)(i * 37 + 11);
    id = AddBytes(a.app, 4, data, sizeof data);
    unsigned sum = 0;
    for (unsigned char b : data) {
        // Add, keep 16 bits, then rotate left by one within those 16 bits.
        sum = (sum + b) & 0xFFFF;
        sum = ((sum << 1) | (sum >> 15)) & 0xFFFF;
    }
    EXPECT_EQ(GetBankItem(a.app, 4, id)->checksum, sum);
}

TEST(BankRows, DuplicatesNeedEqualBytesNotOnlyEqualChecksums)
{
    App a;
    unsigned long one = AddBytes(a.app, 4, "\x01\x00", 2);
    unsigned long other = AddBytes(a.app, 4, "\x00\x02", 2);  // the same checksum, 4
    unsigned long twin = AddBytes(a.app, 4, "\x01\x00", 2);
    // 1 rotates to 2, and adding 0 rotates that to 4; 0 stays 0, and adding 2 rotates to 4.
    ASSERT_EQ(GetBankItem(a.app, 4, one)->checksum, GetBankItem(a.app, 4, other)->checksum);
    // Equal checksums alone give no match, and 0 means none was found.
    EXPECT_EQ(BankFindDuplicate(a.app, 4, GetBankItem(a.app, 4, other)), 0u);
    EXPECT_EQ(BankFindDuplicate(a.app, 4, GetBankItem(a.app, 4, twin)), one);
    // The search skips the item passed in, so from one it finds twin, the only other item with the
    // same bytes.
    EXPECT_EQ(BankFindDuplicate(a.app, 4, GetBankItem(a.app, 4, one)), twin);
    unsigned long longer = AddBytes(a.app, 4, "\x01\x00\x00", 3);
    // The same leading bytes with a different size are no match.
    EXPECT_EQ(BankFindDuplicate(a.app, 4, GetBankItem(a.app, 4, longer)), 0u);
}

TEST(BankRows, FreeBankRowFreesEveryItemWhateverItsCount)
{
    App a;
    unsigned long id = BankAdd(a.app, 1, 16, 0, 0, nullptr);
    // The count rises to 3 before the row is freed, and freeing takes the item anyway.
    BankAddRef(a.app, 1, id);
    BankAddRef(a.app, 1, id);
    FreeBankRow(a.app, 1);
    // The row record itself is gone, not only its items.
    EXPECT_EQ(GetRow(a.app, 1), nullptr);
    EXPECT_EQ(GetBankItem(a.app, 1, id), nullptr);
    EXPECT_EQ(GetBankCount(a.app, 1), 0u);
    FreeBankRow(nullptr, 1);  // only compacts
    // Row 9 is outside 0..5 and is ignored.
    FreeBankRow(a.app, 9);
    // The row starts again from id 1.
    EXPECT_EQ(BankAdd(a.app, 1, 16, 0, 0, nullptr), 1u);
}

TEST(BankRows, LockMarksTheRowOnly)
{
    App a;
    BankAdd(a.app, 0, 16, 0, 0, nullptr);
    EXPECT_EQ(LockBankRow(a.app, 0), 0);
    // Locking sets flag value 1 and unlocking clears it; neither adds nor frees items.
    EXPECT_EQ(GetRow(a.app, 0)->flags, 1u);
    EXPECT_EQ(UnlockBankRow(a.app, 0), 0);
    EXPECT_EQ(GetRow(a.app, 0)->flags, 0u);
    // Bad and missing rows also return 0, so the result does not tell them from a good row.
    EXPECT_EQ(LockBankRow(a.app, -1), 0);
    EXPECT_EQ(UnlockBankRow(a.app, -1), 0);
    EXPECT_EQ(LockBankRow(a.app, 3), 0);  // a missing row
    EXPECT_EQ(UnlockBankRow(a.app, 3), 0);
    // With no application, compacting does nothing and returns 0.
    EXPECT_EQ(CompactBanks(nullptr, 77), 0);
}

TEST(BankRows, DestroyingTheApplicationFreesEveryRow)
{
    // Rows 2, 3 and 4 too. 100 MB items in every row, eight times over: a teardown that left any row behind would
    // run a 32-bit address space out of room within a few rounds.
    for (int round = 0; round < 8; round++) {
        cApplication* app = CreateApplication(GetModuleHandleA(nullptr), nullptr);
        for (int row = 0; row < 6; row++)
            ASSERT_NE(BankAdd(app, row, 16, 100u << 20, 0, nullptr), 0u) << "round " << round << " row " << row;
        DestroyApplication(app);
    }
}

TEST(BankFonts, SharingHandsBackTheFirstFontWithAReference)
{
    App a;
    FontInfo info = {};
    info.font.lfHeight = -12;
    info.font.lfWeight = 700;
    strcpy(info.font.lfFaceName, "Arial");
    // With the share flag, a font whose bytes match an earlier one hands back that font's id and
    // adds a reference to it.
    unsigned short id = AddFont(a.app, BANK_FONT_SHARE_DUPLICATES, &info);
    ASSERT_NE(id, 0);
    EXPECT_EQ(AddFont(a.app, BANK_FONT_SHARE_DUPLICATES, &info), id);
    EXPECT_EQ(GetBankItem(a.app, BANK_ROW_FONTS, 2), nullptr);  // the new item went again
    EXPECT_EQ(AddFont(a.app, 0, &info), 2);  // without the flag: a font of its own, in the freed slot

    FontInfo out;
    // The 0xCC fill shows any field the call leaves unwritten.
    memset(&out, 0xCC, sizeof out);
    ASSERT_TRUE(GetFontInfo(a.app, id, &out));
    // Two references: the first add and the shared second add.
    EXPECT_EQ(out.references, 2);
    EXPECT_EQ(out.dataSize, 0);
    EXPECT_EQ(out.checksum, (long)GetBankItem(a.app, BANK_ROW_FONTS, id)->checksum);
    EXPECT_NE(out.checksum, 0);
    EXPECT_EQ(memcmp(&out.font, &info.font, sizeof(LOGFONTA)), 0);
    // Font items hold the logical font in an 80-byte header, with no data bytes.
    EXPECT_EQ(GetBankItem(a.app, BANK_ROW_FONTS, id)->headerSize, 80u);

    HFONT font = CreateBankFont(a.app, id);
    EXPECT_NE(font, nullptr);
    DeleteObject(font);
    // Id 0 and an id never added give no font.
    EXPECT_EQ(CreateBankFont(a.app, 0), nullptr);
    EXPECT_EQ(CreateBankFont(a.app, 9), nullptr);

    EXPECT_EQ(AddRefFont(a.app, id), 3);
    EXPECT_EQ(ReleaseFont(a.app, id), 2);
    EXPECT_EQ(ReleaseFont(a.app, id), 1);
    // The third release frees the font, after which its information cannot be read.
    EXPECT_EQ(ReleaseFont(a.app, id), 0);
    EXPECT_FALSE(GetFontInfo(a.app, id, &out));
    // A null info or a null application is refused with id 0.
    EXPECT_EQ(AddFont(a.app, 0, nullptr), 0);
    EXPECT_EQ(AddFont(nullptr, 0, &info), 0);
}

TEST(BankFonts, SixteenBitLogicalFontsWidenAndTruncate)
{
    LogFont16 small = {-11, 5, 900, 450, 400, 1, 0, 1, 2, 3, 4, 5, 6, "Courier"};
    LOGFONTA wide;
    memset(&wide, 0xCC, sizeof wide);
    // Each 16-bit field widens to its 32-bit field with the sign kept, so -11 stays -11.
    LogFont16To32(&wide, &small);
    EXPECT_EQ(wide.lfHeight, -11);
    EXPECT_EQ(wide.lfWidth, 5);
    EXPECT_EQ(wide.lfEscapement, 900);
    EXPECT_EQ(wide.lfOrientation, 450);
    EXPECT_EQ(wide.lfWeight, 400);
    EXPECT_EQ(wide.lfItalic, 1);
    EXPECT_EQ(wide.lfStrikeOut, 1);
    EXPECT_EQ(wide.lfPitchAndFamily, 6);
    EXPECT_STREQ(wide.lfFaceName, "Courier");

    wide.lfHeight = 0x12345;
    LogFont16 back;
    LogFont32To16(&back, &wide);
    // Only the low 16 bits of the height survive the narrowing: 0x12345 gives 0x2345.
    EXPECT_EQ(back.height, 0x2345);
    EXPECT_EQ(back.weight, 400);
    // From the italic field on, 40 bytes match the original, face name included.
    EXPECT_EQ(memcmp(&back.italic, &small.italic, 40), 0);
    HFONT font = CreateFont16(&small);
    EXPECT_NE(font, nullptr);
    DeleteObject(font);
}

TEST(BankImages, ReleasingTheLastReferenceTakesTheMasksAlong)
{
    App a;
    unsigned long id = AddImageItem(a.app, 8, 4);
    // The mask items take the image's id in their own two rows.
    ASSERT_EQ(BankSetAt(a.app, BANK_ROW_MASKS, id, MASK_HEADER_SIZE, 8, 0, nullptr), id);
    ASSERT_EQ(BankSetAt(a.app, BANK_ROW_TOP_MASKS, id, MASK_HEADER_SIZE, 8, 0, nullptr), id);
    // The mask references are set by hand to one each, so that only the image's release can bring
    // them down.
    GetBankItem(a.app, BANK_ROW_MASKS, id)->references = 1;
    GetBankItem(a.app, BANK_ROW_TOP_MASKS, id)->references = 1;
    EXPECT_EQ(AddRefImage(a.app, id), 2);
    // A release that leaves one reference keeps the masks.
    EXPECT_EQ(ReleaseImage(a.app, id), 1);
    EXPECT_NE(GetBankItem(a.app, BANK_ROW_MASKS, id), nullptr);
    // The last release frees the image and the items with its id in both mask rows.
    EXPECT_EQ(ReleaseImage(a.app, id), 0);
    EXPECT_EQ(GetBankItem(a.app, BANK_ROW_IMAGES, id), nullptr);
    EXPECT_EQ(GetBankItem(a.app, BANK_ROW_MASKS, id), nullptr);
    EXPECT_EQ(GetBankItem(a.app, BANK_ROW_TOP_MASKS, id), nullptr);
    // Id 0 gives -1, as other bad ids do.
    EXPECT_EQ(ReleaseImage(a.app, 0), -1);
    // Masks already freed with the image give 0.
    EXPECT_EQ(ReleaseImageMasks(a.app, id), 0);
}

TEST(BankImages, InformationCopiesTheRecordInSixteenBitFields)
{
    App a;
    unsigned long id = AddImageItem(a.app, 8, 4);
    ImageItem* image = ImageAt(a.app, id);
    image->displayMode = 7;
    image->flags = 0x10;
    image->hotX = 3;
    image->hotY = -1;
    image->actionX = 6;
    image->actionY = 2;
    image->transparentColour = 0x00FF00FF;
    // The checksum is set directly to see it copied as it stands.
    image->item.checksum = 0x1234;
    ImageInfo info;
    memset(&info, 0xCC, sizeof info);
    ASSERT_TRUE(GetImageInfo(a.app, id, &info));
    EXPECT_EQ(info.checksum, 0x1234);
    EXPECT_EQ(info.references, 1);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.displayMode, 7);
    EXPECT_EQ(info.flags, 0x10);
    // The unused field comes back zero, not the 0xCC fill.
    EXPECT_EQ(info.unused[0], 0);
    EXPECT_EQ(info.hotY, -1);
    EXPECT_EQ(info.actionX, 6);
    EXPECT_EQ(info.transparentColour, 0x00FF00FFu);
    // id + 1 was never added.
    EXPECT_FALSE(GetImageInfo(a.app, id + 1, &info));
    EXPECT_FALSE(GetImageInfo(nullptr, id, &info));

    // Scaling x by 2 doubles the width, the hot spot's x and the action point's x only.
    ASSERT_TRUE(GetImageInfoTransformed(a.app, id, 0, 2.0f, 1.0f, &info));
    // The transformed information reports checksum and data size as 0.
    EXPECT_EQ(info.checksum, 0);
    EXPECT_EQ(info.dataSize, 0);
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.hotX, 6);
    EXPECT_EQ(info.hotY, -1);
    EXPECT_EQ(info.actionX, 12);
    EXPECT_EQ(info.actionY, 2);
    EXPECT_EQ(info.displayMode, 7);
    // A half turn about the hot spot (3, -1) keeps the size; the action point turns with the picture.
    ASSERT_TRUE(GetImageInfoTransformed(a.app, id, 180, 1.0f, 1.0f, &info));
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 4);
    // RotateBox with the same size, hot spot, action point and angle gives the expected figures
    // for the transformed information.
    RotatedBox box = RotateBox(8, 4, 3, -1, 6, 2, 180);
    EXPECT_EQ(info.hotX, box.pivotX);
    EXPECT_EQ(info.actionX, box.pointX);
    EXPECT_EQ(info.actionY, box.pointY);
    // Id 99 does not exist, so nothing is filled.
    EXPECT_FALSE(GetImageInfoTransformed(a.app, 99, 0, 1.0f, 1.0f, &info));
}

TEST(BankImages, RotateBoxTurnsAboutThePivot)
{
    // A quarter turn of 10 by 4 gives 4 by 10; the pivot at the origin lands at (0, 10).
    RotatedBox quarter = RotateBox(10, 4, 0, 0, 0, 0, 90);
    EXPECT_EQ(quarter.width, 4);
    EXPECT_EQ(quarter.height, 10);
    EXPECT_EQ(quarter.pivotX, 0);
    EXPECT_EQ(quarter.pivotY, 10);
    RotatedBox half = RotateBox(10, 4, 5, 2, 9, 2, 180);
    EXPECT_EQ(half.width, 10);
    EXPECT_EQ(half.height, 4);
    EXPECT_EQ(half.pivotX, 5);
    EXPECT_EQ(half.pivotY, 2);
    EXPECT_EQ(half.pointX, 1);  // four right of the pivot lands four left of it
    EXPECT_EQ(half.pointY, 2);
    // -270 degrees is the same turn as 90.
    EXPECT_EQ(RotateBox(10, 4, 0, 0, 0, 0, -270).height, 10);  // the same quarter turn
    // An eighth of a turn of a square: the box grows by the square root of two.
    RotatedBox eighth = RotateBox(100, 100, 50, 50, 50, 50, 45);
    EXPECT_NEAR(eighth.width, 141, 1);
    EXPECT_NEAR(eighth.height, 141, 1);
    // The pivot at the square's centre, (50, 50), ends near the centre of the 141-wide box, about
    // 70.7.
    EXPECT_NEAR(eighth.pivotX, 70, 1);
    // A point on the pivot stays with it.
    EXPECT_EQ(eighth.pointX, eighth.pivotX);
}

TEST(BankImages, DataSizesAreCheckedAndTakeTheBankLayout)
{
    // The table's sizes fit four bytes a pixel for 32 bits (3 × 2 × 4 = 24, 5 × 3 × 4 = 60) and,
    // for 24 bits, three pixels padded to four at three bytes, over two rows (4 × 3 × 2 = 24).
    // Zero or negative sizes, and sizes past 32 bits, give 0.
    struct Case {
        int w, h;
        unsigned long flags;
        unsigned long bytes;
    } cases[] = {
        {3, 2, DISPLAY_MODE_256, 8},            // rows of even width
        {3, 2, DISPLAY_MODE_15, 12},
        {3, 2, DISPLAY_MODE_HI16, 12},
        {3, 2, DISPLAY_MODE_24, 24},            // three bytes of an even width
        {3, 2, DISPLAY_MODE_32, 24},
        {3, 2, DISPLAY_MODE_16, 6},             // other modes: a byte a pixel
        {3, 2, unsigned(DISPLAY_MODE_256) | IMAGE_ALPHA_PLANE, 8 + 8},
        {5, 3, unsigned(DISPLAY_MODE_32) | IMAGE_ALPHA_PLANE, 60 + 24},
        {0, 2, DISPLAY_MODE_256, 0},
        {3, -2, DISPLAY_MODE_256, 0},
        {65535, 65535, DISPLAY_MODE_32, 0},     // 16 GB: nothing a 32-bit process can hold
        {40000, 40000, unsigned(DISPLAY_MODE_256) | IMAGE_ALPHA_PLANE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImageDataSize(c.w, c.h, c.flags), c.bytes) << c.w << "x" << c.h << " flags " << c.flags;
}

TEST(BankImages, BitmapInfoMakesHighColourTwentyFourBits)
{
    App a;
    // A 40-byte header, followed by room for a 256-entry colour table.
    unsigned char buffer[40 + 1024];
    memset(buffer, 0xCC, sizeof buffer);
    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(buffer);
    unsigned long long r = MakeImageBitmapInfo(a.app, DISPLAY_MODE_HI16, 10, 2, header);
    // 10 pixels at 3 bytes is 30, padded to 32 because DIB rows run to four-byte multiples; times
    // 2 rows gives 64. The low half is header plus image.
    EXPECT_EQ((unsigned long)r, 40u + 64u);
    // The high half is the colour-table size, none for 24 bits.
    EXPECT_EQ((unsigned long)(r >> 32), 0u);
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 10);
    EXPECT_EQ(header->biHeight, 2);
    EXPECT_EQ(header->biPlanes, 1);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(header->biCompression, 0u);
    EXPECT_EQ(header->biSizeImage, 64u);
    EXPECT_EQ(header->biClrUsed, 0u);

    r = MakeImageBitmapInfo(a.app, DISPLAY_MODE_256, 3, 3, header);
    // 3 bytes padded to 4, times 3 rows, is 12; 256 entries of 4 bytes make 1024.
    EXPECT_EQ((unsigned long)r, 40u + 1024u + 12u);
    EXPECT_EQ((unsigned long)(r >> 32), 1024u);
    EXPECT_EQ(header->biBitCount, 8);
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(header + 1);
    // Each table entry copies the application palette's colour, with reserved set to 0.
    for (int i = 0; i < 256; i++) {
        const PALETTEENTRY& e = a.app->palette->entries[i];
        ASSERT_EQ(table[i].rgbRed, e.peRed) << i;
        ASSERT_EQ(table[i].rgbBlue, e.peBlue) << i;
        ASSERT_EQ(table[i].rgbReserved, 0) << i;
    }
    // With a null header the sizes still come back: 5 pixels × 3 bytes = 15, padded to 16.
    EXPECT_EQ(MakeImageBitmapInfo(a.app, DISPLAY_MODE_24, 5, 1, nullptr), 40ull + 16);
    // Modes 0 and 12 are refused.
    EXPECT_EQ(MakeImageBitmapInfo(a.app, 0, 5, 1, nullptr), 0ull);
    EXPECT_EQ(MakeImageBitmapInfo(a.app, 12, 5, 1, nullptr), 0ull);
    // 60000 by 60000 at 32 bits passes 32 bits of size, so it is refused.
    EXPECT_EQ(MakeImageBitmapInfo(a.app, DISPLAY_MODE_32, 60000, 60000, nullptr), 0ull);
}

}  // namespace
