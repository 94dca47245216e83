// The kernel tables and the plain kernels: worked pixel cases per format, and random surfaces compared byte for
// byte with the one-pixel-at-a-time reference in reference.h, with every feature-bit combination, both row orders,
// odd alignments and guard bytes around every rectangle.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernel_set.h"
#include "kernels/plane_kernels.h"
#include "fenced_surface.h"
#include "random_cases.h"
#include "reference.h"

using namespace kx;
using ref::BiasedByte;
using ref::CompareUnderFeatureSets;
using ref::ExpectOnlyRectChanged;
using ref::FencedSurface;
using ref::kDepths;
using ref::kFeatureSets;

namespace {

// Entry 0 black; some entries repeated so that ties between equally near entries are exercised.
SharedPalette* TestPalette()
{
    static PaletteColours palette = [] {
        PaletteColours p{};
        p.version = 0x300;
        p.count = 256;
        std::mt19937 rng(1234);
        for (int i = 1; i < 256; i++) {
            p.entries[i].peRed = (uint8_t)rng();
            p.entries[i].peGreen = (uint8_t)rng();
            p.entries[i].peBlue = (uint8_t)rng();
        }
        for (int i = 200; i < 216; i++)
            p.entries[i] = p.entries[i - 100];
        p.entries[7] = {5, 0, 0, 0};
        p.entries[9] = {0x80, 0x80, 0x80, 0};
        return p;
    }();
    return AsSharedPalette(&palette);
}

unsigned long KX_STDCALL MixColours(unsigned long destination, unsigned long source, void* user)
{
    // Uses every bit of both colours and returns high bits that the kernels must drop.
    return (destination ^ (source * 3u)) + (unsigned long)(uintptr_t)user;
}

// ---------------------------------------------------------------------------------------------------------------
// The tables

// Every slot a caller reaches today is filled in every format; an index outside the formats has no table.
TEST(KernelTables, SlotsOfEveryFormat)
{
    for (int f = 0; f < 5; f++) {
        SCOPED_TRACE(kDepths[f]);
        const BlitKernelSet* k = StandardKernels(f);
        ASSERT_TRUE(k);
        EXPECT_TRUE(k->setPixel && k->getPixel && k->fill && k->copyTransparent && k->copyOpaque);
        EXPECT_TRUE(k->callbackTransparent && k->callbackOpaque && k->mirrorRows && k->replaceColour);
        EXPECT_TRUE(k->copyTransparentInk && k->copyOpaqueInk && k->convert);
        EXPECT_TRUE(CompressedSourceKernels(f));
    }
    EXPECT_EQ(StandardKernels(5), nullptr);
    EXPECT_EQ(StandardKernels(-1), nullptr);
}

#ifdef KX_CHECK_KERNEL_CONTRACTS
// Where contracts are checked, a call outside one ends the process naming the broken condition, instead of writing
// past the rows (here into the fence) or carrying on as if nothing happened.
TEST(KernelContract, ARectanglePastTheEdgeEndsTheProcess)
{
    FencedSurface s(16, 4, 2, false, 0, 0, TestPalette());
    EXPECT_DEATH(s.d.kernels->fill(&s.d, 2, 1, s.d.rowStep, 3, 1, 0xFFFFFF), "kernel contract broken: InsideSurface");
}
#endif

TEST(KernelTables, FormatIndexOfEveryDepth)
{
    for (int depth = 0; depth <= 32; depth++) {
        int expected = depth <= 8 ? 0 : depth <= 15 ? 1 : depth == 16 ? 2 : depth <= 24 ? 3 : 4;
        EXPECT_EQ(FormatIndexOfDepth(depth), expected) << depth;
    }
    for (int f = 0; f < 5; f++)
        EXPECT_EQ(FormatIndexOfDepth(kDepthOfFormat[f]), f);
}

unsigned long KX_CDECL Brighten(unsigned long*, unsigned long*, void*) { return 0xFFFFFF; }

// The null tables: every slot of a surface without pixels can be called with arguments that would make a real
// kernel write, and nothing changes - not the pixels, not the alpha plane, not the bounds it was handed.
TEST(NullTables, EverySlotIsCallableAndTouchesNothing)
{
    std::mt19937 rng(7);
    FencedSurface s(32, 6, 4, false, 2, 1, TestPalette()), other(32, 6, 4, true, 0, 3, TestPalette());
    s.Randomise(rng);
    s.AddAlpha(rng, false);
    other.Randomise(rng);
    other.AddAlpha(rng, true);
    const std::vector<uint8_t> before = s.Snapshot(), alphaBefore = s.Alpha();

    const BlitKernelSet* k = NullKernels();
    ASSERT_NE(k, nullptr);
    SurfaceDesc* d = &s.d;
    k->setPixel(d, 1, 1, 0x030201);
    EXPECT_EQ(k->getPixel(d, 1, 1), 0u);
    k->fill(d, 0, 0, d->rowStep, 6, 4, 0x123456);
    k->copyTransparent(d, 0, 0, &other.d, 0, 0, 6, 4);
    k->copyTransparentInk(d, 0, 0, &other.d, 0, 0, 6, 4, 1, 64);
    k->copyOpaque(d, 0, 0, &other.d, 0, 0, 6, 4);
    k->copyOpaqueInk(d, 0, 0, &other.d, 0, 0, 6, 4, 3, 0);
    k->callbackTransparent(d, 0, 0, &other.d, 0, 0, 6, 4, MixColours, nullptr);
    k->callbackOpaque(d, 0, 0, &other.d, 0, 0, 6, 4, MixColours, nullptr);
    k->mirrorRows(d, 0, 0, d->rowStep, 6, 4);
    k->replaceColour(d, 0, 0, 6, 4, 24, 0xFFFFFF, s.Pixel(0, 0));
    k->convert(d, 0, 0, 24, &other.d, 0, 0, 6, 4);
    uint8_t out[64] = {};
    k->compressedSize(out, d->rowZero, 6, 4, d->pitch, 0);
    k->compress(out, d->rowZero, 6, 4, d->pitch, 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 64), std::vector<uint8_t>(64, 0));

