// cDSVoice: one DirectSound secondary buffer per voice. A static voice holds the whole sound and DirectSound ends it;
// a streamed voice's circular buffer is refilled by Update on the device's timer tick, which also notices the end
// once the play cursor has passed the last byte of real data.
#include "ds_voice.h"

#include <math.h>
#include <string.h>

#include "core/alloc.h"
#include "core/stream_util.h"
#include "reader_bytes.h"

using namespace kx;

namespace kx {

// Between the clamps the level is logarithmic, log10(v / 1000) * 3333.33 truncated toward zero, so
// 100 gives -3333 and 1 gives -10000.
long VolumeToAttenuation(int v)
{
    if (v <= 0)
        return DSBVOLUME_MIN;
    if (v >= 1000)
        return DSBVOLUME_MAX;
    return (long)(log10(v * 0.001) * 3333.3333333333335);
}

}  // namespace kx

namespace {

// Gives the bytes forward from 'from' to 'to' in a circular buffer of size bytes, and equal
// cursors give 0. With size 1000, from 900 and to 100 give 1000 - 900 + 100 = 200.
unsigned long Distance(unsigned long from, unsigned long to, unsigned long size)
{
    return to >= from ? to - from : size - from + to;
}

}  // namespace

cDSVoice::cDSVoice(cDSPlayer* owner)
    : cSoundVoice(owner), dsPlayer(owner), writeCursor(0), silenceLeft(0), dataEnded(0), buffer(nullptr)
{
}

