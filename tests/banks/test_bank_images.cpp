// Bank images as a host uses them, through the import library: adding from every source mode (packed, 4-bit,
// with alpha planes, converted), sharing, reading back, bitmaps in and out, scaled copies, the blank test and the
// bitmap and palette helpers; bad host data refused with nothing stored.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "kalvex2/application.h"
#include "kalvex2/banks.h"
#include "kalvex2/canvas.h"
#include "kalvex2/frame.h"
#include "kalvex2/palette.h"

namespace {

// Each App owns one application from construction until it leaves scope, created for this module
// and set to the given display mode before any image is added.
struct App {
    cApplication* app;
    // The default mode is 8-bit, which the palette tests rely on.
    explicit App(int mode = DISPLAY_MODE_256) : app(CreateApplication(GetModuleHandleA(nullptr), nullptr))
    {
        SetApplicationMode(app, mode);
    }
    ~App() { DestroyApplication(app); }
};

// Bytes per stored row as the tests expect them. 8-bit and 24-bit rows are rounded up to an even
// pixel count, 16-bit modes take two bytes a pixel and 32-bit takes four. For example, width 5 at
// 24 bits gives 3 * 6 = 18, and width 7 at 8 bits gives 8.
size_t RowBytes(int w, int mode)
{
    switch (mode) {
    case DISPLAY_MODE_256: return (w + 1) & ~1;
    case DISPLAY_MODE_15:
    case DISPLAY_MODE_HI16: return 2 * w;
    case DISPLAY_MODE_24: return 3 * ((w + 1) & ~1);
    case DISPLAY_MODE_32: return 4 * w;
    // Other modes count one byte a pixel.
    default: return w;
    }
}

// The same seed always gives the same bytes. Each byte draws once, and draws a second time only
// when it is not to be zero, so about a third of the bytes are zero.
std::vector<unsigned char> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v) {
        b = (unsigned char)(rng() % 3 == 0 ? 0 : rng());  // runs of zeros, so packing has something to do
    }
    return v;
}

// Uses the two-call pattern: a null buffer asks for the size, then a second call fills the buffer
// and must report the same count. When the size is 0, no second call is made and the vector comes
// back empty.
std::vector<unsigned char> Pixels(cApplication* app, unsigned long id, int method = 0)
{
    unsigned long n = GetImagePixels(app, id, method, nullptr);
    std::vector<unsigned char> v(n);
    if (n)
        EXPECT_EQ(GetImagePixels(app, id, method, v.data()), n);
    return v;
}

// Reads the stored record in place from the images row, so tests can check header fields directly.
const ImageItem* Item(cApplication* app, unsigned long id)
{
    return reinterpret_cast<const ImageItem*>(GetBankItem(app, BANK_ROW_IMAGES, id));
}

// The count of the images row; tests compare it with 0 to show that refused calls stored nothing.
int Highest(cApplication* app) { return (int)GetBankCount(app, BANK_ROW_IMAGES); }

TEST(BankImages, RefusesMissingApplicationAndEmptySizes)
{
    App a;
    unsigned char pixels[64] = {};
    EXPECT_EQ(AddImage(nullptr, 4, 4, 0, 0, 0, 0, 0, 0, pixels, nullptr), 0u);
    EXPECT_EQ(AddImage(a.app, 0, 4, 0, 0, 0, 0, 0, 0, pixels, nullptr), 0u);
    // Sizes this large are refused, as well as zero.
    EXPECT_EQ(AddImage(a.app, 0x10000, 4, 0, 0, 0, 0, 0, 0, pixels, nullptr), 0u);
    EXPECT_EQ(AddImage(a.app, 4, 0x20000, 0, 0, 0, 0, 0, 0, pixels, nullptr), 0u);
    // Source modes without pixels of their own.
    EXPECT_EQ(AddImage(a.app, 4, 4, 0, 0, 0, 0, 0, DISPLAY_MODE_MONO, pixels, nullptr), 0u);
    EXPECT_EQ(AddImage(a.app, 4, 4, 0, 0, 0, 0, 0, 9, pixels, nullptr), 0u);
    // None of the refused calls above left an image behind.
    EXPECT_EQ(Highest(a.app), 0);
}