    // The plane tables' null member, and what an index outside the formats or a surface of depth 0 is given.
    SurfaceDesc noFormat{};
    for (const PlaneKernelSet* p : {NullPlaneKernels(), PlaneKernels(-1), PlaneKernels(FORMAT_COUNT),
                                    PixelPlaneKernels(&noFormat)}) {
        ASSERT_NE(p, nullptr);
        p->quarterTurn(d->rowZero, d->rowStep, other.d.rowZero, other.d.rowStep, 4, 4, 1);
        RotateSampling turn{0.6, 0.8, 6, 4, 6, 4, 1, 0, 0};
        p->rotate(d, &other.d, &turn);
        p->move(d->rowZero, d->rowStep, 0, 0, 1, 1, 4, 3);
        p->flipRows(d->rowZero, d->rowStep, 0, 0, 6, 4);
        p->mirrorRows(d->alphaRowZero, d->alphaRowStep, 0, 0, 6, 4);
        p->copyRows(d->alphaRowZero, d->alphaRowStep, 0, 0, other.d.alphaRowZero, other.d.alphaRowStep, 0, 0, 6, 4);
        int bounds[4] = {-7, -7, -7, -7};
        EXPECT_EQ(p->findContent(d, 0, 0, 6, 4, 0, bounds), -1) << "no answer is no content";
        EXPECT_EQ(bounds[0], -7);
        int first[3] = {0, 1, 2}, count[3] = {1, 1, 1};
        int32_t weights[3] = {65536, 65536, 65536};
        ContributionTable table{3, 1, first, count, weights};
        p->resampleLine(other.d.rowZero, 3, d->rowZero, 3, &table, nullptr);
        EXPECT_EQ(p->findOverlap(d, 0, 0, &other.d, 0, 0, 6, 4), -1);
        uint8_t map[256];
        for (int i = 0; i < 256; i++)
            map[i] = (uint8_t)(255 - i);
        p->remap(d->rowZero, d->rowStep, 0, 0, 24, 4, map);
        unsigned long snapshot[2 * 7 * 5 + 2], *blocks = snapshot + 70;
        FilterWalk walk{0, 0, 0, 0, 4, 2, 1, 1, 0, 0, 1, 1, 7, 5, {0, 0, 6, 4}, {0, 0, 6, 4},
                        snapshot, snapshot + 35, blocks, blocks + 1};
        p->filter(d, &other.d, &walk, Brighten, nullptr);
        p->stretchRow(other.d.rowZero, d->rowZero, 6, 4, 0x10000 * 4 / 6);
        p->stretchRowClipped(other.d.rowZero, d->rowZero, 6, 4, 0x10000 * 4 / 6, 0, 0, 4);
    }
    EXPECT_EQ(s.Snapshot(), before);
    EXPECT_EQ(s.Alpha(), alphaBefore);
}

