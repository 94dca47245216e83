// The host-data checks of the bank on their own: packing and bounded unpacking, the 4-bit layouts, and the
// compressed blocks that are refused before anything reads them (every hostile kind, one case each).
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "banks/image_pack.h"

using namespace kx;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Pack(const Bytes& data, int method)
{
    Bytes out(PackUnits(nullptr, data.data(), data.size(), method));
    EXPECT_EQ(PackUnits(out.data(), data.data(), data.size(), method), out.size());
    return out;
}

TEST(ImagePack, RecordsAsWorkedOut)
{
    struct Case {
        Bytes data;
        int method;
        Bytes packed;
    } cases[] = {
        {{0x41, 0x41, 0x41, 0x42}, 1, {0x03, 0x41, 0x81, 0x42, 0x00}},
        {{0x41, 0x42, 0x43, 0x43, 0x43}, 1, {0x82, 0x41, 0x42, 0x03, 0x43, 0x00}},
        {{0x11, 0x11, 0x11, 0x11, 0x22, 0x22}, 2, {0x02, 0x11, 0x11, 0x81, 0x22, 0x22, 0x00}},
        // Two equal bytes do not start a run inside a literal; three do.
        {{1, 2, 2, 3}, 1, {0x84, 1, 2, 2, 3, 0x00}},
        // Several method bits: triples first. A short tail goes as one more, zero-padded unit.
        {{7, 7, 7, 7, 7, 7, 9}, 7, {0x02, 7, 7, 7, 0x81, 9, 0, 0, 0x00}},
        {{}, 1, {0x00}},
        {{5, 5}, 0, {0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pack(c.data, c.method), c.packed) << "method " << c.method << " size " << c.data.size();
    // Runs and literals stop at 127 units.
    Bytes same(300, 0xAA);
    EXPECT_EQ(Pack(same, 1), (Bytes{127, 0xAA, 127, 0xAA, 46, 0xAA, 0}));
}

TEST(ImagePack, UnpackingIsBoundedOnBothSides)
{
    unsigned char out[8];
    uint64_t written = 0;
    const unsigned char run[] = {0x02, 0xAB, 0x00};
    memset(out, 0, sizeof out);
    EXPECT_TRUE(UnpackUnits(out, sizeof out, run, sizeof run, 1, &written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(out[1], 0xAB);
    EXPECT_EQ(out[2], 0);
    EXPECT_TRUE(UnpackUnits(out, sizeof out, run, sizeof run, 0, &written));  // no method: nothing
    EXPECT_EQ(written, 0u);

    struct Case {
        Bytes packed;
        uint64_t capacity;
        int method;
    } refused[] = {
        {{0x09, 0xAB, 0x00}, 8, 1},           // a run past the end of the image
        {{0x85, 1, 2, 3, 4, 5, 0x00}, 4, 1},  // a literal past the end
        {{0x03, 1, 2}, 8, 2},                 // no closing zero byte
        {{0x83, 1, 2}, 8, 1},                 // a literal cut short
        {{0x02}, 8, 4},                       // a run without its unit
        {{0x05, 1, 2, 3, 0x00}, 12, 4},       // 15 bytes into 12
    };
    for (const Case& c : refused) {
        Bytes dst(c.capacity + 16, 0xEE);
        EXPECT_FALSE(UnpackUnits(dst.data(), c.capacity, c.packed.data(), c.packed.size(), c.method, &written))
            << c.packed.size();
        for (size_t i = c.capacity; i < dst.size(); i++)
            ASSERT_EQ(dst[i], 0xEE) << "written past the end at " << i;
    }
    // An empty literal is read as nothing, whatever follows.
    const unsigned char empties[] = {0x80, 0x80, 0x01, 7, 0x00};
    EXPECT_TRUE(UnpackUnits(out, 1, empties, sizeof empties, 1, &written));
    EXPECT_EQ(written, 1u);
}

TEST(ImagePack, RandomDataSurviveEveryMethod)
{
    for (unsigned seed = 0; seed < 200; seed++) {
        std::mt19937 rng(seed);
        Bytes data(rng() % 700);
        for (auto& b : data)
            b = (unsigned char)(rng() % 4 ? rng() % 3 : rng());
        for (int method : {1, 2, 4}) {
            Bytes packed = Pack(data, method);
            Bytes back(PackedCapacity(data.size(), method), 0xEE);
            uint64_t written = 0;
            ASSERT_TRUE(UnpackUnits(back.data(), back.size(), packed.data(), packed.size(), method, &written))
                << "seed " << seed << " method " << method;
            ASSERT_EQ(written, back.size());
            back.resize(data.size());
            ASSERT_EQ(back, data) << "seed " << seed << " method " << method;
        }
    }
}

TEST(ImagePack, FourBitSizes)
{
    EXPECT_EQ(FourBitSourceBytes(5, 3, 2, false), 12u);  // rows of 8 / 2 bytes
    EXPECT_EQ(FourBitSourceBytes(5, 3, 2, true), 24u);
    EXPECT_EQ(FourBitSourceBytes(17, 2, 5, false), 32u);  // v = 32: four planes of 4 bytes a row
    EXPECT_EQ(FourBitSourceBytes(17, 2, 5, true), 40u);
}

// A compressed block for rows given as lists of counts (skip, copy, ...), with `bpp`-byte pixels 0x11, 0x22, ...
Bytes Block(const std::vector<Bytes>& rows, int bpp)
{
    int h = (int)rows.size();
    Bytes control, pixels;
    std::vector<uint32_t> table;
    for (const Bytes& row : rows) {
        table.push_back(8 * h + (uint32_t)control.size());
        table.push_back(0);  // filled below, once the control bytes are all known
        for (size_t i = 0; i < row.size(); i++) {
            control.push_back(row[i]);
            if (i % 2 == 1)
                for (int k = 0; k < row[i] * bpp; k++)
                    pixels.push_back((unsigned char)(0x11 * (pixels.size() % 15 + 1)));
        }
    }
    uint32_t pixelBase = 8 * h + (uint32_t)control.size();
    uint32_t offset = pixelBase;
    for (int y = 0; y < h; y++) {
        table[2 * y + 1] = offset;
        for (size_t i = 1; i < rows[y].size(); i += 2)
            offset += rows[y][i] * bpp;
    }
    Bytes block(4);
    uint32_t total = 4 + pixelBase + (uint32_t)pixels.size();
    memcpy(block.data(), &total, 4);
    for (uint32_t v : table)
        block.insert(block.end(), (unsigned char*)&v, (unsigned char*)&v + 4);
    block.insert(block.end(), control.begin(), control.end());
    block.insert(block.end(), pixels.begin(), pixels.end());
    return block;
}

void Put(Bytes& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

TEST(CompressedBlocks, WellFormedBlocksPass)
{
    CompressedLayout layout;
    Bytes block = Block({{3, 4, 2, 1}, {10, 0}, {0, 10}}, 2);
    ASSERT_TRUE(CheckCompressedBlock(block.data(), block.size(), 10, 3, 2, &layout));
    EXPECT_EQ(layout.total, block.size());
    EXPECT_EQ(layout.controlEnd, 4u + 24 + 8);
    block = Block({{255, 0, 45, 0}}, 4);
    EXPECT_TRUE(CheckCompressedBlock(block.data(), block.size(), 300, 1, 4, &layout));
}

TEST(CompressedBlocks, HostileBlocksAreRefused)
{
    const Bytes good = Block({{1, 2, 1, 1}, {0, 5}}, 3);
    CompressedLayout layout;
    ASSERT_TRUE(CheckCompressedBlock(good.data(), good.size(), 5, 2, 3, &layout));
    struct Case {
        const char* what;
        void (*spoil)(Bytes&);
        int w;
    } cases[] = {
        {"total smaller than the row table", [](Bytes& b) { Put(b, 0, 12); }, 5},
        {"total beyond the data", [](Bytes& b) { Put(b, 0, (uint32_t)b.size() + 1); }, 5},
        {"pixel bytes start before the control bytes", [](Bytes& b) { Put(b, 8, 4); }, 5},
        {"pixel bytes start beyond the block", [](Bytes& b) { Put(b, 8, 0x7FFFFFF0); }, 5},
        {"a control offset inside the row table", [](Bytes& b) { Put(b, 12, 0); }, 5},
        {"a control offset among the pixels", [](Bytes& b) { Put(b, 12, 16 + 7); }, 5},
        {"a pixel offset beyond the block", [](Bytes& b) { Put(b, 16, 0xFFFFFFF0); }, 5},
        {"a row that covers more than the width", [](Bytes& b) { b[4 + 16 + 4 + 1] = 6; }, 5},
        {"a copy run beyond the pixel bytes", [](Bytes& b) { Put(b, 16, (uint32_t)b.size() - 4 - 6); }, 5},
        {"a row whose counts never reach the width", [](Bytes& b) { (void)b; }, 6},
        {"zero pairs up to the end of the control bytes",
         [](Bytes& b) {
             for (int i = 0; i < 6; i++)
                 b[4 + 16 + i] = 0;
         },
         5},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.spoil(b);
        EXPECT_FALSE(CheckCompressedBlock(b.data(), b.size(), c.w, 2, 3, &layout)) << c.what;
    }
    EXPECT_FALSE(CheckCompressedBlock(good.data(), 8, 5, 2, 3, &layout)) << "shorter than a header";
    EXPECT_FALSE(CheckCompressedBlock(good.data(), good.size(), 5, 2, 5, &layout)) << "five bytes a pixel";
}

}  // namespace