// A playing or paused voice is stopped with its buffer released and the busy state taken. An idle
// voice may still hold a buffer, which is released here.
cDSVoice::~cDSVoice()
{
    SoundLockGuard lock;
    if (playing || paused)
        Stop(1, 1);
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

void* cDSVoice::Destroy(unsigned flags)
{
    this->~cDSVoice();
    if (flags & 1)
        FreeObject(this);
    return this;
}

int cDSVoice::EnsureDirectSound()
{
    return Device()->EnsureDirectSound(&dsPlayer->primaryBuffer, dsPlayer->coopWindow);
}

unsigned char cDSVoice::SilenceByte() const
{
    // 8-bit PCM is unsigned with silence at 0x80, and 16-bit PCM is signed with silence at 0.
    return reader && reader->outputFormat.wBitsPerSample == 8 ? 0x80 : 0x00;
}

int cDSVoice::PrepareBuffer(const WAVEFORMATEX* format, unsigned long length, int forceStreaming)
{
    int status = cSoundVoice::PrepareBuffer(format, length, forceStreaming);
    // A successful base preparation turns static when streaming is not forced, no counted plays
    // are pending and the sound is shorter than two streaming buffers. For example, bufferSize
    // 44100 and length 80000 give a static buffer of 80000 bytes.
    if (status == 0 && !forceStreaming && length < 2 * bufferSize && playsLeft == 0) {
        isStatic = 1;
        bufferSize = length;
    }
    return status;
}

unsigned long cDSVoice::ReadData(unsigned char* at, unsigned long size)
{
    unsigned long done = 0;
    bool rewound = false;
    while (done < size) {
        unsigned long got = 0;
        // A failed read or a missing reader counts as a read that brings nothing.
        if (!reader || reader->ReadConverted(at + done, size - done, &got) != STATUS_OK)
            got = 0;
        // A reader that reports more than it was asked for is believed only up to the room left.
        if (got > size - done)
            got = size - done;
        done += got;
        if (got > 0) {
            rewound = false;
            continue; // a reader may deliver in pieces: the data ends with a read that brings nothing
        }
        if (!looping || rewound)
            break; // the end, or an empty sound that a rewind would only repeat
        // playsLeft 0 loops endlessly, and otherwise each end uses up one play. With 2, the first
        // end leaves 1 and rewinds, and the second end reaches 0 and ends the loop.
        if (playsLeft != 0 && --playsLeft == 0) {
            looping = 0;
            break;
        }
        // The reader and the voice's position both go back to the start.
        SeekOutput(reader, 0);
        position = 0;
        rewound = true;
    }
    return done;
}

void cDSVoice::RaisePrimaryFormat()
{
    IDirectSoundBuffer* primary = dsPlayer->primaryBuffer;
    // Nothing changes while the device reports any player busy, or when there is no primary buffer
    // or reader.
    if (!primary || !reader || Device()->AnyPlayerBusy())
        return;
    WAVEFORMATEX f = {};
    if (FAILED(primary->GetFormat(&f, sizeof(f), nullptr)))
        return;
    const WAVEFORMATEX& mine = reader->outputFormat;
    bool raised = false;
    // Bits, rate and channels are each only raised to this voice's value and never lowered.
    if (mine.wBitsPerSample > f.wBitsPerSample)
        f.wBitsPerSample = mine.wBitsPerSample, raised = true;
    if (mine.nSamplesPerSec > f.nSamplesPerSec)
        f.nSamplesPerSec = mine.nSamplesPerSec, raised = true;
    if (mine.nChannels > f.nChannels)
        f.nChannels = mine.nChannels, raised = true;
    if (!raised)
        return;
    // The derived fields follow the raised ones: 16 bits in stereo give a 4-byte block, and at
    // 44100 Hz that is 176400 bytes per second.
    f.nBlockAlign = (WORD)(f.wBitsPerSample / 8 * f.nChannels);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    primary->SetFormat(&f);
}

int cDSVoice::Play()
{
    if (IsNullObject(this) || !reader)
        return 0;
    SoundLockGuard lock;
    cDSDevice* device = Device();
    // The busy state is held while the buffer is prepared, created and filled, and it is released
    // on every path before playback starts.
    device->AcquireBusy();
    if (!EnsureDirectSound()) {
        device->ReleaseBusy();
        return 0;
    }
    // A restart stops without releasing the buffer and without taking busy, which is already held.
    if (IsPlaying() || IsPaused())
        Stop(0, 0);
    // With nothing playing, a static voice only keeps the pending position, while a streamed voice
    // seeks its reader there.
    SetPosition(pendingPosition, 0);
    if (isStatic)
        position = pendingPosition; // a static voice starts where the host put it
    pendingPosition = 0;
    // The host's loop settings become the running loop state, which ReadData counts down.
    looping = loop;
    playsLeft = loopCount;
    if (isStatic && loop && loopCount) {
        // A counted loop is played by refills: the pending count makes PrepareBuffer choose streaming.
        Stop(1, 0);
        PrepareBuffer(&reader->outputFormat, OutputLength(reader), 0);
    }
    // A restarted voice reuses its buffer. A new buffer is sized by bufferSize, which is the whole
    // sound when static or the ring when streamed, in the reader's output format.
    if (!buffer) {
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(DSBUFFERDESC1);
        desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
        if (globalFocus)
            desc.dwFlags |= DSBCAPS_GLOBALFOCUS;
        if (isStatic)
            desc.dwFlags |= DSBCAPS_STATIC;
        desc.dwBufferBytes = bufferSize;
        desc.lpwfxFormat = &reader->outputFormat;
        IDirectSoundBuffer* made = nullptr;
        if (FAILED(device->directSound->CreateSoundBuffer(&desc, &made, nullptr)) || !made) {
            device->ReleaseBusy();
            return 0;
        }
        buffer = made;
    }
    writeCursor = 0;
    silenceLeft = 0;
    dataEnded = 0; // a replay after the end starts with data again
    ended = 0;
    RaisePrimaryFormat();
    // The kept volume, pan and frequency are applied to the buffer, which may be a new one.
    SetVolume(volume);
    SetPan(pan);
    SetFrequency(frequency);
    int filled = Fill();
    // A buffer that could not be filled is released, so the next Play creates a fresh one.
    if (!filled) {
        buffer->Release();
        buffer = nullptr;
    }
    ended = 0;
    device->ReleaseBusy();
    if (!filled)
        return 0;
    if (isStatic) {
        // A static buffer holds the whole sound, so it starts at the byte position and loops by
        // itself only while looping. Otherwise DirectSound stops it at its end.
        buffer->SetCurrentPosition(position);
        buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
    } else {
        // A streamed voice needs the device's timer to call Update, and without the timer the
        // buffer is dropped. The ring always plays looping from 0, where Fill began.
        if (!device->StartTimer()) {
            buffer->Stop();
            buffer->Release();
            buffer = nullptr;
            return 0;
        }
        buffer->SetCurrentPosition(0);
        buffer->Play(0, 0, DSBPLAY_LOOPING);
    }
    paused = 0;
    playing = 1;
    return 1;
}

int cDSVoice::Fill()
{
    if (IsNullObject(this) || !buffer || !reader)
        return 0;
    SoundLockGuard lock;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // The whole buffer is locked from offset 0, so all of it comes back in the first region.
    if (FAILED(buffer->Lock(0, bufferSize, &p1, &n1, &p2, &n2, 0)) || !p1)
        return 0;
    unsigned char* at = static_cast<unsigned char*>(p1);
    unsigned long size = n1;
    unsigned long done = ReadData(at, size);
    int result = 1;
    if (isStatic) {
        // A static voice succeeds only when the whole buffer received real data.
        result = done == size;
    } else if (done < size) {
        // A streamed sound shorter than the ring is padded with silence, and silenceLeft holds the
        // real bytes ahead of the play cursor at 0. A ring of 40000 bytes and a sound of 10000
        // bytes leave 10000.
        memset(at + done, SilenceByte(), size - done);
        dataEnded = 1;
        silenceLeft = done;
    }
    if (FAILED(buffer->Unlock(p1, n1, p2, n2)))
        return 0;
    // A write cursor at 0 marks the whole ring as ahead of the play cursor, and Update refills
    // from here whatever has been played.
    writeCursor = 0;
    return result;
}

void cDSVoice::Update()
{
    // Only a streamed voice that is playing and has not ended is refilled; static voices are left
    // to DirectSound.
    if (IsNullObject(this) || isStatic || !playing || ended || !buffer || !reader)
        return;
    SoundLockGuard lock;
    DWORD status = 0;
    bool restored = false;
    // A lost buffer is restored and its contents are taken as gone. A third of it is refilled from
    // 0 before it plays again.
    if (SUCCEEDED(buffer->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST)) {
        if (FAILED(buffer->Restore()))
            return;
        writeCursor = 0;
        restored = true;
    }
    DWORD play = 0, write = 0;
    if (FAILED(buffer->GetCurrentPosition(&play, &write)))
        return;
    // An unmoved play cursor means nothing was played since the last tick, unless the buffer was
    // just restored.
    if (play == writeCursor && !restored)
        return;
    // These are the bytes played since the last tick, which are also the bytes free to refill
    // behind the play cursor.
    unsigned long advance = Distance(writeCursor, play, bufferSize);
    unsigned long length = OutputLength(reader);
    if (dataEnded) {
        // The end is noticed at the first tick after the play cursor passed the last byte of real data.
        silenceLeft = silenceLeft > advance ? silenceLeft - advance : 0;
        // For example, silenceLeft 3000 and an advance of 2000 leave 1000. A next advance of 1500
        // clamps it to 0, and the voice ends.
        if (silenceLeft == 0) {
            ended = 1;
            playing = 0;
            buffer->Stop();
            position = length;
            return;
        }
    }
    // position counts the played bytes of output and is clamped to the output length.
    position = position + advance > length ? length : position + advance;
    unsigned long amount = advance;
    if (restored) {
        unsigned block = reader->outputFormat.nBlockAlign ? reader->outputFormat.nBlockAlign : 1;
        // After a restore a third of the ring is refilled, cut to whole blocks. A ring of 10000
        // bytes with 4-byte blocks gives 3333, cut to 3332.
        amount = bufferSize / 3;
        amount -= amount % block;
    }
    if (amount == 0)
        return;
    void* p[2] = {};
    DWORD n[2] = {};
    // The locked span may wrap past the ring's end, and DirectSound returns that part as a second
    // region.
    if (FAILED(buffer->Lock(writeCursor, amount, &p[0], &n[0], &p[1], &n[1], 0)))
        return;
    if (dataEnded) {
        for (int i = 0; i < 2; ++i)
            if (p[i])
                memset(p[i], SilenceByte(), n[i]);
    } else {
        // Real data ahead of the play cursor before this write: what a tick ago was written beyond it.
        unsigned long ahead = Distance(play, writeCursor, bufferSize) % bufferSize;
        // With a ring of 1000, the play cursor at 300 and the write cursor at 200, ahead is 1000 -
        // 300 + 200 = 900.
        unsigned long offset = 0;
        for (int i = 0; i < 2; ++i) {
            if (!p[i])
                continue;
            unsigned char* at = static_cast<unsigned char*>(p[i]);
            // Once the first region has run out of data, the second region gets only silence.
            if (dataEnded) {
                memset(at, SilenceByte(), n[i]);
                continue;
            }
            unsigned long done = ReadData(at, n[i]);
            if (done < n[i]) {
                memset(at + done, SilenceByte(), n[i] - done);
                dataEnded = 1;
                // The real data ends after what was ahead of the cursor and what this write brought.
                silenceLeft = ahead + offset + done;
            }
            // offset counts the bytes of the earlier region of this write, so silenceLeft includes
            // them.
            offset += n[i];
        }
    }
    buffer->Unlock(p[0], n[0], p[1], n[1]);
    // The write cursor moves past what was just written and wraps at the ring's size.
    writeCursor = (writeCursor + amount) % bufferSize;
    // The restored buffer is started again, looping, from its cursor.
    if (restored)
        buffer->Play(0, 0, DSBPLAY_LOOPING);
}

void cDSVoice::Stop(int releaseBuffer, int takeBusy)
{
    if (IsNullObject(this))
        return;
    SoundLockGuard lock;
    if (buffer) {
        // takeBusy brackets the stop with the device's busy state and lets the player stop its
        // timer once idle. Callers that already hold busy pass 0.
        if (takeBusy)
            Device()->AcquireBusy();
        buffer->Stop();
        // Without releaseBuffer the buffer and its data stay for a later Play or Resume.
        if (releaseBuffer) {
            buffer->Release();
            buffer = nullptr;
        }
        if (takeBusy)
            Device()->ReleaseBusy();
    }
    playing = 0;
    paused = 0;
    if (takeBusy && player)
        player->StopTimerIfIdle();
}

int cDSVoice::Pause()
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    DWORD status = 0;
    // Only a buffer that DirectSound reports as playing is paused. Its cursor stays put, so Resume
    // goes on from there.
    if (paused || !buffer || FAILED(buffer->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING))
        return 0;
    buffer->Stop();
    paused = 1;
    playing = 0;
    return 1;
}

