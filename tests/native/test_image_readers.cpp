// The code image files go through before any canvas sees them, without <windows.h>: the image filters' row
// conversion between formats and the sample plug-ins' BMP and PNG readers, on files made here in memory. Built
// natively with the sanitizers, so an over-read of a row, a palette or a header is a failure.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bmp_format.h"
#include "filters/line_conversion.h"
#include "png_format.h"

using kx::ConvertImageLine;
using kx::LineConversion;
using kx::PaletteEntryBytes;

namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian, the byte order of every BMP header field written below.
void Put16(Bytes& b, size_t at, unsigned v) { b[at] = (unsigned char)v, b[at + 1] = (unsigned char)(v >> 8); }
// The low half goes at `at` and the high half at `at + 2`, so 0x00012345 becomes 45 23 01 00.
void Put32(Bytes& b, size_t at, uint32_t v) { Put16(b, at, v & 0xFFFF), Put16(b, at + 2, v >> 16); }

// ---- row conversion ----

struct ConvertCase {
    const char* what;
    // Depths in bits per pixel, where 15 is 5-5-5 and 16 is 5-6-5.
    int depth, outDepth;
    Bytes in;
    Bytes out;
};

TEST(LineConversion, BetweenFormatsBitExact)
{
    // Static with 256 entries so that index 255 reads inside the table. Entry 1 {0x12, 0x34, 0x56}
    // comes out as 56 34 12: the entry's first byte is written last, in blue-green-red order.
    static PaletteEntryBytes palette[256] = {};
    palette[1] = {0x12, 0x34, 0x56, 0};
    palette[255] = {0xFF, 0x80, 0x01, 0};
    // Worked case: 0x7FFF in 5-5-5 has every channel at 31. Green 31 shifted up becomes 62 in
    // 5-6-5, giving 0xF800 | 0x7C0 | 0x1F = 0xFFDF, stored as DF FF. For 24 to 5-6-5, red 0xF8>>3
    // = 31, green 0x04>>2 = 1 and blue 0x08>>3 = 1 give 0xF821, stored as 21 F8.
    const ConvertCase cases[] = {
        {"5-5-5 to 5-6-5: green gains a low 0", 15, 16, {0xFF, 0x7F}, {0xDF, 0xFF}},
        {"5-6-5 to 5-5-5: green loses its low bit", 16, 15, {0xFF, 0xFF}, {0xFF, 0x7F}},
        {"24 to 5-6-5", 24, 16, {0x08, 0x04, 0xF8}, {0x21, 0xF8}},
        {"24 to 5-5-5", 24, 15, {0x08, 0x08, 0xF8}, {0x21, 0x7C}},
        {"32 to 24 drops the fourth byte", 32, 24, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
        {"24 to 32 adds a zero byte", 24, 32, {1, 2, 3}, {1, 2, 3, 0}},
        {"8 to 24 through the palette, index 255 too", 8, 24, {1, 255}, {0x56, 0x34, 0x12, 0x01, 0x80, 0xFF}},
        {"5-6-5 to 32 widens by a shift", 16, 32, {0xFF, 0xFF}, {0xF8, 0xFC, 0xF8, 0}},
        {"same depth copies", 24, 24, {9, 8, 7}, {9, 8, 7}},
    };
    for (const ConvertCase& c : cases) {
        // Only the source palette is given; the target palette, its count and the inverse cache
        // stay null for these depth pairs.
        LineConversion lc = {c.depth, c.outDepth, palette, nullptr, 0, nullptr, nullptr};
        // Pixel count from the input length: one byte per pixel at 8 bits, two at 15 or 16,
        // otherwise depth/8. The 32-bit case has 8 bytes, so 2 pixels.
        int count = (int)c.in.size() / (c.depth == 8 ? 1 : c.depth == 15 || c.depth == 16 ? 2 : c.depth / 8);
        // The output is sized exactly to the expected bytes, so a write past the end trips the
        // sanitizer, and a byte left unwritten stays 0xEE and fails the comparison.
        Bytes out(c.out.size(), 0xEE);
        ConvertImageLine(lc, out.data(), c.in.data(), count);
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST(LineConversion, ToPaletteSearchesOncePerCacheCell)
{
    // The first byte is red: the cache key for red 0xF8 maps to index 1, and pure blue maps to
    // index 2.
    PaletteEntryBytes target[3] = {{0, 0, 0, 0}, {0xF8, 0, 0, 0}, {0, 0, 0xF8, 0}};
    // Every cell starts as not computed, so the first pixel of each colour triggers a palette
    // search.
    Bytes cache(kx::IMAGE_INVERSE_CACHE_BYTES, kx::IMAGE_CELL_NOT_COMPUTED);
    LineConversion lc = {15, 8, nullptr, target, 3, nullptr, cache.data()};
    // Red, blue and red again with the 5-5-5 top bit set: that bit is no colour and must not reach the key.
    Bytes in = {0x00, 0x7C, 0x1F, 0x00, 0x00, 0xFC};
    Bytes out(3, 0xEE);
    ConvertImageLine(lc, out.data(), in.data(), 3);
    EXPECT_EQ(out, (Bytes{1, 2, 1}));
    // Red 31 widened to 0xF8 is the key; both red pixels must land on this one cell.
    EXPECT_EQ(cache[kx::ImageCacheKey(0xF8, 0, 0)], 1);
    // A cell once searched answers from the cache, even where the palette has changed since.
    target[1] = {0, 0xF8, 0, 0};
    // Only the first, red pixel is converted. It still gets 1 from the cache although entry 1 is
    // now green.
    ConvertImageLine(lc, out.data(), in.data(), 1);
    EXPECT_EQ(out[0], 1);
}

TEST(LineConversion, MissingTablesOrUnknownDepthsWriteNothing)
{
    // 8 to 24 without a source palette, 24 to 8 without a target palette or cache, and 12 as a
    // depth that has no conversion.
    const int depthPairs[][2] = {{8, 24}, {24, 8}, {12, 24}, {24, 12}};
    for (auto& p : depthPairs) {
        LineConversion lc = {p[0], p[1], nullptr, nullptr, 0, nullptr, nullptr};
        Bytes in(16, 0x55), out(16, 0xEE);
        ConvertImageLine(lc, out.data(), in.data(), 4);
        // The output must stay all 0xEE: nothing is written.
        EXPECT_EQ(out, Bytes(16, 0xEE)) << p[0] << " to " << p[1];
    }
}

TEST(LineConversion, NearestImageColourTakesTheFirstOfEquals)
{
    // Entries 1 and 3 are equal, so a tie between them must go to the lower index.
    PaletteEntryBytes e[4] = {{10, 10, 10, 0}, {20, 20, 20, 0}, {0, 0, 0, 0}, {20, 20, 20, 0}};
    // (15,15,15) is as far from entry 0 as from entries 1 and 3, and entry 0 wins as the first.
    // With a count of 0 the answer is 0.
    EXPECT_EQ(kx::NearestImageColour(e, 4, 15, 15, 15), 0);
    EXPECT_EQ(kx::NearestImageColour(e, 4, 19, 20, 20), 1);
    EXPECT_EQ(kx::NearestImageColour(e, 4, 0, 0, 0), 2);
    EXPECT_EQ(kx::NearestImageColour(e, 0, 1, 2, 3), 0);
}

// ---- BMP ----

// A bitmap file: 40-byte info header (or `infoSize`), `colours` palette entries, rows of `rowBytes` bytes.
Bytes Bitmap(int w, int h, int bits, uint32_t compression, int colours, int rows, int rowBytes,
             uint32_t infoSize = 40, const uint32_t* masks = nullptr, int maskCount = 0)
{
    // With compression 3 (bit fields) and a 40-byte info header, three 4-byte masks follow the
    // header. Headers of 52 bytes or more hold the masks themselves.
    size_t masksAfter = compression == 3 && infoSize < 52 ? 12 : 0;
    // Worked case: the 1-bit file with masks has 14 + 40 + 12 + 2*4 = 74, and its palette starts
    // at 66.
    size_t offset = 14 + infoSize + masksAfter + (size_t)colours * 4;
    // Room for every field written below even where the info header claims to be shorter.
    Bytes b(std::max<size_t>(offset, 14 + 56) + (size_t)rows * rowBytes, 0);
    b[0] = 'B', b[1] = 'M';
    // File size at 2 and pixel data offset at 10. The info header starts at 14: its size at 14,
    // width at 18, signed height at 22, planes at 26, bits at 28, compression at 30 and colours
    // used at 46.
    Put32(b, 2, (uint32_t)b.size());
    Put32(b, 10, (uint32_t)offset);
    Put32(b, 14, infoSize);
    Put32(b, 18, (uint32_t)w);
    Put32(b, 22, (uint32_t)h);
    Put16(b, 26, 1);
    Put16(b, 28, (unsigned)bits);
    Put32(b, 30, compression);
    Put32(b, 46, (uint32_t)colours);
    // The masks go at 54, right after a 40-byte header; for a 108-byte header this is where the
    // header's own mask fields lie.
    for (int i = 0; i < maskCount; ++i)
        Put32(b, 54 + 4 * i, masks[i]);
    return b;
}

int ReadHead(const Bytes& file, bmp::Header* h)
{
    // Starts from the file header. HeadBytes answers how many bytes it needs given `have`, and the
    // loop repeats until the need is met. Passing the file's end or MAX_HEAD_BYTES, or a need of
    // 0, counts as refused.
    int have = 0, need = bmp::FILE_HEAD_BYTES;
    while (have < need) {
        if ((size_t)need > file.size() || need > bmp::MAX_HEAD_BYTES)
            return 0;
        have = need;
        need = bmp::HeadBytes(file.data(), have);
        if (need == 0)
            return 0;
    }
    return bmp::ParseHead(file.data(), h);
}

TEST(BmpFormat, HeadersOfTheReadableKinds)
{
    const uint32_t masks565[3] = {0xF800, 0x7E0, 0x1F}, masksAlpha[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    struct Case {
        const char* what;
        Bytes file;
        int depth, bottomUp, hasAlpha, paletteCount, paletteAt;
    } cases[] = {
        {"8 bits, bottom-up, 256 colours", Bitmap(3, 2, 8, 0, 256, 2, 4), 8, 1, 0, 256, 54},
        {"negative height: top-down", Bitmap(3, -2, 24, 0, 0, 2, 12), 24, 0, 0, 0, 0},
        {"4 bits, colours used 0: all 16", Bitmap(5, 1, 4, 0, 0, 1, 4), 8, 1, 0, 16, 54},
        {"16 bits without masks: 5-5-5", Bitmap(2, 1, 16, 0, 0, 1, 4), 15, 1, 0, 0, 0},
        {"16 bits, 5-6-5 masks after the header", Bitmap(2, 1, 16, 3, 0, 1, 4, 40, masks565, 3), 16, 1, 0, 0, 0},
        {"32 bits, alpha mask in a v4 header", Bitmap(2, 1, 32, 3, 0, 1, 8, 108, masksAlpha, 4), 32, 1, 1, 0, 0},
        {"1 bit with masks after the header: palette after them", Bitmap(9, 1, 1, 3, 2, 1, 4), 8, 1, 0, 2, 66},
    };
    for (const Case& c : cases) {
        bmp::Header h;
        ASSERT_TRUE(ReadHead(c.file, &h)) << c.what;
        EXPECT_EQ(h.depth, c.depth) << c.what;
        EXPECT_EQ(h.bottomUp, c.bottomUp) << c.what;
        EXPECT_EQ(h.hasAlpha, c.hasAlpha) << c.what;
        // The cases use heights 2, -2 and 1. Only height 1 has a low byte of 1, so the expected
        // height is 1 there and 2 otherwise, which means -2 must come back as 2.
        EXPECT_EQ(h.height, 2 - (c.file[22] == 1)) << c.what;
        if (c.paletteCount) {
            EXPECT_EQ(h.paletteCount, c.paletteCount) << c.what;
            EXPECT_EQ(h.paletteAt, c.paletteAt) << c.what;
        }
    }
}

TEST(BmpFormat, RefusesWhatItDoesNotRead)
{
    const uint32_t masksOdd[3] = {0xF00, 0xF0, 0xF};
    Bytes notBm = Bitmap(1, 1, 24, 0, 0, 1, 4);
    notBm[1] = 'X';
    Bytes smallInfo = Bitmap(1, 1, 24, 0, 0, 1, 4, 12);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"no BM", notBm},
        {"core header", smallInfo},
        {"run-length", Bitmap(1, 1, 8, 1, 2, 1, 4)},
        {"zero width", Bitmap(0, 1, 24, 0, 0, 1, 4)},
        {"zero height", Bitmap(1, 0, 24, 0, 0, 1, 4)},
        {"too wide", Bitmap(bmp::MAX_SIDE + 1, 1, 24, 0, 0, 0, 0)},
        {"too tall, top-down", Bitmap(1, -bmp::MAX_SIDE - 1, 24, 0, 0, 0, 0)},
        {"2 bits", Bitmap(1, 1, 2, 0, 4, 1, 4)},
        {"16 bits with masks of no format", Bitmap(1, 1, 16, 3, 0, 1, 4, 40, masksOdd, 3)},
    };
    for (const Case& c : cases) {
        bmp::Header h;
        EXPECT_FALSE(ReadHead(c.file, &h)) << c.what;
    }
    // With fewer bytes than the file header, HeadBytes refuses outright.
    EXPECT_EQ(bmp::HeadBytes(notBm.data(), bmp::FILE_HEAD_BYTES - 1), 0) << "fewer bytes than the file header";
}

TEST(BmpFormat, PaletteCountNeverPassesTheDepth)
{
    Bytes file = Bitmap(1, 1, 4, 0, 0, 1, 4);
    // Offset 46 is the colours-used field.
    Put32(file, 46, 1000);  // more colours than 4 bits can index
    bmp::Header h;
    ASSERT_TRUE(ReadHead(file, &h));
    // 1000 is cut to the 1 << 4 = 16 colours that 4 bits can index, while 3 is kept as it is.
    EXPECT_EQ(h.paletteCount, 16);
    Put32(file, 46, 3);
    ASSERT_TRUE(ReadHead(file, &h));
    EXPECT_EQ(h.paletteCount, 3);
}

TEST(BmpFormat, RowsOfOneAndFourBitsExpandToIndices)
{
    // Only width and bits are set; the rest of the header stays zero.
    bmp::Header h = {};
    h.width = 9;
    h.bits = 1;
    // 0xA5 is 10100101 and the top bit of 0x80 is 1, giving nine indices most significant bit
    // first. The 0xFF bytes are row padding past the width.
    unsigned char stored[4] = {0xA5, 0x80, 0xFF, 0xFF}, expanded[9];
    EXPECT_EQ(bmp::PixelRow(h, stored, expanded), expanded);
    EXPECT_EQ(Bytes(expanded, expanded + 9), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1}));
    h.width = 3;
    h.bits = 4;
    // 0x1F gives 1 then 15, and the high nibble of 0x70 gives 7; its low nibble lies past width 3.
    unsigned char stored4[4] = {0x1F, 0x70, 0xFF, 0xFF};
    bmp::PixelRow(h, stored4, expanded);
    EXPECT_EQ(Bytes(expanded, expanded + 3), (Bytes{1, 15, 7}));
    h.bits = 24;
    // At 24 bits no expansion happens and the stored pointer itself comes back.
    EXPECT_EQ(bmp::PixelRow(h, stored, expanded), stored) << "whole bytes pass as they are";
    h.width = 2;
    h.bits = 32;
    // Alpha is the fourth byte of each 32-bit pixel: 40 and 80.
    unsigned char pixels[8] = {1, 2, 3, 40, 5, 6, 7, 80}, alpha[2];
    bmp::AlphaRow(h, pixels, alpha);
    EXPECT_EQ(Bytes(alpha, alpha + 2), (Bytes{40, 80}));
}