TEST(BankImages, WithoutASourceTheImageIsZeroFilled)
{
    App a(DISPLAY_MODE_24);
    // The four small numbers after the size are the hot spot and the action point; only hotX and
    // actionY are checked below.
    unsigned long id = AddImage(a.app, 5, 3, -2, 7, 1, 2, 0, 0, nullptr, nullptr);
    ASSERT_NE(id, 0u);
    const ImageItem* image = Item(a.app, id);
    EXPECT_EQ(image->item.headerSize, 56u);
    // RowBytes(5, 24-bit) is 3 * 6 = 18 bytes a row, and three rows give 54, the same figure the
    // pixel check and GetImageDataSize expect.
    EXPECT_EQ(image->item.dataSize, 3u * 6 * 3);
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->displayMode, (unsigned long)DISPLAY_MODE_24);
    EXPECT_EQ(image->hotX, -2);  // sign-extended
    EXPECT_EQ(image->actionY, 2);
    std::vector<unsigned char> pixels = Pixels(a.app, id);
    EXPECT_EQ(pixels, std::vector<unsigned char>(54, 0));
    EXPECT_EQ(GetImageDataSize(5, 3, DISPLAY_MODE_24), 54u);
}

TEST(BankImages, PixelsOfTheApplicationsModeComeBackAsGiven)
{
    const int modes[] = {DISPLAY_MODE_256, DISPLAY_MODE_15, DISPLAY_MODE_HI16, DISPLAY_MODE_24, DISPLAY_MODE_32};
    for (int mode : modes) {
        // Widths 1, 7 and 33 are odd and 2 is even, so the padding of 8-bit and 24-bit rows is
        // covered both ways.
        for (int w : {1, 2, 7, 33}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " width " << w);
            App a(mode);
            int h = 5;
            // The seed differs for every mode and width, so no two cases share data.
            std::vector<unsigned char> source = RandomBytes(RowBytes(w, mode) * h, mode * 100 + w);
            unsigned long id = AddImage(a.app, w, h, 0, 0, 0, 0, 0, 0, source.data(), nullptr);
            ASSERT_NE(id, 0u);
            // The source includes the padding bytes, and they come back unchanged.
            EXPECT_EQ(Pixels(a.app, id), source);
            // Every packing method gives data that AddImage takes back, bytes after the last whole unit included.
            for (int method : {PACK_BYTES, PACK_WORDS, PACK_TRIPLES}) {
                std::vector<unsigned char> packed = Pixels(a.app, id, method);
                // The packing method goes in bits 8 and up of the flags, which tells AddImage the
                // source is packed that way.
                unsigned long again = AddImage(a.app, w, h, 0, 0, 0, 0, 0, (unsigned long)method << 8,
                                               packed.data(), nullptr);
                ASSERT_NE(again, 0u) << method;
                EXPECT_EQ(Pixels(a.app, again), source) << method;
            }
        }
    }
}

TEST(BankImages, PackingFollowsTheRecordRules)
{
    App a;
    const unsigned char bytes[] = {0x41, 0x41, 0x41, 0x42};
    unsigned long id = AddImage(a.app, 4, 1, 0, 0, 0, 0, 0, 0, bytes, nullptr);
    // Three 0x41 bytes become the run record 0x03 0x41. The single 0x42 becomes a literal record:
    // the high bit is set, the count is 1, and the byte follows. A zero byte ends the data.
    EXPECT_EQ(Pixels(a.app, id, PACK_BYTES), (std::vector<unsigned char>{0x03, 0x41, 0x81, 0x42, 0x00}));
    EXPECT_EQ(GetImagePixels(a.app, id, PACK_BYTES | 8, nullptr), 5u);  // only the low three bits count
    const unsigned char literal[] = {0x41, 0x42, 0x43, 0x43, 0x43, 0x00};
    id = AddImage(a.app, 6, 1, 0, 0, 0, 0, 0, 0, literal, nullptr);
    // 0x41 and 0x42 make one literal of two (0x82). The three 0x43 bytes make a run. The lone zero
    // pixel goes as a literal, 0x81 0x00, so it cannot be read as the closing byte.
    EXPECT_EQ(Pixels(a.app, id, PACK_BYTES),
              (std::vector<unsigned char>{0x82, 0x41, 0x42, 0x03, 0x43, 0x81, 0x00, 0x00}));
    App hi(DISPLAY_MODE_HI16);
    const unsigned char words[] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22};
    id = AddImage(hi.app, 3, 1, 0, 0, 0, 0, 0, 0, words, nullptr);
    // With words the counts are in 2-byte units. Two 0x1111 words become the run 0x02, and the
    // single 0x2222 word becomes a one-unit literal.
    EXPECT_EQ(Pixels(hi.app, id, PACK_WORDS), (std::vector<unsigned char>{0x02, 0x11, 0x11, 0x81, 0x22, 0x22, 0x00}));
}

