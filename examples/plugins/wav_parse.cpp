// RIFF WAVE: "RIFF", size, "WAVE", then chunks of (four-character id, 32-bit little-endian size, data, a pad byte
// when the size is odd). Only "fmt " and "data" matter; every other chunk is skipped by its size.
#include "wav_parse.h"

#include <string.h>

namespace wav {

namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

}  // namespace

bool LooksLikeWave(const uint8_t* head, uint32_t n)
{
    return n >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0;
}

Result Parse(ReadAt read, void* context, uint32_t fileSize, Info* info)
{
    uint8_t head[12];
    if (fileSize < 12 || !read(context, 0, head, 12) || !LooksLikeWave(head, 12))
        return WAV_NOT_WAVE;
    bool haveFormat = false, haveData = false;
    uint16_t tag = 0;
    Info found = {};
    uint64_t at = 12;
    while (at + 8 <= fileSize && !(haveFormat && haveData)) {
        uint8_t chunk[8];
        if (!read(context, uint32_t(at), chunk, 8))
            return WAV_DAMAGED;
        uint32_t size = Le32(chunk + 4);
        uint64_t body = at + 8;
        if (memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t f[16];
            if (size < 16 || body + 16 > fileSize || !read(context, uint32_t(body), f, 16))
                return WAV_DAMAGED;
            tag = Le16(f);
            found.channels = Le16(f + 2);
            found.rate = Le32(f + 4);
            found.blockAlign = Le16(f + 12);
            found.bits = Le16(f + 14);
            haveFormat = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (body + size > fileSize)
                return WAV_DAMAGED;
            found.dataOffset = uint32_t(body);
            found.dataSize = size;
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return WAV_DAMAGED;
    if (tag != 1 || (found.channels != 1 && found.channels != 2) || (found.bits != 8 && found.bits != 16) ||
        found.rate == 0 || found.rate > kMaxRate)
        return WAV_UNSUPPORTED;
    // The block size is computed, not believed: a wrong one in the file would misalign every frame.
    found.blockAlign = uint16_t(found.channels * found.bits / 8);
    found.dataSize -= found.dataSize % found.blockAlign;
    *info = found;
    return WAV_OK;
}

}  // namespace wav