// ---------------------------------------------------------------------------------------------------------------
// Pixel access: bytes before, colour written, bytes after, colour read back.

struct PixelCase {
    const char* name;
    int depth;
    uint32_t before;    // the pixel's bytes before, little-endian
    uint32_t colour;    // written with SetPixel
    uint32_t after;     // the pixel's bytes after
    uint32_t readBack;  // GetPixel afterwards
};

const PixelCase kPixelCases[] = {
    {"index_given_directly", 8, 0x00, 0x01000005, 0x05, 0x05},
    {"red_5_finds_entry_7", 8, 0x00, 0x00000005, 0x07, 0x07},
    {"black_is_index_0", 8, 0x33, 0x00000000, 0x00, 0x00},
    {"grey_exact_match", 8, 0x00, 0x00808080, 0x09, 0x09},
    {"white_15", 15, 0x0000, 0x00FFFFFF, 0x7FFF, 0x00F8F8F8},
    {"rgb_15", 15, 0xFFFF, 0x00563412, 0x08CA, 0x00503010},
    {"white_16", 16, 0x0000, 0x00FFFFFF, 0xFFFF, 0x00F8FCF8},
    {"rgb_16", 16, 0x0000, 0x00563412, 0x11AA, 0x00503410},
    {"rgb_24", 24, 0x000000, 0x00563412, 0x123456, 0x00563412},
    {"high_byte_ignored_24", 24, 0xFFFFFF, 0xAB000000, 0x000000, 0x00000000},
    {"fourth_byte_kept_32", 32, 0xAB000000, 0x00563412, 0xAB123456, 0x00563412},
};

