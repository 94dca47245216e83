// The compressed image form end to end: the encoders' output for the worked rows, encode -> decode round trips,
// blits from compressed images compared byte for byte with blits of the same plain image (every depth, every ink
// effect, both modes, clipped on every edge; random cases replayable by seed), and a compressed surface asked for
// every other operation of a canvas.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "banks/bank_rows.h"
#include "banks/image_surface.h"
#include "kalvex2/canvas.h"
#include "kalvex2/frame.h"
#include "kernels/kernel_set.h"

using namespace kx;

namespace {

// Registered once for the whole program, so the library is initialised and the thread's palettes
// are attached before the first test runs; InitLibrary comes first, ahead of the palettes.
class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitLibrary();
        AttachThreadPalettes();
    }
};
// The pointer exists only so that registration happens during static initialisation; gtest owns
// the environment from then on.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Each test or loop iteration gets a fresh application, and so a fresh image bank, in the display
// mode it names; the destructor tears it down.
struct App {
    cApplication* app;
    explicit App(int mode) : app(CreateApplication(GetModuleHandleA(nullptr), nullptr)) { SetApplicationMode(app, mode); }
    ~App() { DestroyApplication(app); }
};

const int kModes[] = {DISPLAY_MODE_256, DISPLAY_MODE_15, DISPLAY_MODE_HI16, DISPLAY_MODE_24, DISPLAY_MODE_32};

// Bytes per pixel: 1 for the 256-colour mode, 3 for 24, 4 for 32, and 2 for the 15-bit and high
// 16-bit modes.
int BytesOf(int mode)
{
    return mode == DISPLAY_MODE_256 ? 1 : mode == DISPLAY_MODE_24 ? 3 : mode == DISPLAY_MODE_32 ? 4 : 2;
}
// Row stride in bytes. The 256 and 24 modes round the width up to even: w=5 gives 6 bytes, or
// 3*6=18. Other modes give w*bpp, so w=5 in 32-bit gives 20. The tests index both their own pixels
// and the bank's output with it, and copy whole buffers into a bank image, so it must match the
// bank's layout.
size_t RowOf(int w, int mode)
{
    return mode == DISPLAY_MODE_256 ? (size_t)((w + 1) & ~1) : mode == DISPLAY_MODE_24 ? 3 * (size_t)((w + 1) & ~1)
                                                                                     : (size_t)w * BytesOf(mode);
}

// Pixels with runs of the transparent value (native `key`) and of other colours, some runs longer than 255.
std::vector<unsigned char> Picture(std::mt19937& rng, int w, int h, int mode, uint32_t key)
{
    int bpp = BytesOf(mode);
    size_t row = RowOf(w, mode);
    std::vector<unsigned char> p(row * h, 0);
    for (int y = 0; y < h; y++) {
        int x = 0;
        while (x < w) {
            // Usually a run of 1 to 9 pixels. One draw in eight allows up to 400, so rows get
            // transparent runs longer than the 255 one count byte holds.
            int run = 1 + (int)(rng() % (rng() % 8 == 0 ? 400 : 9));
            bool clear = rng() % 2;
            for (int i = 0; i < run && x < w; i++, x++) {
                uint32_t v = clear ? key : (uint32_t)rng();
                // The 15-bit mode keeps its top bit clear, so pixels stay in the range that mode
                // can hold.
                if (bpp == 2)
                    v &= mode == DISPLAY_MODE_15 ? 0x7FFF : 0xFFFF;
                // An opaque pixel that happens to equal the key gets bit 0 flipped, so key values
                // appear only in transparent runs. The mask keeps bpp bytes; 1ull lets bpp=4 give
                // 0xFFFFFFFF without a 32-bit shift.
                if (!clear && (v & ((1ull << (8 * bpp)) - 1)) == key)
                    v ^= 1;
                // The low bpp bytes of v, on this little-endian platform. Row padding keeps the
                // zeros it was given on creation.
                memcpy(&p[y * row + (size_t)x * bpp], &v, bpp);
            }
        }
    }
    return p;
}

// Copies dataSize bytes of the image's data block; for a compressed image this is the encoded
// block that the tests pick apart.
std::vector<unsigned char> Block(cApplication* app, unsigned long id)
{
    ImageItem* image = ImageAt(app, id);
    unsigned char* data = ItemData(&image->item);
    return std::vector<unsigned char>(data, data + image->item.dataSize);
}