int cDSVoice::Resume()
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    if (!paused)
        return 0;
    // paused is cleared even when there is no buffer to resume.
    paused = 0;
    if (!buffer)
        return 0;
    // A streamed ring always loops, while a static buffer loops only during a running loop.
    buffer->Play(0, 0, looping || !isStatic ? DSBPLAY_LOOPING : 0);
    playing = 1;
    return 1;
}

int cDSVoice::IsPlaying()
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    // A streamed voice's state is the flag that Update keeps and clears at the end.
    if (!isStatic)
        return playing;
    if (!buffer) {
        playing = 0;
        return 0;
    }
    if (!EnsureDirectSound())
        return 0;
    DWORD status = 0;
    if (FAILED(buffer->GetStatus(&status)))
        return 0;
    // A static buffer playing without looping stops by itself at its end, which is noticed here
    // and marks the voice ended.
    if (playing && !(status & DSBSTATUS_PLAYING)) {
        ended = 1;
        playing = 0;
    }
    return playing;
}

unsigned long cDSVoice::GetPosition()
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    if (!playing || !buffer || !reader)
        return position;
    DWORD status = 0, play = 0, write = 0;
    if (FAILED(buffer->GetStatus(&status)) || FAILED(buffer->GetCurrentPosition(&play, &write)))
        return position;
    // An unmoved cursor on a buffer that is not lost adds nothing to position.
    if (play == writeCursor && !(status & DSBSTATUS_BUFFERLOST))
        return position;
    // A static buffer's play cursor is the byte offset in the sound, while a streamed voice adds
    // the bytes played since the last tick to position. Either result is clamped to the output
    // length.
    unsigned long result = isStatic ? play : position + Distance(writeCursor, play, bufferSize);
    unsigned long length = OutputLength(reader);
    return result > length ? length : result;
}