// ---- PNG ----

void Chunk(Bytes& file, const char* type, const Bytes& data)
{
    // Chunk layout: 4-byte big-endian length, 4-byte type, the data, then a big-endian CRC.
    size_t at = file.size();
    file.resize(at + 12 + data.size());
    for (int k = 0; k < 4; ++k)
        file[at + k] = (unsigned char)(data.size() >> (24 - 8 * k));
    memcpy(&file[at + 4], type, 4);
    if (!data.empty())
        memcpy(&file[at + 8], data.data(), data.size());
    // zlib's crc32 runs over the type and the data, not over the length.
    uLong crc = crc32(0, &file[at + 4], (uInt)(4 + data.size()));
    for (int k = 0; k < 4; ++k)
        file[at + 8 + data.size() + k] = (unsigned char)(crc >> (24 - 8 * k));
}

// A PNG of 8-bit samples: colour type 2 (RGB), 6 (RGBA) or 3 (indices, with `plte` and optional `trns`).
Bytes Png(int w, int h, int colourType, const Bytes& samples, const Bytes& plte = {}, const Bytes& trns = {})
{
    Bytes file(png::kSignature, png::kSignature + 8);
    Bytes ihdr(13, 0);
    for (int k = 0; k < 4; ++k)
        ihdr[k] = (unsigned char)(w >> (24 - 8 * k)), ihdr[4 + k] = (unsigned char)(h >> (24 - 8 * k));
    ihdr[8] = 8;
    ihdr[9] = (unsigned char)colourType;
    Chunk(file, "IHDR", ihdr);
    if (!plte.empty())
        Chunk(file, "PLTE", plte);
    if (!trns.empty())
        Chunk(file, "tRNS", trns);
    // Bytes per pixel: 3 for RGB, 4 for RGBA and 1 for an index.
    size_t perPixel = colourType == 2 ? 3 : colourType == 6 ? 4 : 1;
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        // Each row begins with filter type 0, so the samples pass unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + (ptrdiff_t)(y * w * perPixel),
                   samples.begin() + (ptrdiff_t)((y + 1) * w * perPixel));
    }
    // Compressed into a buffer of zlib's worst-case size, then trimmed to the length compress
    // reports.
    Bytes packed(compressBound(raw.size()));
    uLongf n = packed.size();
    compress(packed.data(), &n, raw.data(), raw.size());
    packed.resize(n);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    return file;
}