// Block layout as checked here: a uint32 total, then 8 bytes per row (control offset, pixel
// offset, both counted from byte 4), then the control bytes (skip, copy pairs), then the opaque
// pixels.
TEST(CompressedImages, WorkedRows)
{
    App a(DISPLAY_MODE_32);
    std::vector<unsigned char> clear(4 * 300, 0), solid(4 * 3, 0x11);
    unsigned long id = AddImage(a.app, 300, 1, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, clear.data(), nullptr);
    std::vector<unsigned char> b = Block(a.app, id);
    ASSERT_EQ(ImageAt(a.app, id)->flags, (unsigned long)IMAGE_ITEM_COMPRESSED);
    // A header of 4 bytes, one 8-byte row entry, and two pairs: skip 255, copy 0, then skip 45,
    // copy 0, which covers 255+45=300 pixels and stores no pixel bytes.
    ASSERT_EQ(b.size(), 4u + 8 + 4);
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 12, b.end()), (std::vector<unsigned char>{255, 0, 45, 0}));
    // Three 0x11111111 pixels, none equal to key 0: one pair, skip 0 and copy 3, then 12 pixel
    // bytes, so the total is 4+8+2+12=26.
    id = AddImage(a.app, 3, 1, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, solid.data(), nullptr);
    b = Block(a.app, id);
    ASSERT_EQ(b.size(), 4u + 8 + 2 + 12);
    EXPECT_EQ(b[12], 0);
    EXPECT_EQ(b[13], 3);
    uint32_t words[3];
    memcpy(words, b.data(), 12);
    // The total counts its own 4 bytes.
    EXPECT_EQ(words[0], b.size());
    EXPECT_EQ(words[1], 8u);
    // The pixels start at 8 table bytes plus 2 control bytes, counted from byte 4.
    EXPECT_EQ(words[2], 10u);
    // 256 transparent pixels: 255, 0, 1, then the copy count.
    std::vector<unsigned char> wide(4 * 257, 0);
    // The last pixel is opaque, so the row ends with a copy of one after 256 skipped pixels.
    wide[4 * 256] = 7;
    id = AddImage(a.app, 257, 1, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, wide.data(), nullptr);
    b = Block(a.app, id);
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 12, b.begin() + 16), (std::vector<unsigned char>{255, 0, 1, 1}));
}

// Random widths up to 700 give rows with many pairs and skips longer than 255, in every mode.
TEST(CompressedImages, SizeKernelCountsWhatTheEncoderWrites)
{
    for (int mode : kModes) {
        for (unsigned seed = 0; seed < 20; seed++) {
            std::mt19937 rng(seed);
            int w = 1 + (int)(rng() % 700), h = 1 + (int)(rng() % 6);
            App a(mode);
            std::vector<unsigned char> p = Picture(rng, w, h, mode, 0);
            unsigned long id = AddImage(a.app, w, h, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, p.data(), nullptr);
            std::vector<unsigned char> b = Block(a.app, id);
            uint32_t words[3];
            memcpy(words, b.data(), 12);
            size_t kept = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    uint32_t v = 0;
                    memcpy(&v, &p[y * RowOf(w, mode) + (size_t)x * BytesOf(mode)], BytesOf(mode));
                    // Key 0 and Picture never write 0 for an opaque pixel, so the non-zero pixels
                    // are exactly the ones the block must store.
                    kept += v != 0;
                }
            ASSERT_EQ(words[0], b.size()) << "mode " << mode << " seed " << seed;
            // The pixel section holds only the opaque pixels: total = 4 + pixel offset + kept*bpp.
            EXPECT_EQ(words[0], 4 + words[2] + kept * BytesOf(mode)) << "mode " << mode << " seed " << seed;
            // The control bytes start straight after h row entries.
            EXPECT_EQ(words[1], 8u * h);
            // And back: the pixels the bank gives out are the ones that went in.
            std::vector<unsigned char> back(GetImagePixels(a.app, id, 0, nullptr));
            GetImagePixels(a.app, id, 0, back.data());
            // Only w*bpp bytes of each row are compared, so padding is ignored.
            for (int y = 0; y < h; y++)
                ASSERT_EQ(memcmp(&back[y * RowOf(w, mode)], &p[y * RowOf(w, mode)], (size_t)w * BytesOf(mode)), 0)
                    << "mode " << mode << " seed " << seed << " row " << y;
        }
    }
}