void cDSVoice::SetPosition(unsigned long bytes, int takeBusy)
{
    if (IsNullObject(this))
        return;
    SoundLockGuard lock;
    int wasPlaying = playing;
    if (takeBusy)
        Device()->AcquireBusy();
    bool busyHeld = takeBusy != 0;
    // A static voice that is playing moves its cursor at once; otherwise the offset waits for the
    // next Play.
    if (isStatic) {
        if (playing && buffer) {
            position = bytes;
            buffer->SetCurrentPosition(bytes);
        } else {
            pendingPosition = bytes; // where the next Play starts
        }
    } else {
        // The ring holds data read ahead of the old position, so a streamed voice is stopped and
        // its reader is sought to the new one.
        if (playing)
            Stop(0, 0);
        position = pendingPosition = bytes;
        if (reader)
            SeekOutput(reader, bytes);
        if (paused && !wasPlaying && buffer) {
            // Resume plays from the buffer's cursor: put the new data there.
            Fill();
            buffer->SetCurrentPosition(0);
        }
        if (wasPlaying) {
            // Busy is given back first because Play takes it itself. Play also starts from the
            // pendingPosition set above.
            if (busyHeld)
                Device()->ReleaseBusy();
            busyHeld = false;
            // Playback goes on from here with the loop state it had; the loop settings stay as they were.
            unsigned char savedLoop = loop;
            int savedCount = loopCount;
            loop = looping;
            loopCount = playsLeft;
            Play();
            loop = savedLoop;
            loopCount = savedCount;
        }
    }
    if (busyHeld)
        Device()->ReleaseBusy();
}

