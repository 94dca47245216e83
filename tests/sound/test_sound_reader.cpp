// The reader base: converter choice and sample rules for every pair of classes, rate factors, the bounds of a
// converting read for every rate ratio, refused formats and copies. A reader over a memory block stands in for a
// plug-in's.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "kalvex2/sound.h"
#include "sound/sample_convert.h"

namespace {

// Builds a PCM format with the block size and byte rate derived as the header would hold them; for
// example, 2 channels of 16 bits at 22050 gives nBlockAlign 4 and nAvgBytesPerSec 88200, while 1
// channel of 4 bits gives nBlockAlign 0 through integer division.
WAVEFORMATEX Format(int channels, int rate, int bits, WORD tag = WAVE_FORMAT_PCM)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = tag;
    f.nChannels = (WORD)channels;
    f.nSamplesPerSec = (DWORD)rate;
    f.wBitsPerSample = (WORD)bits;
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * (DWORD)rate;
    return f;
}

// Delivers the bytes of a block in its native format; counts what it was asked for.
class BlockReader final : public cSoundReader {
public:
    std::vector<unsigned char> data;
    unsigned long at = 0;
    unsigned long largestRequest = 0;
    int failWith = 0;
    unsigned long overclaim = 0; // a faulty plug-in that reports more than it delivered

    // Passing the reader's own native format starts it unconverted, which is the state
    // TheNativeFormatAgainEndsTheConversion expects after the native format is set again.
    BlockReader(const WAVEFORMATEX& native, std::vector<unsigned char> bytes) : data(std::move(bytes))
    {
        nativeFormat = native;
        SetOutputFormat(&nativeFormat);
    }
    void Release() override { delete this; }
    int Open(cInStream*) override { return 0; }
    void Close() override {}
    unsigned long GetLength() override { return (unsigned long)data.size(); }
    void Seek(unsigned long p) override { at = p; }
    int Read(void* buffer, unsigned long count, unsigned long* delivered) override
    {
        // The request is recorded before the failure check, so even a failing read counts toward
        // the bound that ConvertingReadsStayInsideBothBuffers tests.
        largestRequest = count > largestRequest ? count : largestRequest;
        *delivered = 0;
        if (failWith)
            return failWith;
        // Clamps the copy to the bytes left after the read position, so a read at the end copies
        // nothing.
        unsigned long n = count < data.size() - at ? count : (unsigned long)data.size() - at;
        memcpy(buffer, data.data() + at, n);
        at += n;
        *delivered = n + overclaim;
        return 0;
    }
};

// Packs each value as little-endian 16 bits; -100 becomes 0x9C, 0xFF.
std::vector<unsigned char> Bytes16(std::initializer_list<int> samples)
{
    std::vector<unsigned char> b;
    for (int s : samples) {
        b.push_back((unsigned char)(s & 0xFF));
        b.push_back((unsigned char)((s >> 8) & 0xFF));
    }
    return b;
}

// The int16_t cast sign-extends each little-endian pair, and a trailing odd byte is ignored.
std::vector<int> Samples16(const unsigned char* p, size_t bytes)
{
    std::vector<int> v;
    for (size_t i = 0; i + 1 < bytes; i += 2)
        v.push_back((int16_t)(p[i] | p[i + 1] << 8));
    return v;
}

// One frame in, the frame out, for each pair of classes at one rate.
struct RuleCase {
    int inChannels, inBits, outChannels, outBits;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
};

std::vector<unsigned char> B(std::initializer_list<int> bytes)
{
    std::vector<unsigned char> b;
    for (int x : bytes)
        b.push_back((unsigned char)x);
    return b;
}