class PixelAccess : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelAccess, WritesAndReadsTheFormula)
{
    const PixelCase& c = GetParam();
    FencedSurface s(c.depth, 3, 2, false, 1, 1, TestPalette());
    std::vector<uint8_t> before = s.Snapshot();
    ref::Write(&s.d, 1, 1, c.before);
    s.d.kernels->setPixel(&s.d, 1, 1, c.colour);
    EXPECT_EQ(s.Pixel(1, 1), c.after);
    EXPECT_EQ(s.d.kernels->getPixel(&s.d, 1, 1), c.readBack);
    ExpectOnlyRectChanged(s, s.Snapshot(), before, 1, 1, 1, 1, c.name);
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelAccess, testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Transparent copies of one source pixel over one destination pixel, as rows of every width from 1 to 33 at an
// offset, with every feature set.

struct CopyCase {
    const char* name;
    int depth;
    uint32_t source, destination, key;
    int alpha;  // -1: no alpha plane
    uint32_t expected;
};

const CopyCase kCopyCases[] = {
    {"key_leaves_destination_8", 8, 0x11, 0x22, 0x11, -1, 0x22},
    {"other_copied_8", 8, 0x12, 0x22, 0x11, -1, 0x12},
    {"key_leaves_destination_16", 16, 0xF81F, 0x1234, 0xF81F, -1, 0x1234},
    {"key_leaves_destination_24", 24, 0xFF00FF, 0x123456, 0xFF00FF, -1, 0x123456},
    {"key_leaves_destination_32", 32, 0x00FF00FF, 0x12345678, 0x00FF00FF, -1, 0x12345678},
    {"fourth_byte_defeats_key_32", 32, 0x01FF00FF, 0x12345678, 0x00FF00FF, -1, 0x01FF00FF},
    {"alpha_0_leaves_destination_32", 32, 0x00FFFFFF, 0x55000000, 0x00FFFFFF, 0, 0x55000000},
    {"alpha_255_copies_whole_pixel_32", 32, 0x66FFFFFF, 0x55000000, 0x66FFFFFF, 255, 0x66FFFFFF},
    {"alpha_ignores_key_24", 24, 0xFFFFFF, 0x000000, 0xFFFFFF, 255, 0xFFFFFF},
    {"white_half_over_black_24", 24, 0xFFFFFF, 0x000000, 0, 128, 0x7F7F7F},
    {"white_half_over_black_32", 32, 0x99FFFFFF, 0x55000000, 0, 128, 0x557F7F7F},
    {"channels_apart_32", 32, 0x00FF8000, 0x000080FF, 0, 64, 0x003F80BF},
    {"white_half_over_black_16", 16, 0xFFFF, 0x0000, 0, 128, 0x7BEF},
    {"white_half_over_black_15", 15, 0x7FFF, 0x0000, 0, 128, 0x3DEF},
    {"channels_apart_16", 16, 0xF800, 0x07FF, 0, 64, 0x3DF7},
    {"alpha_0_leaves_destination_16", 16, 0xFFFF, 0x1234, 0, 0, 0x1234},
    // Alpha 255 copies the word as it is; a blend writes the colour back, and 15-bit colours have no bit 15.
    {"alpha_255_copies_whole_word_15", 15, 0xFFFF, 0x1234, 0, 255, 0xFFFF},
    {"top_bit_dropped_by_blend_15", 15, 0xFFFF, 0x8000, 0, 128, 0x3DEF},
    {"grey_quarter_over_white_15", 15, 0x4210, 0x7FFF, 0, 64, 0x6F7B},
    // Black blended with black is black, and black is index 0 every time it is looked for.
    {"blend_to_black_gives_index_0_8", 8, 0x00, 0x00, 0x55, 128, 0x00},
    {"grey_over_black_8", 8, 0x09, 0x00, 0, 255, 0x09},
};

class TransparentCopy : public testing::TestWithParam<CopyCase> {};

TEST_P(TransparentCopy, EveryWidthAndFeatureSet)
{
    const CopyCase& c = GetParam();
    std::mt19937 rng(7);
    for (int w = 1; w <= 33; w++)
        for (unsigned long features : kFeatureSets) {
            SCOPED_TRACE(testing::Message() << "width " << w << " features " << features);
            // Both rectangles end at the fence: the source's in its last row, the bottom-up destination's in
            // row 0, which is last in memory.
            FencedSurface src(c.depth, w + 1, 2, false, 0, 3, TestPalette());
            FencedSurface dst(c.depth, w + 2, 2, true, 2, 1, TestPalette());
            src.Randomise(rng);
            dst.Randomise(rng);
            if (c.alpha >= 0) {
                src.AddAlpha(rng, false);
                for (int i = 0; i < w; i++)
                    src.d.alphaRowZero[src.d.alphaRowStep + 1 + i] = (uint8_t)c.alpha;
            }
            src.d.transparentNative = c.key;
            dst.d.flags = features;
            for (int i = 0; i < w; i++) {
                ref::Write(&src.d, 1 + i, 1, c.source);
                ref::Write(&dst.d, 2 + i, 0, c.destination);
            }
            std::vector<uint8_t> before = dst.Snapshot();
            dst.d.kernels->copyTransparent(&dst.d, 2, 0, &src.d, 1, 1, w, 1);
            for (int i = 0; i < w; i++)
                ASSERT_EQ(dst.Pixel(2 + i, 0), c.expected) << "pixel " << i;
            ExpectOnlyRectChanged(dst, dst.Snapshot(), before, 2, 0, w, 1, c.name);
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, TransparentCopy, testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MirrorRows, ReversesEachRowInPlace)
{
    for (int depth : kDepths)
        for (int w : {2, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " width " << w);
            // Bottom-up: row 0 is last in memory, and its last pixel ends at the fence.
            FencedSurface s(depth, w + 1, 3, true, 1, 2, TestPalette());
            std::mt19937 rng(w);
            s.Randomise(rng);
            for (int j = 0; j < 2; j++)
                for (int i = 0; i < w; i++)
                    ref::Write(&s.d, 1 + i, j, (uint32_t)(0x10 * j + 0xA + i));  // A B C D E ...
            std::vector<uint8_t> before = s.Snapshot();
            s.d.kernels->mirrorRows(&s.d, 1, 0, s.d.rowStep, w, 2);
            for (int j = 0; j < 2; j++)
                for (int i = 0; i < w; i++)
                    EXPECT_EQ(s.Pixel(1 + i, j), (uint32_t)(0x10 * j + 0xA + (w - 1 - i)));
            ExpectOnlyRectChanged(s, s.Snapshot(), before, 1, 0, w, 2, "mirror");
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Random surfaces against the reference. The case number is the seed; a failure names it so it can be replayed
// by running just that case.

struct RandomCase {
    int seed, depth, w, h;
    int sx, sy, dx, dy;
    bool srcBottomUp, dstBottomUp, alphaBottomUp;
};

RandomCase MakeCase(int seed)
{
    std::mt19937 rng(seed);
    RandomCase c{};
    c.seed = seed;
    c.depth = kDepths[seed % 5];
    // Every width from 1 to 33 for every format, and now and then a long row that runs the SIMD blocks.
    c.w = (seed / 5) % 9 == 8 ? 34 + (int)(rng() % 300) : 1 + (seed / 5) % 33;
    c.h = 1 + (int)(rng() % 4);
    c.sx = (int)(rng() % 4);
    c.sy = (int)(rng() % 3);
    c.dx = (int)(rng() % 4);
    c.dy = (int)(rng() % 3);
    c.srcBottomUp = rng() & 1;
    c.dstBottomUp = rng() & 1;
    c.alphaBottomUp = rng() & 1;
    return c;
}

class RandomSurfaces : public testing::TestWithParam<int> {
protected:
    // The rectangles reach the surfaces' last rows, and a third of the time their right edges, so that they end
    // at the fence when the rows are top-down (bottom-up: when they start in row 0).
    void SetUp() override
    {
        c = MakeCase(GetParam());
        std::mt19937 rng(c.seed * 7919u + 1);
        src = std::make_unique<FencedSurface>(c.depth, c.sx + c.w + (int)(rng() % 3), c.sy + c.h, c.srcBottomUp,
                                              (int)(rng() % 5), (int)(rng() % 8), TestPalette());
        dst = std::make_unique<FencedSurface>(c.depth, c.dx + c.w + (int)(rng() % 3), c.dy + c.h, c.dstBottomUp,
                                              (int)(rng() % 5), (int)(rng() % 8), TestPalette());
        src->Randomise(rng);
        dst->Randomise(rng);
        // A key that many source pixels match: one of the source's own pixels.
        src->d.transparentNative = src->Pixel(c.sx + (int)(rng() % c.w), c.sy);
        seedRng = rng;
    }

    // Runs op under every feature set and the reference, each on the destination as it is now, and compares them
    // byte for byte; the destination is put back afterwards.
    template <class Kernel, class Reference>
    void Compare(const char* what, Kernel op, Reference reference)
    {
        std::vector<uint8_t> start = dst->Snapshot();
        std::string name = (testing::Message() << what << ": case " << c.seed << " (depth " << c.depth << ", w "
                                                << c.w << ", h " << c.h << ")")
                               .GetString();
        CompareUnderFeatureSets(
            *dst, c.dx, c.dy, c.w, c.h, name, [&] { op(*dst); }, [&] { reference(*dst); });
        dst->Restore(start);
    }

    RandomCase c;
    std::unique_ptr<FencedSurface> src, dst;
    std::mt19937 seedRng;
};

TEST_P(RandomSurfaces, MatchReference)
{
    FencedSurface& s = *src;
    const BlitKernelSet* k = s.d.kernels;
    const RandomCase c = this->c;
    std::mt19937 rng = seedRng;

    uint32_t colour = c.depth == 8 ? rng() % 256 : (rng() & 1 ? 0xFFFFFF : rng());
    Compare("fill", [&](auto& d) { k->fill(&d.d, c.dx, c.dy, d.d.rowStep, c.w, c.h, colour); },
            [&](auto& d) { ref::Fill(&d.d, c.dx, c.dy, c.w, c.h, colour); });

    Compare("opaque copy", [&](auto& d) { k->copyOpaque(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); },
            [&](auto& d) { ref::CopyOpaque(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); });

    Compare("transparent copy",
            [&](auto& d) { k->copyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); },
            [&](auto& d) { ref::CopyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); });

    void* user = (void*)(uintptr_t)(rng() % 0x1000000);
    Compare("callback transparent",
            [&](auto& d) { k->callbackTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h, MixColours, user); },
            [&](auto& d) { ref::Callback(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h, MixColours, user, true); });
    Compare("callback opaque",
            [&](auto& d) { k->callbackOpaque(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h, MixColours, user); },
            [&](auto& d) { ref::Callback(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h, MixColours, user, false); });

    if (c.w >= 2)
        Compare("mirror", [&](auto& d) { k->mirrorRows(&d.d, c.dx, c.dy, d.d.rowStep, c.w, c.h); },
                [&](auto& d) { ref::MirrorRows(&d.d, c.dx, c.dy, c.w, c.h); });

    // The old colour is one the rectangle holds, so that something is replaced.
    uint32_t old = c.depth == 8 ? dst->Pixel(c.dx, c.dy) : ref::ToRgb(c.depth, dst->Pixel(c.dx, c.dy));
    uint32_t fresh = c.depth == 8 ? rng() % 256 : rng() & 0xFFFFFF;
    int rowBytes = c.w * s.d.bytesPerPixel;
    Compare("replace colour",
            [&](auto& d) { k->replaceColour(&d.d, c.dx, c.dy, c.w, c.h, rowBytes, fresh, old); },
            [&](auto& d) { ref::ReplaceColour(&d.d, c.dx, c.dy, c.w, c.h, fresh, old); });

    // The pixel kernels, one pixel each, at the rectangle's corners.
    for (int corner = 0; corner < 4; corner++) {
        int x = c.dx + (corner & 1) * (c.w - 1), y = c.dy + (corner >> 1) * (c.h - 1);
        uint32_t set = rng() & (c.depth == 8 && (rng() & 1) ? 0x010000FF : 0xFFFFFFFF);
        std::vector<uint8_t> start = dst->Snapshot();
        ref::SetPixel(&dst->d, x, y, set);
        std::vector<uint8_t> expected = dst->Snapshot();
        uint32_t expectedRead = ref::GetPixel(&dst->d, x, y);
        dst->Restore(start);
        dst->d.kernels->setPixel(&dst->d, x, y, set);
        EXPECT_EQ(dst->Snapshot(), expected) << "set pixel, case " << c.seed << " colour " << set;
        EXPECT_EQ(dst->d.kernels->getPixel(&dst->d, x, y), expectedRead) << "case " << c.seed;
        dst->Restore(start);
    }

    // With an alpha plane the transparent copy blends.
    s.AddAlpha(rng, c.alphaBottomUp);
    Compare("alpha copy",
            [&](auto& d) { k->copyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); },
            [&](auto& d) { ref::CopyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); });
    Compare("opaque copy ignores the alpha plane",
            [&](auto& d) { k->copyOpaque(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); },
            [&](auto& d) { ref::CopyOpaque(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); });
}

