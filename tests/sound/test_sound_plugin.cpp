// One source for the sound tests' plug-ins; each build picks its ID, priority and fault with definitions:
//   PLUGIN_ID (four characters, also what its reader's slot 5 answers), PLUGIN_PRIORITY, PLUGIN_FAIL_OPEN (the
//   reader accepts the stream but cannot open it), PLUGIN_NULL_READER (CreateFilter returns null),
//   PLUGIN_NO_CANREAD (no CanReadFile export).
// The format: "KXS1", channels (16 bits), bits (16 bits), rate (32 bits), then the samples. CanReadFile reads 12
// bytes, so the set must put the stream back; Open fails unless it finds the stream back at its start.
#include <new>
#include <string.h>

#include "kalvex2/filters.h"
#include "kalvex2/image_filter.h"
#include "kalvex2/sound.h"

namespace {

const unsigned long kId = KX_FILTER_ID(PLUGIN_ID[0], PLUGIN_ID[1], PLUGIN_ID[2], PLUGIN_ID[3]);

class RawReader final : public cSoundReader {
public:
    void Release() override { delete this; }
    int PluginMethod() override { return (int)kId; }
    int Open(cInStream* input) override
    {
#ifdef PLUGIN_FAIL_OPEN
        (void)input;
        return ERR_BAD_DATA;
#else
        unsigned char head[12];
        if (!input || input->Tell() != 0 || input->ReadExact(head, 12) != STATUS_OK || memcmp(head, "KXS1", 4))
            return ERR_BAD_DATA;
        int size = input->GetSize();
        nativeFormat.wFormatTag = WAVE_FORMAT_PCM;
        nativeFormat.nChannels = (WORD)(head[4] | head[5] << 8);
        nativeFormat.wBitsPerSample = (WORD)(head[6] | head[7] << 8);
        nativeFormat.nSamplesPerSec = head[8] | head[9] << 8 | head[10] << 16 | (DWORD)head[11] << 24;
        nativeFormat.nBlockAlign = (WORD)(nativeFormat.nChannels * nativeFormat.wBitsPerSample / 8);
        nativeFormat.nAvgBytesPerSec = nativeFormat.nBlockAlign * nativeFormat.nSamplesPerSec;
        if (nativeFormat.nBlockAlign == 0 || size < 12)
            return ERR_BAD_DATA;
        input_ = input;
        length_ = (unsigned long)(size - 12);
        length_ -= length_ % nativeFormat.nBlockAlign;
        return STATUS_OK;
#endif
    }
    void Close() override { input_ = nullptr; }
    unsigned long GetLength() override { return length_; }
    void Seek(unsigned long p) override { at_ = p < length_ ? p : length_; }
    int Read(void* buffer, unsigned long count, unsigned long* delivered) override
    {
        *delivered = 0;
        if (!input_)
            return ERR_READ;
        unsigned long n = count < length_ - at_ ? count : length_ - at_;
        if (n == 0)
            return STATUS_OK;
        if (input_->Seek((int)(12 + at_), SEEK_FROM_START) != (int)(12 + at_))
            return ERR_READ;
        int got = 0;
        input_->Read(buffer, (int)n, &got);
        at_ += (unsigned long)got;
        *delivered = (unsigned long)got;
        return STATUS_OK;
    }

private:
    cInStream* input_ = nullptr;
    unsigned long length_ = 0, at_ = 0;
};

}  // namespace

KX_PLUGIN_EXPORT void* KX_STDCALL CreateFilter(long)
{
#ifdef PLUGIN_NULL_READER
    return nullptr;
#else
    return static_cast<cSoundReader*>(new (std::nothrow) RawReader());
#endif
}

KX_PLUGIN_EXPORT const char* KX_STDCALL GetFilterName() { return PLUGIN_ID; }
KX_PLUGIN_EXPORT unsigned long KX_STDCALL GetFilterID() { return kId; }
KX_PLUGIN_EXPORT unsigned long KX_STDCALL GetPriority() { return PLUGIN_PRIORITY; }

#ifndef PLUGIN_NO_CANREAD
KX_PLUGIN_EXPORT int KX_STDCALL CanReadFile(cInStream* input)
{
    unsigned char head[12];
    int got = 0;
    input->Read(head, 12, &got);
    return got == 12 && memcmp(head, "KXS1", 4) == 0;
}
#endif