// Worked rules from the table: mono 8 to mono 16 turns 200 into (200 - 128) << 8 = 18432; stereo 8
// to mono averages 201 and 100 to 150; 16 to 8 bits keeps the high byte plus 128, so 0x1234
// becomes 0x92.
TEST(SoundReader, EveryPairOfClassesFollowsItsSampleRule)
{
    // 16-bit values: -100 = 0xFF9C, 100 = 0x0064, 0x1234, -0x1234 = 0xEDCC.
    const RuleCase cases[] = {
        {1, 8, 2, 8, B({200}), B({200, 200})},
        {1, 8, 1, 16, B({200}), Bytes16({(200 - 128) << 8})},
        {1, 8, 2, 16, B({10}), Bytes16({(10 - 128) * 256, (10 - 128) * 256})},
        {2, 8, 1, 8, B({201, 100}), B({150})},
        {2, 8, 1, 16, B({201, 100}), Bytes16({(150 - 128) << 8})},
        {2, 8, 2, 16, B({0, 255}), Bytes16({-128 * 256, 127 << 8})},
        {1, 16, 2, 16, Bytes16({-0x1234}), Bytes16({-0x1234, -0x1234})},
        {1, 16, 1, 8, Bytes16({0x1234}), B({0x12 + 128})},
        {1, 16, 1, 8, Bytes16({-0x1234}), B({(-0x1234 >> 8) + 128})},
        {1, 16, 2, 8, Bytes16({-32768}), B({0, 0})},
        {2, 16, 1, 16, Bytes16({-100, 100}), Bytes16({0})},
        {2, 16, 1, 16, Bytes16({-3, 0}), Bytes16({-2})},                  // arithmetic shift rounds down
        {2, 16, 1, 8, Bytes16({0x7FFF, 0x7FFF}), B({0x7F + 128})},
        {2, 16, 2, 8, Bytes16({-0x1234, 0x1234}), B({(-0x1234 >> 8) + 128, 0x12 + 128})},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inChannels << "x" << c.inBits << " -> " << c.outChannels << "x"
                                        << c.outBits);
        // Both sides run at 22050, so only the channel and bit rules are exercised, with no frame
        // repeated or skipped.
        BlockReader reader(Format(c.inChannels, 22050, c.inBits), c.in);
        WAVEFORMATEX out = Format(c.outChannels, 22050, c.outBits);
        reader.SetOutputFormat(&out);
        EXPECT_EQ(reader.converting, 1);
        ASSERT_NE(reader.converter, nullptr);
        // Eight guard bytes of 0xEE after the expected output reveal any write past the request.
        std::vector<unsigned char> got(c.out.size() + 8, 0xEE);
        unsigned long delivered = 0;
        ASSERT_EQ(reader.ReadConverted(got.data(), (unsigned long)c.out.size(), &delivered), 0);
        EXPECT_EQ(delivered, c.out.size());
        EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.begin() + c.out.size()), c.out);
        EXPECT_EQ(got[c.out.size()], 0xEE) << "written past the request";
    }
}

// Every expected pair is the integer quotient of the larger rate by the smaller, placed in step
// when the native rate is higher and in repeat when it is lower; 22050 to 32000 truncates to 1,
// and 48000 to 7999 truncates to 6.
TEST(SoundReader, RateFactorsTakeWholeRatiosOnly)
{
    struct {
        uint32_t native, output, step, repeat;
    } cases[] = {{22050, 44100, 1, 2}, {44100, 11025, 4, 1}, {22050, 32000, 1, 1}, {32000, 22050, 1, 1},
                 {8000, 48000, 1, 6}, {44100, 44100, 1, 1}, {48000, 7999, 6, 1}};
    for (auto& c : cases) {
        uint32_t step = 0, repeat = 0;
        kx::RateFactors(c.native, c.output, &step, &repeat);
        EXPECT_EQ(step, c.step) << c.native << " -> " << c.output;
        EXPECT_EQ(repeat, c.repeat) << c.native << " -> " << c.output;
    }
}

TEST(SoundReader, RateUpRepeatsFramesAndRateDownSkipsThem)
{
    // 22050 mono 8-bit to 44100 stereo 16-bit: each byte s becomes two stereo frames of (s - 128) << 8.
    BlockReader up(Format(1, 22050, 8), B({128, 129, 0}));
    WAVEFORMATEX out = Format(2, 44100, 16);
    up.SetOutputFormat(&out);
    // Doubling the rate repeats each frame twice, and growing from 1 to 4 bytes per frame gives
    // ratio 2 * 4 = 8.
    EXPECT_EQ(up.repeat, 1u * 2);
    EXPECT_EQ(up.step, 1u);
    EXPECT_FLOAT_EQ(up.ratio, 8.0f);
    unsigned char got[48];
    unsigned long delivered = 0;
    // Only 3 native bytes exist, so the 48-byte buffer receives 3 frames * 2 repeats * 4 bytes =
    // 24 bytes.
    ASSERT_EQ(up.ReadConverted(got, sizeof(got), &delivered), 0);
    EXPECT_EQ(delivered, 3u * 2 * 4);
    // The bytes 128, 129 and 0 map to 0, 256 and -32768, each written to both channels of both
    // repeated frames.
    EXPECT_EQ(Samples16(got, delivered), std::vector<int>({0, 0, 0, 0, 256, 256, 256, 256, -32768, -32768,
                                                           -32768, -32768}));

    // 44100 stereo 16-bit to 11025 mono 8-bit: every fourth frame.
    std::vector<int> frames;
    // Both channels of frame i hold i * 1000, so each mono mix is simply i * 1000.
    for (int i = 0; i < 8; ++i) {
        frames.push_back(i * 1000);
        frames.push_back(i * 1000);
    }
    std::vector<unsigned char> bytes;
    for (int s : frames) {
        bytes.push_back((unsigned char)(s & 0xFF));
        bytes.push_back((unsigned char)(s >> 8));
    }
    BlockReader down(Format(2, 44100, 16), bytes);
    WAVEFORMATEX mono8 = Format(1, 11025, 8);
    down.SetOutputFormat(&mono8);
    EXPECT_EQ(down.step, 4u);
    EXPECT_EQ(down.repeat, 1u);
    // A 2-byte request yields two mono 8-bit frames, taken from native frames 0 and 4.
    ASSERT_EQ(down.ReadConverted(got, 2, &delivered), 0);
    EXPECT_EQ(delivered, 2u);
    EXPECT_EQ(got[0], 128);
    // Frame 4 holds 4000, whose high byte 15 plus 128 gives 143.
    EXPECT_EQ(got[1], ((4000 >> 8) + 128));
}

