// cSoundPlayer: the exported player base. It keeps the voices a host created and does to all of them what the host
// asks; what a voice is, and how a player opens the device, is the derived classes' (ds_player, ds_voice).
#include "core/alloc.h"
#include "core/stream_util.h"
#include "core/symbol_alias.h"
#include "sound_device.h"

KX_EXPORT_VTABLE(cSoundPlayer, _ZTV12cSoundPlayer);

#if KX_ABI32
// The records are polymorphic, so their offsets are what this compiler lays out; the binary interface fixes them.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cSoundPlayer, device) == 4 && offsetof(cSoundPlayer, active) == 8 &&
                  offsetof(cSoundPlayer, reserved) == 12 && offsetof(cSoundPlayer, voices) == 16 &&
                  sizeof(cSoundPlayer) == 20,
              "player members in order");
#endif

using namespace kx;

namespace {

void CountPlayer(cSoundDevice* device, int change)
{
    if (!device)
        return;
    SoundLockGuard lock;
    device->playerCount += change;
}

}  // namespace

cSoundPlayer::cSoundPlayer(cSoundDevice* d, HWND) : device(d), active(0), reserved(0), voices(New<cSlotList>())
{
    CountPlayer(device, 1);
}

// A copy sharing the voice list would free it twice and release the original's voices: it gets a list of its own
// and starts inactive.
cSoundPlayer::cSoundPlayer(const cSoundPlayer& other)
    : device(other.device), active(0), reserved(other.reserved), voices(New<cSlotList>())
{
    CountPlayer(device, 1);
}

cSoundPlayer& cSoundPlayer::operator=(const cSoundPlayer& other)
{
    if (this == &other)
        return *this;
    reserved = other.reserved;
    if (!active && device != other.device) {
        CountPlayer(device, -1);
        device = other.device;
        CountPlayer(device, 1);
    }
    return *this;
}

cSoundPlayer::~cSoundPlayer()
{
    SoundLockGuard lock;
    if (active)
        Deactivate();
    // Voices of a player that was never activated would otherwise keep pointing at it.
    if (voices) {
        StopAll(1);
        while (int tail = voices->tail) {
            cSoundVoice* voice = static_cast<cSoundVoice*>(voices->GetAt(tail));
            if (voice)
                voice->Release();
            if (voices->tail == tail)
                voices->Remove(tail);
        }
    }
    kx::Delete(voices);
    voices = nullptr;
    if (device) {
        --device->playerCount;
        if (device->orphaned && device->playerCount <= 0)
            device->Delete();
    }
    device = nullptr;
}



int cSoundPlayer::Activate(HWND)
{
    if (IsNullObject(this) || !device)
        return 0;
    SoundLockGuard lock;
    if (!active) {
        active = 1;
        device->players.AddTail(this);
    }
    return active;
}

int cSoundPlayer::Deactivate()
{
    if (IsNullObject(this) || !active)
        return 0;
    SoundLockGuard lock;
    StopAll(1);
    device->AcquireBusy();
    if (int index = device->players.Find(this))
        device->players.Remove(index);
    device->ReleaseBusy();
    while (voices && voices->tail) {
        int tail = voices->tail;
        cSoundVoice* voice = static_cast<cSoundVoice*>(voices->GetAt(tail));
        if (voice)
            voice->Release();
        if (voices->tail == tail)
            voices->Remove(tail);
    }
    active = 0;
    return 1;
}

void cSoundPlayer::RemoveVoice(cSoundVoice* voice)
{
    if (IsNullObject(this) || !voices)
        return;
    SoundLockGuard lock;
    if (int index = voices->Find(voice))
        voices->Remove(index);
}

cSoundFilterSet* cSoundPlayer::GetSoundFilterSet()
{
    if (IsNullObject(this) || !device)
        return nullptr;
    return device->filterSet;
}

cSoundVoice* cSoundPlayer::CreateVoice(cInStream* input, int ownsStream, int flags)
{
    if (IsNullObject(this) || !voices || !device)
        return nullptr;
    SoundLockGuard lock;
    cSoundVoice* voice = NewVoice();
    if (!voice)
        return nullptr;
    if (voice->Open(input, ownsStream, flags) != 0) {
        // Open keeps the stream only on success; a reader it made before failing goes with the voice.
        if (voice->reader) {
            voice->reader->Close();
            voice->reader->Release();
            voice->reader = nullptr;
        }
        voice->stream = nullptr;
        voice->ownsStream = 0;
        voice->Destroy(1);
        return nullptr;
    }
    device->AcquireBusy();
    int added = voices->AddTail(voice);
    device->ReleaseBusy();
    if (!added) {
        voice->Release();
        return nullptr;
    }
    return voice;
}

int cSoundPlayer::GetVoiceCount()
{
    return IsNullObject(this) || !voices ? 0 : voices->GetCount();
}

int cSoundPlayer::FirstVoiceCursor()
{
    return IsNullObject(this) || !voices ? 0 : voices->head;
}

cSoundVoice* cSoundPlayer::VoiceAt(int* cursor)
{
    if (IsNullObject(this) || !voices || !cursor)
        return nullptr;
    return static_cast<cSoundVoice*>(voices->GetNext(cursor));
}

int cSoundPlayer::HasVoices()
{
    return IsNullObject(this) || !voices ? 0 : voices->head != 0;
}

namespace {

// Calls fn on every voice of the list under the sound lock. The next index is read before the call, so fn may
// release the voice it is given.
template <class Fn>
void EachVoice(cSlotList* voices, Fn fn)
{
    if (!voices)
        return;
    SoundLockGuard lock;
    int index = voices->head;
    while (index) {
        cSoundVoice* voice = static_cast<cSoundVoice*>(voices->GetAt(index));
        index = voices->nodes[index].next;
        if (voice)
            fn(voice);
    }
}

}  // namespace

int cSoundPlayer::IsBusy()
{
    if (IsNullObject(this))
        return 0;
    int busy = 0;
    EachVoice(voices, [&](cSoundVoice* v) {
        if (!busy && (v->IsPlaying() || v->IsPaused()))
            busy = 1;
    });
    return busy;
}

void cSoundPlayer::StopTimerIfIdle()
{
    if (IsNullObject(this) || !device)
        return;
    SoundLockGuard lock;
    if (device->timerActive && !device->AnyPlayerBusy())
        device->StopTimer();
}

void cSoundPlayer::PlayStopped()
{
    if (IsNullObject(this))
        return;
    EachVoice(voices, [](cSoundVoice* v) {
        if (!v->IsPlaying())
            v->Play();
    });
}

void cSoundPlayer::StopAll(int release)
{
    if (IsNullObject(this))
        return;
    EachVoice(voices, [release](cSoundVoice* v) {
        if (release || v->IsPlaying() || v->IsPaused())
            v->Stop(release, 1);
    });
    if (release)
        StopTimerIfIdle();
}

void cSoundPlayer::PauseAll()
{
    if (IsNullObject(this))
        return;
    EachVoice(voices, [](cSoundVoice* v) {
        if (v->IsPlaying() && !v->IsPaused())
            v->Pause();
    });
}

void cSoundPlayer::ResumeAll()
{
    if (IsNullObject(this))
        return;
    EachVoice(voices, [](cSoundVoice* v) {
        if (v->IsPaused())
            v->Resume();
    });
}

void cSoundPlayer::UpdateVoices()
{
    if (IsNullObject(this))
        return;
    EachVoice(voices, [](cSoundVoice* v) { v->Update(); });
}