TEST(CompressedImages, AColumnWindowStartsInsideACopyRun)
{
    // Skip 3, copy 4, skip 2, copy 1: columns 5 to 9 are the last two pixels of the first copy, two skipped, the last.
    App a(DISPLAY_MODE_256);
    const unsigned char row[] = {0, 0, 0, 11, 12, 13, 14, 0, 0, 15};
    unsigned long id = AddImage(a.app, 10, 1, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, row, nullptr);
    std::vector<unsigned char> b = Block(a.app, id);
    ASSERT_EQ(std::vector<unsigned char>(b.begin() + 12, b.begin() + 16), (std::vector<unsigned char>{3, 4, 2, 1}));
    cImageSurface* surface = NewImageSurface(a.app, ImageAt(a.app, id));
    ASSERT_TRUE(surface->IsCompressed());
    unsigned char out[5];
    // 99 marks every byte the blit leaves alone.
    memset(out, 99, sizeof out);
    cImageSurface target;
    ASSERT_TRUE(target.View(out, 5, 1, 8, a.app->palette, 0, false));
    // copyTransparent starts at source column 5, inside the copy run of 4: 13 and 14 land, the two
    // skipped pixels leave 99, and 15 lands last.
    surface->d.kernels->copyTransparent(&target.d, 0, 0, &surface->d, 5, 0, 5, 1);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5), (std::vector<unsigned char>{13, 14, 99, 99, 15}));
    // copyOpaque writes the skipped pixels as 0, the key value, instead of leaving the destination
    // as it was.
    surface->d.kernels->copyOpaque(&target.d, 0, 0, &surface->d, 5, 0, 5, 1);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5), (std::vector<unsigned char>{13, 14, 0, 0, 15}));
    surface->Destroy(1);
}