// For every ratio and class pair, a converting read never writes past the request nor asks the plug-in for more
// than the conversion buffer holds.
TEST(SoundReader, ConvertingReadsStayInsideBothBuffers)
{
    // Rates 1 and 7 push the ratios to extremes such as 1 to 96000, a repeat of 96000.
    const int rates[] = {1, 7, 8000, 11025, 22050, 44100, 48000, 96000};
    std::vector<unsigned char> source(300000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (unsigned char)(i * 37);
    for (int inRate : rates) {
        for (int outRate : rates) {
            // Bit 0 of from and to selects stereo and bit 1 selects 16 bits, covering the four
            // classes on each side.
            for (int from = 0; from < 4; ++from) {
                for (int to = 0; to < 4; ++to) {
                    WAVEFORMATEX native = Format(from & 1 ? 2 : 1, inRate, from & 2 ? 16 : 8);
                    WAVEFORMATEX output = Format(to & 1 ? 2 : 1, outRate, to & 2 ? 16 : 8);
                    BlockReader reader(native, source);
                    reader.SetOutputFormat(&output);
                    // Requests of 1 and 3 bytes are smaller than, or not a multiple of, the larger
                    // frame sizes, and 65536 is large enough to need several buffer fills at low
                    // ratios.
                    for (unsigned long request : {1ul, 3ul, 4ul, 1001ul, 65536ul}) {
                        std::vector<unsigned char> out(request + 16, 0xEE);
                        unsigned long delivered = 0;
                        reader.Seek(0);
                        ASSERT_EQ(reader.ReadConverted(out.data(), request, &delivered), 0);
                        ASSERT_LE(delivered, request) << inRate << "->" << outRate;
                        for (size_t i = request; i < out.size(); ++i)
                            ASSERT_EQ(out[i], 0xEE) << inRate << "->" << outRate << " request " << request;
                        // The buffer bound is checked only when converting, because a reader that
                        // is not converting may pass a request straight to its plug-in.
                        // largestRequest accumulates over all five requests of this reader.
                        if (reader.converting) {
                            ASSERT_LE(reader.largestRequest,
                                      kx::BufferBytes(native.wBitsPerSample, native.nChannels, inRate));
                        }
                    }
                }
            }
        }
    }
}

TEST(SoundReader, APluginThatOverclaimsIsBelievedOnlyUpToTheRequest)
{
    // At the same rate, mono 8-bit to stereo 16-bit takes 4 output bytes per native byte, so a
    // 40-byte request needs 10 of the 100 native bytes.
    BlockReader reader(Format(1, 8000, 8), std::vector<unsigned char>(100, 200));
    reader.overclaim = 5000;
    WAVEFORMATEX out = Format(2, 8000, 16);
    reader.SetOutputFormat(&out);
    std::vector<unsigned char> got(40 + 16, 0xEE);
    unsigned long delivered = 0;
    // The plug-in claims 5010 bytes, yet the result is capped at the 40 requested and the guard
    // byte stays untouched.
    ASSERT_EQ(reader.ReadConverted(got.data(), 40, &delivered), 0);
    EXPECT_EQ(delivered, 40u);
    EXPECT_EQ(got[40], 0xEE);
}

TEST(SoundReader, RefusedFormatsFailEveryConvertingRead)
{
    // In order: a zero rate, 4-bit and 24-bit samples, three channels, and a non-PCM tag.
    const WAVEFORMATEX refused[] = {Format(2, 0, 16), Format(1, 22050, 4), Format(1, 22050, 24),
                                    Format(3, 22050, 16), Format(1, 22050, 16, 2 /* ADPCM */)};
    for (const WAVEFORMATEX& f : refused) {
        BlockReader reader(Format(1, 22050, 8), std::vector<unsigned char>(64, 1));
        reader.SetOutputFormat(&f);
        // A refused format still leaves the reader converting but with no converter, so every
        // later converting read is refused.
        EXPECT_EQ(reader.converting, 1);
        EXPECT_EQ(reader.converter, nullptr);
        unsigned char out[64];
        // Starting delivered at 7 shows that the refused read clears it.
        unsigned long delivered = 7;
        EXPECT_EQ(reader.ReadConverted(out, sizeof(out), &delivered), (int)ERR_UNSUPPORTED);
        EXPECT_EQ(delivered, 0u);
    }
    BlockReader reader(Format(1, 22050, 8), std::vector<unsigned char>(64, 1));
    // A null output format is refused in the same way.
    reader.SetOutputFormat(nullptr);
    unsigned char out[4];
    unsigned long delivered = 0;
    EXPECT_EQ(reader.ReadConverted(out, sizeof(out), &delivered), (int)ERR_UNSUPPORTED);
}

TEST(SoundReader, TheNativeFormatAgainEndsTheConversion)
{
    BlockReader reader(Format(1, 22050, 8), B({1, 2, 3}));
    WAVEFORMATEX out = Format(2, 44100, 16);
    reader.SetOutputFormat(&out);
    EXPECT_NE(reader.conversionBuffer, nullptr);
    WAVEFORMATEX native = reader.nativeFormat;
    // Setting the native format again releases the conversion buffer and resets the ratio to 1,
    // after which reads pass the native bytes through unchanged.
    reader.SetOutputFormat(&native);
    EXPECT_EQ(reader.converting, 0);
    EXPECT_EQ(reader.conversionBuffer, nullptr);
    EXPECT_FLOAT_EQ(reader.ratio, 1.0f);
    unsigned char got[3];
    unsigned long delivered = 0;
    ASSERT_EQ(reader.ReadConverted(got, 3, &delivered), 0);
    EXPECT_EQ(delivered, 3u);
    EXPECT_EQ(got[2], 3);
}

TEST(SoundReader, AFailedReadIsPassedOnAndConvertsNothing)
{
    BlockReader reader(Format(1, 22050, 8), B({1, 2, 3}));
    WAVEFORMATEX out = Format(1, 22050, 16);
    reader.SetOutputFormat(&out);
    // From here on, every plug-in read fails with ERR_READ.
    reader.failWith = ERR_READ;
    unsigned char got[6] = {9, 9, 9, 9, 9, 9};
    unsigned long delivered = 5;
    // The error is returned as is, delivered drops from 5 to 0, and the output keeps its 9s.
    EXPECT_EQ(reader.ReadConverted(got, 6, &delivered), (int)ERR_READ);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(got[0], 9);
}

TEST(SoundReader, CopiesHaveTheirOwnConversionBuffer)
{
    BlockReader* original = new BlockReader(Format(1, 22050, 8), B({1, 2, 3, 4}));
    WAVEFORMATEX out = Format(2, 22050, 16);
    original->SetOutputFormat(&out);
    // A copy gets its own conversion buffer but shares the converter, since the converter is a
    // pointer to conversion code that holds no per-reader state here.
    BlockReader* copy = new BlockReader(*original);
    EXPECT_NE(copy->conversionBuffer, nullptr);
    EXPECT_NE(copy->conversionBuffer, original->conversionBuffer);
    EXPECT_EQ(copy->converter, original->converter);
    delete original; // frees only its own buffer
    unsigned char got[16];
    unsigned long delivered = 0;
    copy->Seek(0);
    ASSERT_EQ(copy->ReadConverted(got, sizeof(got), &delivered), 0);
    // Four native mono bytes become four stereo 16-bit frames, 16 bytes, read after the original
    // is gone.
    EXPECT_EQ(delivered, 16u);
    // The native byte 1 becomes (1 - 128) << 8 = -32512 on both channels.
    EXPECT_EQ(Samples16(got, 4), std::vector<int>({(1 - 128) << 8, (1 - 128) << 8}));
    BlockReader* assigned = new BlockReader(Format(1, 8000, 8), B({0}));
    *assigned = *copy;
    EXPECT_NE(assigned->conversionBuffer, copy->conversionBuffer);
    delete copy;
    delete assigned;
}

}  // namespace
