// The RIFF WAVE parser of the sample sound plug-in, kept apart from <windows.h> so that it is fuzzed natively
// (fuzz/fuzz_wav.cpp). It finds the "fmt " and "data" chunks and checks every size against the file first.
#pragma once

#include <stdint.h>

namespace wav {

enum Result {
    WAV_OK = 0,
    WAV_NOT_WAVE = 1,    // no RIFF WAVE header
    WAV_DAMAGED = 2,     // a chunk that does not fit the file, a missing or short "fmt " or "data" chunk
    WAV_UNSUPPORTED = 3  // not PCM, or other channels, bits or rate than the plug-in plays
};

struct Info {
    uint16_t channels;   // 1 or 2
    uint32_t rate;       // 1 .. kMaxRate
    uint16_t bits;       // 8 or 16
    uint16_t blockAlign; // channels x bits / 8
    uint32_t dataOffset; // first sample byte, from the start of the file
    uint32_t dataSize;   // whole frames only
};

constexpr uint32_t kMaxRate = 1000000;

// Reads n bytes at offset of the file into out; false when they cannot all be read.
using ReadAt = bool (*)(void* context, uint32_t offset, void* out, uint32_t n);

// The file's first 12 bytes say RIFF ... WAVE.
bool LooksLikeWave(const uint8_t* head, uint32_t n);

// Parses a file of fileSize bytes. A data chunk longer than the rest of the file is damage (a truncated file
// plays nothing rather than noise or a part).
Result Parse(ReadAt read, void* context, uint32_t fileSize, Info* info);

}  // namespace wav