TEST(BankImages, PackedDataThatOverrunTheImageAreRefused)
{
    App a;
    // 4 x 2 at 8 bits holds 8 bytes; these records ask for 9.
    const unsigned char tooLong[] = {0x05, 0xAA, 0x04, 0xBB, 0x00};
    // 0x100 puts method 1 in the flags' packing bits; here each record unit is one byte.
    EXPECT_EQ(AddImage(a.app, 4, 2, 0, 0, 0, 0, 0, 0x100, tooLong, nullptr), 0u);
    const unsigned char literalTooLong[] = {0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00};
    EXPECT_EQ(AddImage(a.app, 4, 2, 0, 0, 0, 0, 0, 0x100, literalTooLong, nullptr), 0u);
    // Neither overrun stored anything.
    EXPECT_EQ(Highest(a.app), 0);
    // Short data leave the rest zero; an empty literal (0x80) is read as nothing.
    const unsigned char shortData[] = {0x80, 0x03, 0xAA, 0x00};
    // 0x80 contributes nothing, and 0x03 0xAA fills three pixels; the remaining five of the eight
    // stay zero.
    unsigned long id = AddImage(a.app, 4, 2, 0, 0, 0, 0, 0, 0x100, shortData, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Pixels(a.app, id), (std::vector<unsigned char>{0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0}));
}

TEST(BankImages, FourBitSourcesWidenToTheStandardColours)
{
    App a;
    int black = GetApplicationBlackIndex(a.app);
    // Mode 2: nibbles, high first; rows of (4 rounded) / 2 bytes. Pixels 9, F, 0, 3 | mask: only pixel 1 masked.
    const unsigned char packed[] = {0x9F, 0x03, 0x08, 0x00};
    unsigned long id = AddImage(a.app, 4, 1, 0, 0, 0, 0, 0, DISPLAY_MODE_16, packed, nullptr);
    // Values 0 to 7 keep their index and values 8 to 15 become 240 + value, so 9 reads as 249 and
    // 15 as 255.
    EXPECT_EQ(Pixels(a.app, id), (std::vector<unsigned char>{249, 255, 0, 3}));
    id = AddImage(a.app, 4, 1, 0, 0, 0, 0, 0, DISPLAY_MODE_16 | IMAGE_MASK_PLANE, packed, nullptr);
    // With a mask plane, the masked pixel reads 0 and the unmasked pixel of value 0 reads as the
    // application's black index instead.
    EXPECT_EQ(Pixels(a.app, id), (std::vector<unsigned char>{249, 0, (unsigned char)black, 3}));

    // Mode 5: four bit planes per row of 16 pixels (2 bytes each), then the mask rows. Pixel x has value x & 15.
    unsigned char planar[8 + 2] = {};
    // Bit p of pixel x goes to plane p. Each plane row is 2 bytes; x / 8 picks the byte and 0x80
    // >> (x & 7) picks the bit, high bit first.
    for (int x = 0; x < 16; x++)
        for (int p = 0; p < 4; p++)
            if ((x >> p) & 1)
                planar[p * 2 + x / 8] |= (unsigned char)(0x80 >> (x & 7));
    // The mask row follows the four planes of 2 bytes each, so it starts at byte 8.
    planar[8] = 0x80;  // pixel 0 masked
    // Width 13 still reads a full 16-pixel row from every plane.
    id = AddImage(a.app, 13, 1, 0, 0, 0, 0, 0, DISPLAY_MODE_16_ALT, planar, nullptr);
    std::vector<unsigned char> expected;
    for (int x = 0; x < 13; x++)
        expected.push_back((unsigned char)(x < 8 ? x : x + 240));
    expected.push_back(0);  // the padding byte of an odd width
    EXPECT_EQ(Pixels(a.app, id), expected);
    id = AddImage(a.app, 13, 1, 0, 0, 0, 0, 0, DISPLAY_MODE_16_ALT | IMAGE_MASK_PLANE, planar, nullptr);
    // Pixel 0 is masked and reads 0. No unmasked pixel has value 0 here, so nothing changes to the
    // black index.
    expected[0] = 0;
    EXPECT_EQ(Pixels(a.app, id), expected);
    // A 4-bit source with an alpha plane has no defined layout: refused.
    EXPECT_EQ(AddImage(a.app, 4, 1, 0, 0, 0, 0, 0, DISPLAY_MODE_16 | IMAGE_ALPHA_PLANE, packed, nullptr), 0u);
}

