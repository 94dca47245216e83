// cSoundVoice: the exported voice base. It opens a reader for a stream through the player's filter set, decides the
// buffer size, and keeps the settings that hosts read back; playing is the derived voice's (ds_voice).
#include "core/stream_util.h"
#include "core/symbol_alias.h"
#include "reader_bytes.h"
#include "sample_convert.h"
#include "sound_device.h"

KX_EXPORT_VTABLE(cSoundVoice, _ZTV11cSoundVoice);

#if KX_ABI32
// The records are polymorphic, so their offsets are what this compiler lays out; the binary interface fixes them.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cSoundVoice, player) == 4 && offsetof(cSoundVoice, stream) == 20 &&
                  offsetof(cSoundVoice, frequency) == 36 && offsetof(cSoundVoice, loop) == 40 &&
                  offsetof(cSoundVoice, looping) == 41 && offsetof(cSoundVoice, loopCount) == 44 &&
                  offsetof(cSoundVoice, userValue) == 52 && offsetof(cSoundVoice, paused) == 60 &&
                  offsetof(cSoundVoice, bufferSize) == 68 && offsetof(cSoundVoice, globalFocus) == 76 &&
                  sizeof(cSoundVoice) == 80,
              "voice members in order, naturally aligned");
#endif

using namespace kx;

cSoundVoice::cSoundVoice(cSoundPlayer* owner)
    : player(owner), reader(nullptr), position(0), pendingPosition(0), stream(nullptr), ownsStream(0),
      volume(1000), pan(0), frequency(0), loop(0), looping(0), loopCount(0), playsLeft(0), userValue(0),
      playing(0), paused(0), isStatic(0), bufferSize(0), ended(0), globalFocus(0)
{
}

cSoundVoice::cSoundVoice(const cSoundVoice& other)
{
    *this = other;
}

cSoundVoice::~cSoundVoice() {}

// The reader, the stream and the buffer belong to the original: the copy keeps the settings only.
cSoundVoice& cSoundVoice::operator=(const cSoundVoice& other)
{
    if (this == &other)
        return *this;
    player = other.player;
    reader = nullptr;
    position = other.position;
    pendingPosition = other.pendingPosition;
    stream = nullptr;
    ownsStream = 0;
    volume = other.volume;
    pan = other.pan;
    frequency = other.frequency;
    loop = other.loop;
    looping = other.looping;
    loopCount = other.loopCount;
    playsLeft = other.playsLeft;
    userValue = other.userValue;
    playing = 0;
    paused = 0;
    isStatic = other.isStatic;
    bufferSize = other.bufferSize;
    ended = other.ended;
    globalFocus = other.globalFocus;
    return *this;
}


int cSoundVoice::Open(cInStream* input, int owns, int flags)
{
    if (IsNullObject(this) || !player)
        return 2;
    SoundLockGuard lock;
    globalFocus = flags & VOICE_GLOBAL_FOCUS;
    int forceStreaming = flags & VOICE_FORCE_STREAMING;
    if (reader) {
        reader->Close();
        reader->Release();
        reader = nullptr;
    }
    cSoundFilterSet* set = player->GetSoundFilterSet();
    reader = set && input ? set->OpenSoundReader(input) : nullptr;
    if (!reader)
        return 2;
    WAVEFORMATEX wanted = reader->outputFormat;
    if (player->device)
        player->device->AdjustFormat(&reader->outputFormat, &wanted);
    reader->SetOutputFormat(&wanted);
    int status = PrepareBuffer(&reader->outputFormat, OutputLength(reader), forceStreaming);
    if (status == 0) {
        stream = input;
        ownsStream = owns;
    }
    return status;
}

int cSoundVoice::PrepareBuffer(const WAVEFORMATEX* format, unsigned long, int)
{
    if (IsNullObject(this) || !format || format->wFormatTag != WAVE_FORMAT_PCM)
        return 2;
    unsigned long size = BufferBytes(format->wBitsPerSample, format->nChannels, format->nSamplesPerSec);
    // Whole frames, so that the circular buffer's cursors never split one.
    if (format->nBlockAlign)
        size -= size % format->nBlockAlign;
    if (size == 0)
        return 2;
    bufferSize = size;
    isStatic = 0;
    return 0;
}

