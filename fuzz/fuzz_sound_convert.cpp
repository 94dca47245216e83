// A converting read's two halves (sample_convert.h) on any pair of shapes, output size and delivered count: the
// request never exceeds the conversion buffer, and the output never exceeds the caller's buffer. Both buffers are
// heap blocks of exactly their size, so the address sanitizer catches a single byte too many.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "sample_convert.h"

namespace {

uint32_t Take(const uint8_t*& data, size_t& size, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes && size > 0; ++i, --size)
        v |= uint32_t(*data++) << (8 * i);
    return v;
}

kx::PcmShape Shape(const uint8_t*& data, size_t& size)
{
    uint32_t bits = Take(data, size, 1);
    uint32_t rate = Take(data, size, 3);
    // Mostly valid shapes, sometimes anything.
    if (!(bits & 0x80))
        return {rate % 50000 + 1, (bits & 1) + 1u, bits & 2 ? 16u : 8u};
    return {rate, (bits >> 2) & 3, bits & 0x3F};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kx::ConversionPlan plan;
    plan.native = Shape(data, size);
    plan.output = Shape(data, size);
    uint32_t outputBytes = Take(data, size, 2);
    uint32_t claimed = Take(data, size, 4);
    plan.converter = kx::SelectConverter(plan.native, plan.output);
    if (!plan.converter)
        return 0;
    kx::RateFactors(plan.native.rate, plan.output.rate, &plan.step, &plan.repeat);
    uint32_t capacity = kx::BufferBytes(plan.native.bits, plan.native.channels, plan.native.rate);
    capacity -= capacity % kx::FrameBytes(plan.native);
    uint32_t request = kx::NativeRequest(plan, outputBytes, capacity);
    if (request > capacity)
        abort();
    uint8_t* source = static_cast<uint8_t*>(malloc(request ? request : 1));
    uint8_t* out = static_cast<uint8_t*>(malloc(outputBytes ? outputBytes : 1));
    // Only the start is filled from the input: the converters read whatever lies there.
    memcpy(source, data, request < size ? request : size);
    // The plug-in may deliver less than asked, or claim more.
    uint32_t delivered = claimed & 0x80000000u ? claimed : (request ? claimed % (request + 1) : 0);
    uint32_t written = kx::ConvertDelivered(plan, source, delivered, request, out);
    if (written > outputBytes)
        abort();
    free(source);
    free(out);
    return 0;
}