TEST(BankImages, TransparentColourIsReducedToTheMode)
{
    App hi(DISPLAY_MODE_HI16);
    unsigned long id = AddImage(hi.app, 2, 2, 0, 0, 0, 0, RGB(0x12, 0x34, 0x56), 0, nullptr, nullptr);
    // 5-6-5 keeps the top bits of each channel: red 0x12 gives 0x10, green 0x34 keeps all six of
    // its top bits, and blue 0x56 gives 0x50.
    EXPECT_EQ(Item(hi.app, id)->transparentColour, (COLORREF)RGB(0x10, 0x34, 0x50));
    App fifteen(DISPLAY_MODE_15);
    id = AddImage(fifteen.app, 2, 2, 0, 0, 0, 0, RGB(0x12, 0x34, 0x56), 0, nullptr, nullptr);
    // In 15-bit mode green keeps only five bits too, so 0x34 becomes 0x30.
    EXPECT_EQ(Item(fifteen.app, id)->transparentColour, (COLORREF)RGB(0x10, 0x30, 0x50));
    App pal;
    // An 8-bit application stores the colour of the palette entry nearest to the one asked for.
    id = AddImage(pal.app, 2, 2, 0, 0, 0, 0, RGB(250, 1, 1), 0, nullptr, nullptr);
    int index = FindNearestIndex(pal.app->palette, RGB(250, 1, 1));
    const PALETTEENTRY& e = pal.app->palette->entries[index];
    EXPECT_EQ(Item(pal.app, id)->transparentColour, (COLORREF)RGB(e.peRed, e.peGreen, e.peBlue));
}

TEST(BankImages, SharingCountsReferencesOnTheFirstImage)
{
    App a(DISPLAY_MODE_32);
    std::vector<unsigned char> pixels = RandomBytes(4 * 6 * 3, 5);
    // The first image asks for sharing and starts with one reference.
    unsigned long first = AddImage(a.app, 6, 3, 1, 1, 0, 0, 0, BANK_SHARE_DUPLICATES, pixels.data(), nullptr);
    struct Case {
        int hotX;
        unsigned long flags;
        bool shared;
    } cases[] = {
        {1, BANK_SHARE_DUPLICATES, true},
        {1, 0, false},                       // not asked to share
        {2, BANK_SHARE_DUPLICATES, false},   // the hot spot is part of what is compared
    };
    // Counts the first image's own reference plus one for each case that returned its id.
    long references = 1;
    for (const Case& c : cases) {
        unsigned long id = AddImage(a.app, 6, 3, c.hotX, 1, 0, 0, 0, c.flags, pixels.data(), nullptr);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(id == first, c.shared) << c.hotX << " " << c.flags;
        if (c.shared)
            references++;
    }
    EXPECT_EQ(Item(a.app, first)->item.references, references);
    ImageInfo info;
    ASSERT_TRUE(GetImageInfo(a.app, first, &info));
    // Matches the count in the stored record: the first image plus the one shared add.
    EXPECT_EQ(info.references, 2);
    // Release returns the references left, and with one left the item stays in the bank.
    EXPECT_EQ(ReleaseImage(a.app, first), 1);
    EXPECT_NE(Item(a.app, first), nullptr);
}