// The first row of a one-row file as the plug-in makes it, and its alpha bytes; false where reading fails.
bool FirstRow(const Bytes& file, png::Info* info, Bytes* row, Bytes* alpha)
{
    if (!png::ReadInfo(file.data(), (int)file.size(), info))
        return false;
    int w = 0, h = 0;
    unsigned char* rgba = png::DecodePixels(file.data(), (int)file.size(), &w, &h);
    if (!rgba)
        return false;
    // One row of depth/8 bytes per pixel, filled with 0xEE so that any byte PixelRow leaves
    // unwritten shows up.
    row->assign((size_t)w * (info->depth / 8), 0xEE);
    alpha->assign((size_t)w, 0xEE);
    int last = 0;
    png::PixelRow(*info, rgba, w, row->data(), alpha->data(), &last);
    png::FreePixels(rgba);
    return true;
}

TEST(PngFormat, PaletteImagesKeepTheirIndicesAndTransparency)
{
    // Three RGB entries of three bytes each, with tRNS giving one alpha per index.
    Bytes plte = {10, 20, 30, 40, 50, 60, 10, 20, 30};  // entries 0 and 2 alike but for their alpha
    Bytes trns = {255, 128, 0};
    png::Info info;
    Bytes row, alpha;
    ASSERT_TRUE(FirstRow(Png(3, 1, 3, {2, 1, 0}, plte, trns), &info, &row, &alpha));
    EXPECT_EQ(info.depth, 8);
    EXPECT_EQ(info.paletteCount, 3);
    EXPECT_TRUE(info.hasAlpha);
    EXPECT_EQ(row, (Bytes{2, 1, 0}));
    // Indices 2, 1 and 0 take the tRNS alphas 0, 128 and 255.
    EXPECT_EQ(alpha, (Bytes{0, 128, 255}));
}

