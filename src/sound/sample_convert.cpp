// The sample converters: one template over the source and output class, instantiated once for equal rates (every
// frame once) and once with step and repeat. A frame is first mixed down in its own representation (the mean of
// left and right, shifted arithmetically), then widened or narrowed per sample, then written to one or both
// output channels: that order gives exactly the rules of each pair, e.g. stereo16 -> mono8 is
// (((L + R) >> 1) >> 8) + 128.
#include "sample_convert.h"

#include <string.h>

namespace kx {

namespace {

template <uint32_t Bits>
inline int ReadSample(const unsigned char* p)
{
    if constexpr (Bits == 8) {
        return *p;
    } else {
        int16_t v;
        memcpy(&v, p, 2);
        return v;
    }
}

template <uint32_t Bits>
inline void WriteSample(unsigned char* p, int v)
{
    if constexpr (Bits == 8) {
        *p = static_cast<unsigned char>(v);
    } else {
        int16_t s = static_cast<int16_t>(v);
        memcpy(p, &s, 2);
    }
}

template <uint32_t From, uint32_t To>
inline int Widen(int v)
{
    if constexpr (From == To)
        return v;
    else if constexpr (From == 8)
        return (v - 128) * 256; // (s - 128) << 8 without shifting a negative value
    else
        return (v >> 8) + 128;
}

template <uint32_t InCh, uint32_t InBits, uint32_t OutCh, uint32_t OutBits, bool Rate>
void Convert(const unsigned char* source, unsigned char* destination, uint32_t frames, uint32_t step,
             uint32_t repeat)
{
    constexpr uint32_t inBytes = InCh * InBits / 8, outBytes = OutCh * OutBits / 8;
    if constexpr (!Rate) {
        step = 1;
        repeat = 1;
    }
    for (uint64_t i = 0; i < frames; i += step) {
        const unsigned char* in = source + i * inBytes;
        int left = ReadSample<InBits>(in);
        int right = InCh == 2 ? ReadSample<InBits>(in + InBits / 8) : left;
        if constexpr (InCh == 2 && OutCh == 1)
            left = (left + right) >> 1;
        left = Widen<InBits, OutBits>(left);
        right = Widen<InBits, OutBits>(right);
        for (uint32_t r = 0; r < repeat; ++r) {
            WriteSample<OutBits>(destination, left);
            if constexpr (OutCh == 2)
                WriteSample<OutBits>(destination + OutBits / 8, right);
            destination += outBytes;
        }
    }
}

// Class index: mono8 0, stereo8 1, mono16 2, stereo16 3.
int ClassOf(const PcmShape& s)
{
    return (s.bits == 16 ? 2 : 0) + (s.channels == 2 ? 1 : 0);
}

template <bool Rate>
constexpr SampleConverterFn kTable[4][4] = {
    {Convert<1, 8, 1, 8, Rate>, Convert<1, 8, 2, 8, Rate>, Convert<1, 8, 1, 16, Rate>, Convert<1, 8, 2, 16, Rate>},
    {Convert<2, 8, 1, 8, Rate>, Convert<2, 8, 2, 8, Rate>, Convert<2, 8, 1, 16, Rate>, Convert<2, 8, 2, 16, Rate>},
    {Convert<1, 16, 1, 8, Rate>, Convert<1, 16, 2, 8, Rate>, Convert<1, 16, 1, 16, Rate>,
     Convert<1, 16, 2, 16, Rate>},
    {Convert<2, 16, 1, 8, Rate>, Convert<2, 16, 2, 8, Rate>, Convert<2, 16, 1, 16, Rate>,
     Convert<2, 16, 2, 16, Rate>},
};

}  // namespace

bool PcmShapeValid(const PcmShape& shape)
{
    return shape.rate >= 1 && shape.rate <= kMaxPcmRate && (shape.channels == 1 || shape.channels == 2) &&
           (shape.bits == 8 || shape.bits == 16);
}

uint32_t BufferBytes(uint32_t bits, uint32_t channels, uint32_t rate)
{
    uint64_t bytes = uint64_t(bits / 8) * channels * rate * 120 / 100;
    return bytes > 0xFFFFFFFFu ? 0 : uint32_t(bytes);
}

SampleConverterFn SelectConverter(const PcmShape& native, const PcmShape& output)
{
    if (!PcmShapeValid(native) || !PcmShapeValid(output))
        return nullptr;
    bool sameClass = native.bits == output.bits && native.channels == output.channels;
    if (sameClass && native.rate == output.rate)
        return nullptr;
    int from = ClassOf(native), to = ClassOf(output);
    return native.rate == output.rate ? kTable<false>[from][to] : kTable<true>[from][to];
}

void RateFactors(uint32_t nativeRate, uint32_t outputRate, uint32_t* step, uint32_t* repeat)
{
    *step = 1;
    *repeat = 1;
    if (nativeRate == 0 || outputRate == 0)
        return;
    if (outputRate > nativeRate)
        *repeat = outputRate / nativeRate;
    else
        *step = nativeRate / outputRate;
}

uint64_t ConvertedFrames(uint32_t frames, uint32_t step, uint32_t repeat)
{
    if (step == 0 || repeat == 0)
        return 0;
    return (uint64_t(frames) + step - 1) / step * repeat;
}

uint32_t SourceFramesFor(uint32_t outputFrames, uint32_t step, uint32_t repeat, uint32_t limit)
{
    if (step == 0 || repeat == 0)
        return 0;
    // Whole groups only: a source frame whose copies would not all fit is left for the next request.
    uint64_t frames = uint64_t(outputFrames / repeat) * step;
    if (frames <= limit)
        return uint32_t(frames);
    // Cut to whole steps as well, so that the next request starts on a frame that is taken.
    return limit >= step ? limit - limit % step : limit;
}

uint32_t NativeRequest(const ConversionPlan& plan, uint32_t outputBytes, uint32_t capacityBytes)
{
    uint32_t inFrame = FrameBytes(plan.native), outFrame = FrameBytes(plan.output);
    if (!inFrame || !outFrame)
        return 0;
    return SourceFramesFor(outputBytes / outFrame, plan.step, plan.repeat, capacityBytes / inFrame) * inFrame;
}

uint32_t ConvertDelivered(const ConversionPlan& plan, const unsigned char* source, uint32_t delivered,
                          uint32_t requested, unsigned char* destination)
{
    uint32_t inFrame = FrameBytes(plan.native), outFrame = FrameBytes(plan.output);
    if (!inFrame || !outFrame || !plan.converter)
        return 0;
    // A plug-in that claims more than it was asked for is believed only up to the request; a partial frame at the
    // end is left out.
    uint32_t frames = (delivered < requested ? delivered : requested) / inFrame;
    plan.converter(source, destination, frames, plan.step, plan.repeat);
    return uint32_t(ConvertedFrames(frames, plan.step, plan.repeat) * outFrame);
}

}  // namespace kx