TEST(BankImages, AlphaPlanesAreKeptAndNeverCompressed)
{
    App a(DISPLAY_MODE_32);
    int w = 5, h = 2;
    // The alpha plane follows the pixels in rows of width rounded up to 4: (5 + 3) & ~3 = 8 bytes,
    // times 2 rows.
    std::vector<unsigned char> source = RandomBytes(4 * w * h + 8 * h, 9);
    unsigned long id = AddImage(a.app, w, h, 0, 0, 0, 0, 0, IMAGE_ALPHA_PLANE | IMAGE_STORE_COMPRESSED,
                                source.data(), nullptr);
    ASSERT_NE(id, 0u);
    // Only the alpha flag is set; the request to store compressed did not take effect.
    EXPECT_EQ(Item(a.app, id)->flags, (unsigned long)IMAGE_ITEM_ALPHA);
    EXPECT_EQ(Pixels(a.app, id), source);
    EXPECT_EQ(Pixels(a.app, id, PACK_BYTES), source);  // images with a plane are never packed
    EXPECT_EQ(GetImageDataSize(w, h, DISPLAY_MODE_32 | IMAGE_ALPHA_PLANE), source.size());
    cCanvas canvas;
    ASSERT_TRUE(CreateFromBankImage(a.app, id, &canvas, 1));
    ASSERT_TRUE(canvas.HasAlphaPlane());
    // The canvas plane starts with the byte at 4 * w * h in the source, the first after the
    // pixels.
    EXPECT_EQ(canvas.GetAlphaPlane()[7], source[4 * w * h + 7]);
    // Layouts nothing defines: a plane behind packed data.
    EXPECT_EQ(AddImage(a.app, w, h, 0, 0, 0, 0, 0, IMAGE_ALPHA_PLANE | 0x100, source.data(), nullptr), 0u);
}

TEST(BankImages, ConversionToTheApplicationsMode)
{
    // 8-bit indices with their own logical palette into a 32-bit application.
    App a(DISPLAY_MODE_32);
    // The logical palette layout: version 0x300, a count, then the entries, passed where the table
    // argument goes.
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } palette = {0x300, 256, {}};
    for (int i = 0; i < 256; i++)
        palette.entries[i] = PALETTEENTRY{(BYTE)i, (BYTE)(255 - i), (BYTE)(i * 3), 0};
    const unsigned char indices[] = {0, 1, 200, 77};
    unsigned long id = AddImage(a.app, 4, 1, 0, 0, 0, 0, 0, DISPLAY_MODE_256, indices, &palette);
    ASSERT_NE(id, 0u);
    std::vector<unsigned char> out = Pixels(a.app, id);
    ASSERT_EQ(out.size(), 16u);
    for (int x = 1; x < 4; x++) {
        const PALETTEENTRY& e = palette.entries[indices[x]];
        // 32-bit pixels are stored blue, green, red, one byte each, then a fourth byte.
        EXPECT_EQ(out[4 * x + 2], e.peRed) << x;
        EXPECT_EQ(out[4 * x + 1], e.peGreen) << x;
        EXPECT_EQ(out[4 * x + 0], e.peBlue) << x;
    }

    // 24-bit pixels into a 16-bit application: 5-6-5 packing.
    App hi(DISPLAY_MODE_HI16);
    const unsigned char rgb[] = {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF};  // blue, green, red; then white; (even width)
    id = AddImage(hi.app, 1, 1, 0, 0, 0, 0, 0, DISPLAY_MODE_24, rgb, nullptr);
    out = Pixels(hi.app, id);
    ASSERT_EQ(out.size(), 2u);
    // Red's top 5 bits go to bits 11 to 15, green's top 6 to bits 5 to 10, and blue's top 5 to
    // bits 0 to 4, low byte first. Here 2 << 11 | 13 << 5 | 10 gives 0x11AA.
    EXPECT_EQ(out[0] | out[1] << 8, (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | (0x56 >> 3));

    // 8-bit into 8-bit with an index map: every index goes through the map.
    App pal;
    unsigned char map[256];
    for (int i = 0; i < 256; i++)
        map[i] = (unsigned char)(255 - i);
    // In an 8-bit application with an 8-bit source, the table argument is an index map: 200
    // becomes 55 and 77 becomes 178.
    id = AddImage(pal.app, 4, 1, 0, 0, 0, 0, 0, 0, indices, map);
    EXPECT_EQ(Pixels(pal.app, id), (std::vector<unsigned char>{255, 254, 55, 178}));
}