TEST(PngFormat, ColourImagesBecomeBlueGreenRed)
{
    png::Info info;
    Bytes row, alpha;
    ASSERT_TRUE(FirstRow(Png(2, 1, 6, {1, 2, 3, 4, 5, 6, 7, 8}), &info, &row, &alpha));
    EXPECT_EQ(info.depth, 32);
    // RGBA 1,2,3,4 becomes 3,2,1 with a zero fourth byte, and the alpha 4 moves to the separate
    // alpha row.
    EXPECT_EQ(row, (Bytes{3, 2, 1, 0, 7, 6, 5, 0}));
    EXPECT_EQ(alpha, (Bytes{4, 8}));
}

// An empty image data chunk first is legal; the decoder once copied it into a buffer it did not have yet.
TEST(PngFormat, EmptyFirstImageDataChunk)
{
    Bytes file = Png(2, 1, 2, {1, 2, 3, 4, 5, 6});
    Bytes empty;
    Chunk(empty, "IDAT", {});
    // The 8-byte signature plus the 25-byte IHDR chunk (12 + 13). With no PLTE or tRNS, the IDAT
    // chunk starts here.
    size_t idat = 8 + 25;
    file.insert(file.begin() + (ptrdiff_t)idat, empty.begin(), empty.end());
    png::Info info;
    ASSERT_TRUE(png::ReadInfo(file.data(), (int)file.size(), &info));
    int w = 0, h = 0;
    unsigned char* rgba = png::DecodePixels(file.data(), (int)file.size(), &w, &h);
    ASSERT_TRUE(rgba);
    // RGB samples come back as RGBA with alpha 255.
    EXPECT_EQ(Bytes(rgba, rgba + 8), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
    png::FreePixels(rgba);
}

// A damaged length of the image data once made the decoder ask for up to 2 GiB for a file of a few bytes (this
// program's allocator refuses anything above 256 MiB: see the end of the file).
TEST(PngFormat, ImageDataLongerThanTheFileAllocatesNothing)
{
    Bytes file = Png(2, 1, 2, {1, 2, 3, 4, 5, 6});
    size_t idat = 8 + 25;
    ASSERT_EQ(memcmp(&file[idat + 4], "IDAT", 4), 0);
    // The big-endian length becomes 0x7FFFFF00, close to 2 GiB, far beyond the file's size.
    file[idat] = 0x7F, file[idat + 1] = 0xFF, file[idat + 2] = 0xFF, file[idat + 3] = 0x00;
    png::Info info;
    EXPECT_TRUE(png::ReadInfo(file.data(), (int)file.size(), &info)) << "the header itself is sound";
    int w = 0, h = 0;
    EXPECT_EQ(png::DecodePixels(file.data(), (int)file.size(), &w, &h), nullptr);
    Bytes noEnd = Png(2, 1, 2, {1, 2, 3, 4, 5, 6});
    // Cuts off the last 12 bytes, the data-less IEND chunk.
    noEnd.resize(noEnd.size() - 12);
    EXPECT_EQ(png::DecodePixels(noEnd.data(), (int)noEnd.size(), &w, &h), nullptr) << "no end chunk";
}

TEST(PngFormat, RefusesDamagedHeadersAndChunks)
{
    Bytes good = Png(1, 1, 3, {0}, {1, 2, 3});
    png::Info info;
    ASSERT_TRUE(png::ReadInfo(good.data(), (int)good.size(), &info));
    Bytes noPalette = Png(1, 1, 3, {0});
    Bytes longChunk = good;
    // The PLTE chunk starts at 33, right after IHDR, and byte 36 is the low byte of its length, so
    // 3 becomes 255.
    longChunk[33 + 3] = 0xFF;  // the PLTE chunk claims more bytes than the file has
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    Bytes wide = Png(1, 1, 2, {0, 0, 0});
    // The IHDR width at bytes 16 to 19, big-endian 0x00004001.
    wide[16] = 0, wide[17] = 0, wide[18] = 0x40, wide[19] = 0x01;  // 16385 pixels wide
    for (const Bytes* f : {&noPalette, &longChunk, &badSignature, &wide})
        EXPECT_FALSE(png::ReadInfo(f->data(), (int)f->size(), &info));
    // A file shorter than MIN_FILE_BYTES is refused even when its bytes are good.
    EXPECT_FALSE(png::ReadInfo(good.data(), png::MIN_FILE_BYTES - 1, &info)) << "shorter than signature and IHDR";
}

}  // namespace

// Any allocation above 256 MiB is a fault of the code under test here (AddressSanitizer reports it and stops).
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer reads these default options at start-up; any allocation above 256 MiB is
    // reported and stops the program.
    return "max_allocation_size_mb=256";
}