// The blit of a compressed image and of the same plain image onto equal destinations give equal bytes.
TEST(CompressedImages, BlitsMatchThePlainImageByteForByte)
{
    // Confirms that every one of the 400 seeds got through to the comparison.
    int cases = 0;
    for (unsigned seed = 0; seed < 400; seed++) {
        std::mt19937 rng(seed);
        int mode = kModes[rng() % 5];
        App a(mode);
        int w = 1 + (int)(rng() % 90), h = 1 + (int)(rng() % 12);
        // Two draws in three use key 0; otherwise a random colour, which each mode reduces to its
        // own native key.
        COLORREF key = rng() % 3 ? 0 : RGB(rng() % 256, rng() % 256, rng() % 256);
        unsigned long plainId = AddImage(a.app, w, h, 0, 0, 0, 0, key, 0, nullptr, nullptr);
        // The key as the image stores it, to make its pixels: an 8-bit search result, a reduced 15/16-bit colour.
        cCanvas plain;
        ASSERT_TRUE(CreateFromBankImage(a.app, plainId, &plain, 0));
        uint32_t native = (uint32_t)plain.GetTransparentNative();
        // Transparent runs must use the value the plain image treats as transparent, or the two
        // images would not mean the same pixels.
        std::vector<unsigned char> p = Picture(rng, w, h, mode, native);
        memcpy(ItemData(&ImageAt(a.app, plainId)->item), p.data(), p.size());
        unsigned long packedId = AddImage(a.app, w, h, 0, 0, 0, 0, key, IMAGE_STORE_COMPRESSED, p.data(), nullptr);
        cCanvas packed;
        ASSERT_TRUE(CreateFromBankImage(a.app, packedId, &packed, 0));
        ASSERT_TRUE(packed.backend->IsCompressed()) << "seed " << seed;

        cCanvas* prototype = nullptr;
        GetPrototype(&prototype, plain.GetDepth(), 0, 0);
        cCanvas one, two;
        int dw = 1 + (int)(rng() % 100), dh = 1 + (int)(rng() % 16);
        ASSERT_TRUE(one.CreateLike(dw, dh, prototype));
        ASSERT_TRUE(two.CreateLike(dw, dh, prototype));
        // Both 8-bit destinations get the application's palette, so any colour lookup an effect
        // makes is the same for both.
        if (plain.GetDepth() == 8) {
            one.SetPalette(a.app->palette, 0);
            two.SetPalette(a.app->palette, 0);
        }
        // Both destinations get the same random bytes over the whole pitch*dh buffer, so any byte
        // the two blits write differently shows up in the memcmp.
        unsigned char* r1 = one.backend->d.rowZero;
        unsigned char* r2 = two.backend->d.rowZero;
        size_t bytes = (size_t)one.backend->d.pitch * dh;
        for (size_t i = 0; i < bytes; i++)
            r1[i] = r2[i] = (unsigned char)rng();
        // Anywhere, partly outside on any edge, with a clip rectangle now and then; a source window too.
        int dx = (int)(rng() % (dw + 2 * w)) - w, dy = (int)(rng() % (dh + 2 * h)) - h;
        // The source window can run past the image's right or bottom edge (sx+bw up to 2w-1), so
        // source clipping is covered too.
        int sx = (int)(rng() % w), sy = (int)(rng() % h);
        int bw = 1 + (int)(rng() % w), bh = 1 + (int)(rng() % h);
        // One case in four sets the same clip rectangle on both destinations.
        if (rng() % 4 == 0) {
            one.SetClipRect(1, 1, dw - 1, dh - 1);
            two.SetClipRect(1, 1, dw - 1, dh - 1);
        }
        int blitMode = (int)(rng() % 2);
        // Effect 0 is listed three times, so 3 draws in 14 are plain copies.
        static const int kEffects[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
        int effect = kEffects[rng() % 14];
        // Half the parameters are 0 to 128; the rest are any 32-bit value.
        unsigned long parameter = rng() % 2 ? rng() % 129 : (unsigned long)rng();
        // The destination flags are either all clear or all set, the same on both.
        one.backend->d.flags = two.backend->d.flags = rng() % 2 ? 0 : 0xFF;
        int done1 = plain.Blit(&one, dx, dy, sx, sy, bw, bh, blitMode, effect, parameter, 0);
        int done2 = packed.Blit(&two, dx, dy, sx, sy, bw, bh, blitMode, effect, parameter, 0);
        ASSERT_EQ(done1, done2) << "seed " << seed;
        ASSERT_EQ(memcmp(r1, r2, bytes), 0) << "seed " << seed << " mode " << mode << " effect " << effect
                                            << " blit mode " << blitMode << " at " << dx << "," << dy;
        cases++;
    }
    EXPECT_EQ(cases, 400);
}

TEST(CompressedImages, ACompressedSurfaceIsABlitSourceOnly)
{
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        App a(mode);
        std::mt19937 rng(mode);
        // Key 0 pictures, seeded by the mode so that each mode's case can be replayed.
        std::vector<unsigned char> p = Picture(rng, 20, 6, mode, 0);
        unsigned long id = AddImage(a.app, 20, 6, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, p.data(), nullptr);
        cCanvas c, other;
        ASSERT_TRUE(CreateFromBankImage(a.app, id, &c, 0));
        ASSERT_TRUE(c.backend->IsCompressed());
        std::vector<unsigned char> before = Block(a.app, id);
        cCanvas* prototype = nullptr;
        GetPrototype(&prototype, c.GetDepth(), 0, 0);
        ASSERT_TRUE(other.CreateLike(20, 6, prototype));
        // Every operation that reads or writes pixels in place: none may reach a missing kernel or touch the block.
        c.SetPixel(1, 1, RGB(1, 2, 3));
        COLORREF colour = 0;
        c.GetPixel(1, 1, &colour);
        unsigned long raw = 0;
        c.GetPixelRaw(1, 1, &raw);
        c.FillRect(0, 0, 5, 5, RGB(9, 9, 9));
        c.MirrorHorizontalAll();
        c.MirrorVerticalAll();
        c.ReplaceColour(RGB(1, 1, 1), RGB(2, 2, 2));
        RECT r;
        c.GetContentRect(&r);
        c.IsBlank();
        c.MoveRect(0, 0, 2, 2, 5, 5);
        c.Rotate90(&other, 1);
        c.RotateTo(&other, 30, 1, 0, 0);
        c.StretchBlit(&other, 0, 0, 20, 6, 0, 0, 20, 6, 0, 0, 0, 1);
        c.StretchBlit(&other, 0, 0, 20, 6, 0, 0, 20, 6, 0, 0, 0, 0);
        c.ApplyFilter(&other, 0, 0, 0, 0, 20, 6, 3, 3, 1, 1, nullptr, nullptr);
        c.Blit(&other, 0, 0, 0, 0, 20, 6, 1, 0, 0, BLIT_SMOOTH_EDGES);
        c.OverlapsOpaque(&other, 0, 0, 0, 0, 20, 6);
        // Index maps and palettes apply only to 8-bit canvases.
        if (c.GetDepth() == 8) {
            unsigned char map[256] = {};
            c.ApplyIndexMap(map);
            c.SetPalette(a.app->palette, 1);
        }
        c.CreateAlphaPlane();
        other.Blit(&c, 0, 0, 0, 0, 20, 6, 0, 0, 0, 0);  // as a destination
        EXPECT_EQ(Block(a.app, id), before);
        // And as a source it still draws.
        EXPECT_TRUE(c.Blit(&other, 0, 0, 0, 0, 20, 6, 0, 0, 0, 0));
    }
}

}  // namespace