// Alpha planes as images have them: runs of 0 and 255 of every length, some a multiple of 16 long, with soft
// edges between them, so that the clear, opaque and mixed blocks of the fast paths all meet row ends and offsets.
TEST_P(RandomSurfaces, AlphaRunsMatchReference)
{
    FencedSurface& s = *src;
    std::mt19937 rng = seedRng;
    s.AddAlpha(rng, c.alphaBottomUp);
    size_t at = 0;
    std::vector<uint8_t>& alpha = s.Alpha();
    while (at < alpha.size()) {
        size_t run = rng() % 3 == 0 ? 16 * (1 + rng() % 3) : 1 + rng() % 40;
        unsigned pick = rng() % 5;
        for (size_t i = 0; i < run && at < alpha.size(); i++, at++)
            alpha[at] = pick < 2 ? 0 : pick < 4 ? 255 : (uint8_t)(1 + rng() % 254);
    }
    const BlitKernelSet* k = s.d.kernels;
    const RandomCase c = this->c;
    Compare("alpha runs",
            [&](auto& d) { k->copyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); },
            [&](auto& d) { ref::CopyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); });
}

// Sources as sprites are: runs of the transparent colour and runs of other pixels, of every length.
TEST_P(RandomSurfaces, KeyRunsMatchReference)
{
    FencedSurface& s = *src;
    std::mt19937 rng = seedRng;
    uint32_t key = (uint32_t)s.d.transparentNative;
    for (int y = 0; y < s.d.height; y++)
        for (int x = 0; x < s.d.width;) {
            int run = rng() % 3 == 0 ? 16 * (1 + (int)(rng() % 2)) : 1 + (int)(rng() % 40);
            bool keyed = rng() & 1;
            for (; run > 0 && x < s.d.width; run--, x++)
                ref::Write(&s.d, x, y, keyed ? key : s.Pixel(x, y) == key ? key ^ 1 : s.Pixel(x, y));
        }
    const BlitKernelSet* k = s.d.kernels;
    const RandomCase c = this->c;
    Compare("key runs",
            [&](auto& d) { k->copyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); },
            [&](auto& d) { ref::CopyTransparent(&d.d, c.dx, c.dy, &s.d, c.sx, c.sy, c.w, c.h); });
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomSurfaces, testing::Range(0, 900));

// ---------------------------------------------------------------------------------------------------------------
// After the MMX paths the x87 unit must be usable again (long double is x87 arithmetic in both builds).

TEST(MmxState, FloatingPointWorksAfterMmxKernels)
{
    for (int depth : kDepths) {
        FencedSurface a(depth, 70, 3, false, 0, 0, TestPalette()), b(depth, 70, 3, false, 0, 0, TestPalette());
        a.d.flags = b.d.flags = KERNEL_CPU_MMX;
        a.d.kernels->fill(&a.d, 0, 0, a.d.rowStep, 70, 3, 0x123456);
        a.d.kernels->copyOpaque(&b.d, 0, 0, &a.d, 0, 0, 70, 3);
        volatile long double x = 1.5L;
        volatile long double y = x * 3.0L + 0.25L;
        EXPECT_EQ((double)y, 4.75) << depth;
        EXPECT_EQ(b.Snapshot(), a.Snapshot()) << depth;
    }
}

}  // namespace