TEST(BankImages, ImagesBecomeBitmapsOfEightOrTwentyFourBits)
{
    App a(DISPLAY_MODE_HI16);
    // Little-endian 5-6-5 words: 0xF800, 0x07E0 and 0x001F.
    const unsigned char pixels[] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00};  // red, green, blue
    unsigned long id = AddImage(a.app, 3, 1, 0, 0, 0, 0, 0, 0, pixels, nullptr);
    unsigned long size = ImageToDib(a.app, id, 0, nullptr);
    EXPECT_EQ(size, (unsigned long)DibSize(3, 1, 24));
    std::vector<unsigned char> dib(size, 0xCC);
    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    EXPECT_NE(ImageToDib(a.app, id, 0, header), 0u);
    EXPECT_EQ(header->biBitCount, 24);
    const unsigned char* bits = DibBits(header);
    EXPECT_EQ(bits[2], 0xF8);  // red: blue, green, red bytes; 5-6-5 values widened by a shift
    EXPECT_EQ(bits[0], 0x00);
    // Pixel 1's green byte: 0x3F << 2 gives 0xFC.
    EXPECT_EQ(bits[4], 0xFC);
    // Pixel 2's blue byte: 0x1F << 3 gives 0xF8.
    EXPECT_EQ(bits[6], 0xF8);
    // A monochrome target is refused.
    EXPECT_EQ(ImageToDib(a.app, id, DISPLAY_MODE_MONO, header), 0u);
    // An id with no image asks for no bytes.
    EXPECT_EQ(ImageToDib(a.app, id + 1, 0, nullptr), 0u);

    // And back: a bottom-up bitmap into a 32-bit application, its alpha plane after the rows.
    App b(DISPLAY_MODE_32);
    std::vector<unsigned char> withAlpha(dib);
    size_t alphaAt = withAlpha.size();
    // Four alpha bytes follow the bitmap: one plane row for width 3, which rounds up to 4.
    withAlpha.insert(withAlpha.end(), {10, 20, 30, 0});
    ImageInfo info = {};
    info.hotX = 1;
    // The info record supplies the hot spot for the new image.
    unsigned long back = AddImageFromDib(b.app, &info, reinterpret_cast<BITMAPINFOHEADER*>(withAlpha.data()), 0,
                                         IMAGE_ALPHA_PLANE);
    ASSERT_NE(back, 0u);
    const ImageItem* image = Item(b.app, back);
    EXPECT_EQ(image->hotX, 1);
    EXPECT_EQ(image->flags, (unsigned long)IMAGE_ITEM_ALPHA);
    std::vector<unsigned char> out = Pixels(b.app, back);
    // Three 32-bit pixels make 12 bytes, and the 4 plane bytes follow them.
    ASSERT_EQ(out.size(), 12u + 4u);
    // The red of pixel 0, green of pixel 1 and blue of pixel 2 come back in their 32-bit places.
    EXPECT_EQ(out[2], 0xF8);
    EXPECT_EQ(out[5], 0xFC);
    EXPECT_EQ(out[8], 0xF8);
    EXPECT_EQ(out[12], 10);
    EXPECT_EQ(out[14], 30);
    EXPECT_EQ(out[12], withAlpha[alphaAt]);
    // The checksum adds every byte from offset 16 through the header and data into 16 bits,
    // rotating the sum left by one after each byte. For example, 0x8000 plus a zero byte rotates
    // to 0x0001.
    EXPECT_EQ(image->item.checksum, [&] {
        unsigned sum = 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(image);
        for (unsigned long i = 16; i < image->item.headerSize + image->item.dataSize; i++) {
            sum = (sum + p[i]) & 0xFFFF;
            sum = ((sum << 1) | (sum >> 15)) & 0xFFFF;
        }
        return (unsigned long)sum;
    }());
    // Adding the same bitmap twice as shared gives the same id both times.
    EXPECT_EQ(AddSharedImageFromDib(b.app, &info, header), AddSharedImageFromDib(b.app, &info, header));

    // Top-down bitmaps and headers out of bounds are refused.
    header->biHeight = -1;
    EXPECT_EQ(AddImageFromDib(b.app, &info, header, 0, 0), 0u);
    header->biHeight = 1;
    // 13 is not a bit count the bank takes.
    header->biBitCount = 13;
    EXPECT_EQ(AddImageFromDib(b.app, &info, header, 0, 0), 0u);
}

