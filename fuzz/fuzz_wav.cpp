// The WAV plug-in's parser on any bytes: it either refuses the file or names a format it plays and a data block
// that lies inside the file (then read whole, so the sanitizer sees every byte it would hand out).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "wav_parse.h"

namespace {

struct Memory {
    const uint8_t* data;
    uint32_t size;
};

bool ReadMemory(void* context, uint32_t offset, void* out, uint32_t n)
{
    const Memory* m = static_cast<const Memory*>(context);
    if (offset > m->size || n > m->size - offset)
        return false;
    memcpy(out, m->data + offset, n);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Memory m = {data, uint32_t(size)};
    wav::Info info;
    if (wav::Parse(ReadMemory, &m, m.size, &info) != wav::WAV_OK)
        return 0;
    if ((info.channels != 1 && info.channels != 2) || (info.bits != 8 && info.bits != 16) || info.rate == 0 ||
        info.rate > wav::kMaxRate || info.blockAlign != info.channels * info.bits / 8 ||
        info.dataSize % info.blockAlign != 0 || uint64_t(info.dataOffset) + info.dataSize > size)
        abort();
    uint8_t* copy = static_cast<uint8_t*>(malloc(info.dataSize ? info.dataSize : 1));
    if (!ReadMemory(&m, info.dataOffset, copy, info.dataSize))
        abort();
    free(copy);
    return 0;
}
