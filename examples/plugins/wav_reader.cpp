// Sample sound plug-in: RIFF WAVE files of PCM samples, 8 or 16 bits, mono or stereo, any rate. The parsing is
// wav_parse.cpp's; this file is the plug-in contract (README.md) and the reader object.
#include <new>

#include "kalvex2/filters.h"
#include "kalvex2/image_filter.h"
#include "kalvex2/sound.h"
#include "wav_parse.h"

namespace {

const unsigned long kWaveId = KX_FILTER_ID('W', 'A', 'V', ' ');

// Adapts cInStream to wav::ReadAt. It seeks to the absolute offset and fails unless Seek lands
// exactly there and all n bytes arrive.
bool ReadFromStream(void* context, uint32_t offset, void* out, uint32_t n)
{
    cInStream* input = static_cast<cInStream*>(context);
    return input->Seek((int)offset, SEEK_FROM_START) == (int)offset && input->ReadExact(out, (int)n) == STATUS_OK;
}

// Open must succeed before Read, Seek or GetLength mean anything. position_ counts sample bytes
// from info_.dataOffset.
class WaveReader final : public cSoundReader {
public:
    void Release() override { delete this; }

    int Open(cInStream* input) override
    {
        if (!input)
            return ERR_OPEN;
        int size = input->GetSize();
        wav::Info info;
        // A negative size is refused before it is cast to uint32_t.
        if (size < 0 || wav::Parse(ReadFromStream, input, (uint32_t)size, &info) != wav::WAV_OK)
            return ERR_BAD_DATA;
        // State changes only after a successful parse.
        input_ = input;
        info_ = info;
        position_ = 0;
        nativeFormat.wFormatTag = WAVE_FORMAT_PCM;
        nativeFormat.nChannels = info.channels;
        nativeFormat.nSamplesPerSec = info.rate;
        nativeFormat.wBitsPerSample = info.bits;
        nativeFormat.nBlockAlign = info.blockAlign;
        // For example, 44100 Hz, 16-bit stereo: 44100 * 4 = 176400 bytes per second.
        nativeFormat.nAvgBytesPerSec = info.rate * info.blockAlign;
        nativeFormat.cbSize = 0;
        return STATUS_OK;
    }

    void Close() override { input_ = nullptr; }

    unsigned long GetLength() override { return input_ ? info_.dataSize : 0; }

    void Seek(unsigned long position) override
    {
        if (position > info_.dataSize)
            position = info_.dataSize;
        // Rounds down to a whole frame: with blockAlign 4, position 10 becomes 8. Parse trimmed
        // dataSize to whole frames, so the clamped end is aligned too.
        position_ = position - position % info_.blockAlign;
    }

    // The stream may be shared with other readers (one file, several sounds): every read seeks first.
    int Read(void* buffer, unsigned long count, unsigned long* delivered) override
    {
        *delivered = 0;
        if (!input_)
            return ERR_READ;
        unsigned long left = info_.dataSize - position_;
        unsigned long n = count < left ? count : left;
        if (n == 0)
            return STATUS_OK;
        // The offset is absolute, because the stream position may have been moved by another
        // reader.
        int at = (int)(info_.dataOffset + position_);
        if (input_->Seek(at, SEEK_FROM_START) != at)
            return ERR_READ;
        int got = 0;
        // A short read advances the position only by the bytes actually delivered.
        int status = input_->Read(buffer, (int)n, &got);
        if (got > 0) {
            position_ += (unsigned long)got;
            *delivered = (unsigned long)got;
        }
        // Reaching the end is not an error; *delivered tells how much arrived.
        return status == ERR_END_OF_DATA ? STATUS_OK : status;
    }

private:
    cInStream* input_ = nullptr;
    wav::Info info_ = {};
    unsigned long position_ = 0;
};

const char* const kExtensions[] = {"wav", nullptr};

}  // namespace

KX_PLUGIN_EXPORT void* KX_STDCALL CreateFilter(long)
{
    // Converted to cSoundReader* before becoming void*, so the host receives the base-class
    // pointer.
    return static_cast<cSoundReader*>(new (std::nothrow) WaveReader());
}

KX_PLUGIN_EXPORT const char* KX_STDCALL GetFilterName()
{
    return "Wave sound";
}

KX_PLUGIN_EXPORT unsigned long KX_STDCALL GetFilterID()
{
    return kWaveId;
}

KX_PLUGIN_EXPORT const char** KX_STDCALL GetFilterExts()
{
    return const_cast<const char**>(kExtensions);
}

KX_PLUGIN_EXPORT int KX_STDCALL CanReadFile(cInStream* input)
{
    unsigned char head[12];
    int got = 0;
    // Read rather than ReadExact: a file under 12 bytes gives got < 12, and LooksLikeWave refuses
    // it.
    if (!input || input->Read(head, 12, &got) != STATUS_OK)
        return 0;
    return wav::LooksLikeWave(head, (uint32_t)got);
}