TEST(BankImages, ScaledCopiesAndTheBlankTest)
{
    App a(DISPLAY_MODE_32);
    // Each value is 0xRRGGBB, one 32-bit pixel each.
    const uint32_t pixels[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    unsigned long id = AddImage(a.app, 2, 2, 0, 0, 0, 0, 0, 0, pixels, nullptr);
    uint32_t buffer[16];
    memset(buffer, 0xCC, sizeof buffer);
    // Doubling 2 x 2 to 4 x 4 makes each source pixel a 2 x 2 block, so the result at (x, y) is
    // the source pixel at (x / 2, y / 2).
    ScaleImageInto(a.app, id, 4, 4, buffer);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(buffer[y * 4 + x] & 0xFFFFFF, pixels[(y / 2) * 2 + x / 2]) << x << "," << y;
    ScaleImageInto(a.app, id + 1, 4, 4, nullptr);  // nothing happens

    // A zero-filled image counts as blank.
    unsigned long blank = AddImage(a.app, 3, 3, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(IsImageBlank(a.app, blank), 1);
    EXPECT_EQ(IsImageBlank(a.app, id), 0);
    // An unknown id reads as not blank.
    EXPECT_EQ(IsImageBlank(a.app, 99), 0);
}

TEST(BankImages, CanvasesOverImagesDrawIntoTheBank)
{
    App a(DISPLAY_MODE_24);
    unsigned long id = AddImage(a.app, 3, 2, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    cCanvas canvas;
    ASSERT_TRUE(CreateFromBankImage(a.app, id, &canvas, 0));
    EXPECT_EQ(canvas.GetWidth(), 3);
    EXPECT_EQ(canvas.GetDepth(), 24);
    // Fills the one pixel at (1, 1).
    canvas.FillRect(1, 1, 1, 1, RGB(1, 2, 3));
    // The pixels are read only after the canvas is released.
    canvas.Release();
    std::vector<unsigned char> out = Pixels(a.app, id);
    // Rows of 3 * 4 bytes: pixel (1, 1) at 12 + 3.
    EXPECT_EQ(out[15], 3);
    // The bytes are blue, green, red, so RGB(1, 2, 3) appears as 3, 2, 1.
    EXPECT_EQ(out[16], 2);
    EXPECT_EQ(out[17], 1);
    // Both an unknown id and a null application make creation fail.
    EXPECT_FALSE(CreateFromBankImage(a.app, 7, &canvas, 0));
    EXPECT_FALSE(CreateFromBankImage(nullptr, id, &canvas, 0));
}

TEST(BankImages, FillDibReadsTheRealColourTable)
{
    // An 8-bit bitmap with a table of 16 colours: its rows start right after those 16 entries.
    std::vector<unsigned char> dib(40 + 16 * 4 + 4 * 2, 0xEE);
    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    *header = BITMAPINFOHEADER{40, 3, 2, 1, 8, BI_RGB, 0, 0, 0, 16, 0};
    // A colour in the PALETTEINDEX form selects index 5.
    FillDib(header, 0x01000005);  // index 5
    // The colour table keeps its filler bytes.
    for (int i = 40; i < 40 + 64; i++)
        ASSERT_EQ(dib[i], 0xEE) << i;
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(dib[104 + y * 4 + x], 5) << x << "," << y;
        EXPECT_EQ(dib[104 + y * 4 + 3], 0xEE);  // row padding untouched
    }
    // Compressed and too-shallow bitmaps are left alone.
    header->biCompression = BI_RLE8;
    FillDib(header, 0x01000007);
    // The RLE8 bitmap keeps index 5; it was not refilled with 7.
    EXPECT_EQ(dib[104], 5);
    // A null header does nothing.
    FillDib(nullptr, 0);

    std::vector<unsigned char> rgb(40 + 8, 0);
    header = reinterpret_cast<BITMAPINFOHEADER*>(rgb.data());
    *header = BITMAPINFOHEADER{40, 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // A 24-bit row of two pixels is 6 bytes padded to 8.
    FillDib(header, RGB(1, 2, 3));
    EXPECT_EQ(rgb[40], 3);
    // Pixel 1's red byte is at 45, and the first padding byte at 46 stays zero.
    EXPECT_EQ(rgb[45], 1);
    EXPECT_EQ(rgb[46], 0);
}

TEST(BankImages, RemapDibToApplicationKeepsColours)
{
    App a;
    // Two colours: entry 0 black, entry 1 pure red; pixels 1, 0.
    std::vector<unsigned char> dib(40 + 2 * 4 + 4, 0);
    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    *header = BITMAPINFOHEADER{40, 2, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(header + 1);
    // RGBQUAD fields run blue, green, red, reserved, so this entry is pure red.
    table[1] = RGBQUAD{0, 0, 255, 0};
    // The pixel row starts after the 40-byte header and the two table entries.
    dib[48] = 1;
    dib[49] = 0;
    RemapDibToApplication(header, a.app, nullptr);
    int red = FindNearestIndex(a.app->palette, RGB(255, 0, 0));
    // Index 1 becomes the application's nearest index to pure red.
    EXPECT_EQ(dib[48], red);
    // Entry 0 stays 0.
    EXPECT_EQ(dib[49], 0);
    // The table takes the application's entries as far as it reaches; the rows after it are not overwritten.
    EXPECT_EQ(table[1].rgbRed, a.app->palette->entries[1].peRed);
    // The padding byte after the two pixels stays zero.
    EXPECT_EQ(dib[50], 0);

    unsigned char map[256];
    for (int i = 0; i < 256; i++)
        map[i] = (unsigned char)(i + 1);
    // The second pass starts from the pixels already remapped. The expectations show each result
    // then passing through the map, which adds one: red becomes red + 1 and 0 becomes 1.
    RemapDibToApplication(header, a.app, map);
    EXPECT_EQ(dib[48], red + 1);
    EXPECT_EQ(dib[49], 1);
}

TEST(BankImages, BuildIndexMapLeavesTheMapAloneForEqualPalettes)
{
    struct Pal {
        WORD version, count;
        PALETTEENTRY entries[256];
    } target = {0x300, 256, {}}, source = {0x300, 256, {}};
    for (int i = 0; i < 256; i++)
        target.entries[i] = source.entries[i] = PALETTEENTRY{(BYTE)i, (BYTE)i, (BYTE)i, 0};
    unsigned char map[256];
    memset(map, 0xAB, sizeof map);
    // Equal palettes give 0 and leave every map byte untouched.
    EXPECT_EQ(BuildIndexMap(map, (LOGPALETTE*)&target, (LOGPALETTE*)&source, 1), 0);
    EXPECT_EQ(map[10], 0xAB);
    // Reverse the source: entry i finds the grey i at 255 - i; with reserve-zero no entry but 0 maps to 0.
    for (int i = 0; i < 256; i++)
        source.entries[i] = PALETTEENTRY{(BYTE)(255 - i), (BYTE)(255 - i), (BYTE)(255 - i), 0};
    // A count of 255 leaves entry 255 outside the source.
    source.count = 255;
    EXPECT_EQ(BuildIndexMap(map, (LOGPALETTE*)&target, (LOGPALETTE*)&source, 1), 1);
    // Source entry 0 is grey 255, found at target index 255.
    EXPECT_EQ(map[0], 255);
    EXPECT_EQ(map[10], 245);
    // Source entry 254 is grey 1, found at index 1.
    EXPECT_EQ(map[254], 1);
    EXPECT_EQ(map[255], 0xAB);  // beyond the source's count
    // Making source entry 3 black tests what reserve-zero does with a colour that would map to 0.
    source.entries[3] = PALETTEENTRY{0, 0, 0, 0};
    BuildIndexMap(map, (LOGPALETTE*)&target, (LOGPALETTE*)&source, 1);
    // With reserve-zero, black cannot take index 0, so it goes to grey 1 at index 1.
    EXPECT_EQ(map[3], 1);
    BuildIndexMap(map, (LOGPALETTE*)&target, (LOGPALETTE*)&source, 0);
    // Without reserve-zero, black maps to index 0.
    EXPECT_EQ(map[3], 0);
}

}  // namespace