void cSoundVoice::Release()
{
    if (IsNullObject(this))
        return;
    SoundLockGuard lock;
    // Stopped first, so that nothing reads from the reader once it is closed.
    Stop(1, 1);
    if (player)
        player->RemoveVoice(this);
    // The reader may hold or read the stream until it is closed: it goes before the stream.
    if (reader) {
        reader->Close();
        reader->Release();
        reader = nullptr;
    }
    if (ownsStream && stream)
        stream->Delete();
    stream = nullptr;
    ownsStream = 0;
    Destroy(1);
}

namespace {

// Milliseconds and bytes of the output format, in integers: 48000 bytes at 192000 bytes a second are 250 ms, not
// the 249 that a product with 0.001 truncates to.
unsigned long BytesToMs(cSoundReader* reader, unsigned long bytes)
{
    unsigned long perSecond = reader->outputFormat.nAvgBytesPerSec;
    return perSecond ? (unsigned long)((unsigned long long)bytes * 1000 / perSecond) : 0;
}

unsigned long long MsToBytes(cSoundReader* reader, unsigned long ms)
{
    return (unsigned long long)ms * reader->outputFormat.nAvgBytesPerSec / 1000;
}

}  // namespace

void cSoundVoice::SetPositionMs(unsigned long ms)
{
    if (IsNullObject(this))
        return;
    SoundLockGuard lock;
    if (!reader) {
        SetPosition(ms, 1);
        return;
    }
    unsigned long long wanted = MsToBytes(reader, ms);
    unsigned long length = OutputLength(reader);
    unsigned long bytes = wanted >= length ? length : (unsigned long)wanted;
    unsigned block = reader->outputFormat.nBlockAlign ? reader->outputFormat.nBlockAlign : 1;
    SetPosition(bytes - bytes % block, 1);
}

unsigned long cSoundVoice::GetPositionMs()
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    return reader ? BytesToMs(reader, GetPosition()) : 0;
}

unsigned long cSoundVoice::GetLengthMs()
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    return reader ? BytesToMs(reader, OutputLength(reader)) : 0;
}

void cSoundVoice::GetFormat(WAVEFORMATEX* out)
{
    if (!IsNullObject(this) && reader && out)
        *out = reader->outputFormat;
}

int cSoundVoice::IsPaused()
{
    return IsNullObject(this) ? 0 : paused;
}

int cSoundVoice::HasEnded()
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    // A static buffer stops by itself: its playing flag is only brought up to date by asking.
    if (isStatic && (IsPlaying() || paused))
        return 0;
    return ended;
}

void cSoundVoice::SetLoop(unsigned char flag, int plays)
{
    if (IsNullObject(this))
        return;
    SoundLockGuard lock;
    loop = looping = flag;
    loopCount = playsLeft = plays;
    if (isStatic && flag && plays == 0) {
        Stop(1, 1);
        if (reader)
            PrepareBuffer(&reader->outputFormat, OutputLength(reader), 1);
        isStatic = 0;
    }
}

int cSoundVoice::IsLooping()
{
    if (IsNullObject(this))
        return 0;
    return playsLeft == 1 ? 0 : looping;
}

int cSoundVoice::GetLoopsLeft()
{
    if (IsNullObject(this))
        return 0;
    if ((playing || paused) && playsLeft != 0)
        return playsLeft - 1;
    return playsLeft;
}

int cSoundVoice::GetFrequency()
{
    if (IsNullObject(this) || !reader)
        return 0;
    return frequency ? frequency : (int)reader->outputFormat.nSamplesPerSec;
}

void cSoundVoice::SetUserValue(long value)
{
    if (!IsNullObject(this))
        userValue = value;
}

long cSoundVoice::GetUserValue()
{
    return IsNullObject(this) ? 0 : userValue;
}

unsigned long cSoundVoice::GetBufferSize()
{
    return IsNullObject(this) ? 0 : bufferSize;
}