// Volume, pan and frequency: the clamped value is kept, and applied when there is a buffer.
template <class Call>
int cDSVoice::ApplyToBuffer(Call call)
{
    // Without a buffer the value is only kept, and Play applies it to the next buffer.
    if (!buffer)
        return 1;
    return EnsureDirectSound() && SUCCEEDED(call(buffer)) ? 1 : 0;
}

int cDSVoice::SetVolume(int v)
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    volume = v < 0 ? 0 : v > 1000 ? 1000 : v;
    return ApplyToBuffer([this](IDirectSoundBuffer* b) { return b->SetVolume(VolumeToAttenuation(volume)); });
}

int cDSVoice::SetPan(int p)
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    pan = p < -1000 ? -1000 : p > 1000 ? 1000 : p;
    // A pan of -1000..1000 is scaled to DirectSound's -10000..10000.
    return ApplyToBuffer([this](IDirectSoundBuffer* b) { return b->SetPan(pan * 10); });
}

int cDSVoice::SetFrequency(int hertz)
{
    if (IsNullObject(this))
        return 0;
    SoundLockGuard lock;
    // 0 passes unchanged, and DirectSound takes it as the buffer format's own rate. Other values
    // are clamped to 100..100000 Hz.
    frequency = hertz == 0 ? 0 : hertz < 100 ? 100 : hertz > 100000 ? 100000 : hertz;
    return ApplyToBuffer([this](IDirectSoundBuffer* b) { return b->SetFrequency(frequency); });
}
