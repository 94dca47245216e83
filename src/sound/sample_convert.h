// Conversion of PCM sample frames between the four classes a sound reader knows (mono or stereo, 8 or 16 bits)
// and between rates that stand in a whole ratio, by taking every step-th frame or writing each frame repeat times.
// No <windows.h>: the routines and their bounds are fuzzed natively (fuzz/fuzz_sound_convert.cpp).
//
// Entry assumptions of every converter: `source` holds `frames` whole frames of its class; `destination` has room
// for ConvertedFrames(frames, step, repeat) frames of its class; step and repeat are at least 1.
#pragma once

#include <stdint.h>

namespace kx {

struct PcmShape {
    uint32_t rate;     // frames per second
    uint32_t channels; // 1 or 2
    uint32_t bits;     // 8 (unsigned, 128 is silence) or 16 (signed, little-endian)
};

// The highest rate a reader converts from or to: it bounds the conversion buffer.
constexpr uint32_t kMaxPcmRate = 1000000;

using SampleConverterFn = void (*)(const unsigned char* source, unsigned char* destination, uint32_t frames,
                                   uint32_t step, uint32_t repeat);

// A shape the converters handle: rate 1..kMaxPcmRate, one or two channels, 8 or 16 bits.
bool PcmShapeValid(const PcmShape& shape);

inline uint32_t FrameBytes(const PcmShape& shape)
{
    return shape.channels * (shape.bits / 8);
}

// 1.2 seconds of a format in bytes ((bits / 8) x channels x rate x 120 / 100, in unsigned arithmetic), the size of
// a streamed voice's buffer and of a reader's conversion buffer. 0 when it does not fit 32 bits.
uint32_t BufferBytes(uint32_t bits, uint32_t channels, uint32_t rate);

// The routine for native -> output, or null when either shape is not valid. Shapes that differ only in rate get
// their class's rate routine; shapes that are equal get null (nothing to convert).
SampleConverterFn SelectConverter(const PcmShape& native, const PcmShape& output);

// Rate up: repeat = output rate / native rate, step 1. Rate down or equal: step = native rate / output rate
// (1 when equal), repeat 1. A whole ratio only: 22050 -> 32000 gives 1 and 1.
void RateFactors(uint32_t nativeRate, uint32_t outputRate, uint32_t* step, uint32_t* repeat);

// Frames a converter writes for `frames` source frames: every step-th frame from the first, repeat times.
uint64_t ConvertedFrames(uint32_t frames, uint32_t step, uint32_t repeat);

// The most source frames whose conversion fits `outputFrames` frames (never more than `limit`).
uint32_t SourceFramesFor(uint32_t outputFrames, uint32_t step, uint32_t repeat, uint32_t limit);

// The two halves of a converting read around the plug-in's read. NativeRequest: the native bytes to ask for so
// that their conversion fits outputBytes and the request fits capacityBytes. ConvertDelivered: converts the whole
// frames of what came (never more than was asked for) into destination and returns the output bytes written.
struct ConversionPlan {
    PcmShape native, output;
    uint32_t step, repeat;
    SampleConverterFn converter;
};
uint32_t NativeRequest(const ConversionPlan& plan, uint32_t outputBytes, uint32_t capacityBytes);
uint32_t ConvertDelivered(const ConversionPlan& plan, const unsigned char* source, uint32_t delivered,
                          uint32_t requested, unsigned char* destination);

}  // namespace kx
