// cSoundReader: the exported base of sound plug-ins' readers. The plug-in decodes to its native format; this class
// chooses a converter for the output format the voice asks for and runs it on every read. The converters and the
// bounds of a converting read are sample_convert's.
#include <string.h>

#include "core/stream_util.h"
#include "core/symbol_alias.h"
#include "kalvex2/sound.h"
#include "sample_convert.h"

KX_EXPORT_VTABLE(cSoundReader, _ZTV12cSoundReader);

#if KX_ABI32
// The records are polymorphic, so their offsets are what this compiler lays out; the binary interface fixes them.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(WAVEFORMATEX) == 18, "formats are 18-byte records");
static_assert(offsetof(cSoundReader, outputFormat) == 4 && offsetof(cSoundReader, nativeFormat) == 22,
              "the two formats follow the table pointer without padding");
static_assert(offsetof(cSoundReader, converting) == 40 && offsetof(cSoundReader, ratio) == 44 &&
                  offsetof(cSoundReader, conversionBuffer) == 48 && offsetof(cSoundReader, converter) == 52 &&
                  offsetof(cSoundReader, step) == 56 && offsetof(cSoundReader, repeat) == 60,
              "reader members in order");
static_assert(sizeof(cSoundReader) == 64, "a reader base is 64 bytes");
#endif

namespace {

kx::PcmShape ShapeOf(const WAVEFORMATEX& f)
{
    return {f.nSamplesPerSec, f.nChannels, f.wBitsPerSample};
}

// The buffer a converting reader reads native bytes into: 1.2 seconds, whole frames.
uint32_t ConversionBytes(const WAVEFORMATEX& native)
{
    kx::PcmShape shape = ShapeOf(native);
    uint32_t bytes = kx::BufferBytes(shape.bits, shape.channels, shape.rate);
    uint32_t frame = kx::FrameBytes(shape);
    return frame ? bytes - bytes % frame : 0;
}

void FreeBuffer(unsigned char*& buffer)
{
    void* block = buffer;
    FreeAndNull(&block);
    buffer = nullptr;
}

unsigned char* NewBuffer(uint32_t bytes)
{
    void* block = nullptr;
    if (bytes == 0 || !AllocRetry(bytes, &block))
        return nullptr;
    return static_cast<unsigned char*>(block);
}

}  // namespace

cSoundReader::cSoundReader()
    : outputFormat(), nativeFormat(), converting(0), ratio(1.0f), conversionBuffer(nullptr), converter(nullptr),
      step(1), repeat(1)
{
}

cSoundReader::cSoundReader(const cSoundReader& other) : conversionBuffer(nullptr)
{
    *this = other;
}

cSoundReader::~cSoundReader()
{
    FreeBuffer(conversionBuffer);
}

// Both readers would otherwise free one block: the copy makes a buffer of its own (without one, its converting
// reads fail with ERR_NO_MEMORY).
cSoundReader& cSoundReader::operator=(const cSoundReader& other)
{
    if (this == &other)
        return *this;
    outputFormat = other.outputFormat;
    nativeFormat = other.nativeFormat;
    converting = other.converting;
    ratio = other.ratio;
    converter = other.converter;
    step = other.step;
    repeat = other.repeat;
    FreeBuffer(conversionBuffer);
    if (other.conversionBuffer)
        conversionBuffer = NewBuffer(ConversionBytes(nativeFormat));
    return *this;
}



void cSoundReader::SetOutputFormat(const WAVEFORMATEX* format)
{
    if (kx::IsNullObject(this))
        return;
    FreeBuffer(conversionBuffer);
    converter = nullptr;
    step = repeat = 1;
    ratio = 1.0f;
    if (!format) {
        converting = 1; // refused: nothing to convert to
        return;
    }
    outputFormat = *format;
    kx::PcmShape native = ShapeOf(nativeFormat), output = ShapeOf(outputFormat);
    if (native.rate == output.rate && native.channels == output.channels && native.bits == output.bits) {
        converting = 0;
        return;
    }
    converting = 1;
    if (outputFormat.wFormatTag != WAVE_FORMAT_PCM || nativeFormat.wFormatTag != WAVE_FORMAT_PCM)
        return;
    kx::SampleConverterFn fn = kx::SelectConverter(native, output);
    if (!fn)
        return;
    uint32_t s, r;
    kx::RateFactors(native.rate, output.rate, &s, &r);
    step = s;
    repeat = r;
    ratio = float(kx::BufferBytes(output.bits, output.channels, output.rate)) /
            float(kx::BufferBytes(native.bits, native.channels, native.rate));
    converter = reinterpret_cast<SampleConverter>(fn);
    conversionBuffer = NewBuffer(ConversionBytes(nativeFormat));
}

int cSoundReader::ReadConverted(void* buffer, unsigned long count, unsigned long* delivered)
{
    if (kx::IsNullObject(this))
        return ERR_UNSUPPORTED;
    unsigned long ignored = 0;
    if (!delivered)
        delivered = &ignored;
    if (!converting)
        return Read(buffer, count, delivered);
    *delivered = 0;
    if (!converter)
        return ERR_UNSUPPORTED;
    if (!conversionBuffer)
        return ERR_NO_MEMORY;
    // The request is bounded by the caller's buffer in output frames and by the conversion buffer in native
    // frames, so that no rate ratio writes past either.
    kx::ConversionPlan plan = {ShapeOf(nativeFormat), ShapeOf(outputFormat), uint32_t(step), uint32_t(repeat),
                               reinterpret_cast<kx::SampleConverterFn>(converter)};
    uint32_t request = kx::NativeRequest(plan, uint32_t(count), ConversionBytes(nativeFormat));
    if (request == 0)
        return STATUS_OK;
    unsigned long got = 0;
    int status = Read(conversionBuffer, request, &got);
    if (status != STATUS_OK)
        return status;
    *delivered = kx::ConvertDelivered(plan, conversionBuffer, uint32_t(got), request,
                                      static_cast<unsigned char*>(buffer));
    return STATUS_OK;
}

WAVEFORMATEX* cSoundReader::GetNativeFormat()
{
    return &nativeFormat;
}

WAVEFORMATEX* cSoundReader::GetOutputFormat()
{
    return &outputFormat;
}
