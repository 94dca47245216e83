/* Kalvex2 SDK: sound plug-ins, sound readers, players and voices.
 *
 * Sound files reach the library through plug-ins: "*.sft" libraries with the exports of filters.h, whose
 * CreateFilter returns an object derived from cSoundReader. A host scans a folder with a cSoundFilterSet; the first
 * set scanned in the process also opens the process's sound output (DirectSound), which lives until the last
 * scanned set is unloaded. From then on CreateSoundPlayer gives players, a player (once activated) gives voices,
 * and a voice plays one sound from a stream: whole from one buffer when it is short, else streamed through a
 * 1.2-second circular buffer that a 50 ms multimedia timer refills.
 *
 * Sample formats are WAVEFORMATEX records (18 bytes, PCM). Volumes of voices run 0..1000, pans -1000..1000.
 * Every layout below is binary interface: plug-ins and hosts read the members directly. */
#ifndef KALVEX2_SOUND_H
#define KALVEX2_SOUND_H

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include "base.h"
#include "filters.h"
#include "memory.h"
#include "streams.h"

class cSoundDevice; /* the library's output device; not exported */
class cSoundPlayer;
class cSoundVoice;

/* Converts `frames` native frames at source into output frames at destination, taking every step-th frame and
 * writing each taken frame repeat times. */
typedef void(KX_CDECL* SampleConverter)(const unsigned char* source, unsigned char* destination,
                                        unsigned long frames, unsigned long step, unsigned long repeat);

/* The base of every sound plug-in's reader. The plug-in implements slots 1 to 7 and fills nativeFormat in Open;
 * the library sets the format it wants with SetOutputFormat and reads through ReadConverted, which converts between
 * mono and stereo, 8 and 16 bits and whole rate ratios. Positions and lengths count bytes of the output format. */
class KX_API cSoundReader {
public:
    WAVEFORMATEX outputFormat;   /* what ReadConverted delivers */
    WAVEFORMATEX nativeFormat;   /* what Read delivers; the plug-in fills it when it opens a stream */
    int converting;              /* 1 while the two formats differ */
    float ratio;                 /* output bytes per native byte */
    unsigned char* conversionBuffer;
    SampleConverter converter;   /* null while converting: the output format was refused */
    unsigned long step;          /* rate down: every step-th native frame is taken */
    unsigned long repeat;        /* rate up: every taken frame is written repeat times */

    cSoundReader();
    /* A copy has a conversion buffer of its own. */
    cSoundReader(const cSoundReader& other);
    ~cSoundReader();
    cSoundReader& operator=(const cSoundReader& other);

    /* 0: the destructor, then (bit 0) the memory back to the library's allocator. Inline, like slot 5, so that a
     * plug-in's table has its own copy: the library exports no ordinal for either. */
    virtual void* Destroy(unsigned flags)
    {
        this->~cSoundReader();
        if (flags & 1) {
            void* block = this;
            FreeAndNull(&block);
        }
        return this;
    }
    virtual void Release() = 0;                                                     /* 1: delete this */
    virtual int Open(cInStream* input) = 0;                                         /* 2: 0 on success */
    virtual void Close() = 0;                                                       /* 3 */
    virtual unsigned long GetLength() = 0;                                          /* 4: bytes, native format */
    virtual int PluginMethod() { return 0; }                                        /* 5: the plug-in's own */
    virtual void Seek(unsigned long position) = 0;                                  /* 6: byte position */
    virtual int Read(void* buffer, unsigned long count, unsigned long* delivered) = 0; /* 7: 0 on success */
    /* 8: a format that is not PCM, has rate 0, another channel count than 1 or 2 or other bits than 8 or 16
     * (while it differs from the native format) is refused: ReadConverted then fails with ERR_UNSUPPORTED. */
    virtual void SetOutputFormat(const WAVEFORMATEX* format);

    /* Reads count bytes of the output format at most; delivered counts output bytes. Without a conversion this is
     * Read. ERR_UNSUPPORTED for a refused format, ERR_NO_MEMORY when the conversion buffer could not be made. */
    int ReadConverted(void* buffer, unsigned long count, unsigned long* delivered);
    WAVEFORMATEX* GetNativeFormat();
    WAVEFORMATEX* GetOutputFormat();
};

/* The sound variant of the plug-in set: "*.sft" libraries. Sets are used by one thread at a time. */
class KX_API cSoundFilterSet : public cPluginFilterSet {
public:
    cSoundFilterSet();
    cSoundFilterSet(const cSoundFilterSet& other);
    ~cSoundFilterSet(); /* unloads nothing; a set still scanned leaves the device's hands */
    cSoundFilterSet& operator=(const cSoundFilterSet& other);

    virtual void* Destroy(unsigned flags);
    /* Gives up this set's scan: the output device goes when no scanned set is left. */
    virtual cPluginFilterSet* UnloadAll();

    void ScanSoundFilters(const char* folder, long creationParam);
    /* A reader opened on input by the first plug-in that accepts the stream and opens it; null when none. */
    cSoundReader* OpenSoundReader(cInStream* input);
};

KX_API cSoundFilterSet* KX_CDECL NewSoundFilterSet(); /* destroy with Delete */
/* A player on the process's output device (null before a set was scanned). The first player given no window
 * makes a hidden window for DirectSound; destroy players with Delete before the last set is unloaded. */
KX_API cSoundPlayer* KX_CDECL CreateSoundPlayer(HWND window);

/* Bits of CreateVoice's flags. */
enum { VOICE_FORCE_STREAMING = 1, VOICE_GLOBAL_FOCUS = 2 };

class KX_API cSoundPlayer {
public:
    cSoundDevice* device;
    int active;
    long reserved;
    cSlotList* voices; /* cSoundVoice pointers in creation order */

    cSoundPlayer(cSoundDevice* device, HWND window);
    /* A copy is an inactive player on the same device with a voice list of its own. */
    cSoundPlayer(const cSoundPlayer& other);
    ~cSoundPlayer();
    cSoundPlayer& operator=(const cSoundPlayer& other); /* takes the device of an inactive player only */

    /* Slots 0 and 3 are inline (no ordinal of their own): a derived player's table carries its own copies. */
    virtual void* Destroy(unsigned flags)       /* 0 */
    {
        this->~cSoundPlayer();
        if (flags & 1) {
            void* block = this;
            FreeAndNull(&block);
        }
        return this;
    }
    virtual int Activate(HWND window);          /* 1: 1 when this call activated the player */
    virtual int Deactivate();                   /* 2: stops and releases every voice */
    virtual void Delete() { Destroy(1); }       /* 3: for players the library made */
    virtual cSoundVoice* NewVoice() = 0;        /* 4 */
    virtual void RemoveVoice(cSoundVoice* voice); /* 5 */

    cSoundFilterSet* GetSoundFilterSet();
    /* A voice playing input (owned by the voice when ownsStream is nonzero, also when this fails) or null. */
    cSoundVoice* CreateVoice(cInStream* input, int ownsStream, int flags);
    int GetVoiceCount();
    int FirstVoiceCursor();
    cSoundVoice* VoiceAt(int* cursor); /* the voice at the cursor, which moves on; null at the end */
    int HasVoices();
    int IsBusy();
    void StopTimerIfIdle();
    void PlayStopped();
    void StopAll(int release);
    void PauseAll();
    void ResumeAll();
    void UpdateVoices();
};

class KX_API cSoundVoice {
public:
    cSoundPlayer* player;
    cSoundReader* reader;
    unsigned long position;        /* bytes of the output format */
    unsigned long pendingPosition; /* where the next Play starts */
    cInStream* stream;
    int ownsStream;
    int volume;                    /* 0..1000 */
    int pan;                       /* -1000..1000 */
    int frequency;                 /* Hz, 0 = the sound's own */
    unsigned char loop;
    unsigned char looping;
    int loopCount;                 /* plays as set; 0 = endless */
    int playsLeft;
    long userValue;
    int playing;
    int paused;
    int isStatic;                  /* the whole sound is in one buffer */
    unsigned long bufferSize;
    int ended;
    int globalFocus;

    explicit cSoundVoice(cSoundPlayer* player);
    /* A copy shares no reader, stream or buffer: it is a stopped voice of the same player and settings. */
    cSoundVoice(const cSoundVoice& other);
    ~cSoundVoice();
    cSoundVoice& operator=(const cSoundVoice& other);

    virtual int Play() = 0;                                             /* 0: 1 started */
    virtual int Pause() = 0;                                            /* 1 */
    virtual int Resume() = 0;                                           /* 2 */
    virtual void Stop(int releaseBuffer, int takeBusy) = 0;             /* 3 */
    virtual int IsPlaying() = 0;                                        /* 4 */
    virtual int SetVolume(int volume) = 0;                              /* 5 */
    virtual int SetPan(int pan) = 0;                                    /* 6 */
    virtual int SetFrequency(int hertz) = 0;                            /* 7 */
    virtual void SetPosition(unsigned long bytes, int takeBusy) = 0;    /* 8 */
    virtual void* Destroy(unsigned flags)                               /* 9: inline, as the reader's */
    {
        this->~cSoundVoice();
        if (flags & 1) {
            void* block = this;
            FreeAndNull(&block);
        }
        return this;
    }
    virtual int Open(cInStream* input, int ownsStream, int flags);      /* 10: 2 when no plug-in reads it */
    virtual int PrepareBuffer(const WAVEFORMATEX* format, unsigned long length, int forceStreaming); /* 11 */
    virtual int Fill() = 0;                                             /* 12 */
    virtual void Update() = 0;                                          /* 13 */
    virtual unsigned long GetPosition() = 0;                            /* 14 */

    /* Stops the voice, removes it from its player, closes and releases its reader, then its stream when owned. */
    void Release();
    void SetPositionMs(unsigned long ms);
    unsigned long GetPositionMs();
    unsigned long GetLengthMs();
    void GetFormat(WAVEFORMATEX* out);
    int IsPaused();
    int HasEnded();
    void SetLoop(unsigned char loop, int plays);
    int IsLooping();
    int GetLoopsLeft();
    int GetFrequency();
    void SetUserValue(long value);
    long GetUserValue();
    unsigned long GetBufferSize();
};

/* ---- The sample channels and the music of an application (application.h) ----
 *
 * A sound is named by a value: a bank id up to 0xFFFF, or the address of a file name (names compare without regard
 * to case). Channels are numbered 1 to the application's channel count; other numbers are ignored. Types: 1 sample,
 * 2 music. A channel's voice gets channel volume x master volume / 10 (0..1000) and
 * clamp(channel pan + master pan, -100, 100) x 10. Starting sounds (PlaySound) needs the banks, not built yet. */
class cApplication;
enum { SOUND_TYPE_SAMPLE = 1, SOUND_TYPE_MUSIC = 2 };
enum { CHANNEL_LOCKED = 0x10000 }; /* bit of SoundChannel::flags */

KX_API int KX_CDECL SetChannelCount(cApplication* app, int count); /* clamped to 1..32 */
KX_API void KX_CDECL LockChannel(cApplication* app, int channel, int lock); /* a locked channel is never chosen */
KX_API void KX_CDECL StopChannel(cApplication* app, int channel);   /* stops, releases the voice, clears */
KX_API void KX_CDECL PauseChannel(cApplication* app, int channel);
KX_API void KX_CDECL ResumeChannel(cApplication* app, int channel);
KX_API int KX_CDECL IsChannelPlaying(cApplication* app, int channel); /* a finished channel is cleared */
KX_API int KX_CDECL IsChannelPaused(cApplication* app, int channel);
KX_API void KX_CDECL SetMasterVolume(cApplication* app, int type, int volume); /* type 1 only; 0..100 */
KX_API void KX_CDECL SetMasterPan(cApplication* app, int type, int pan);       /* type 1 only; -100..100 */
KX_API int KX_CDECL GetMasterVolume(cApplication* app, int type);
KX_API int KX_CDECL GetMasterPan(cApplication* app, int type);
KX_API void KX_CDECL SetChannelVolume(cApplication* app, int channel, int volume);
KX_API void KX_CDECL SetChannelPan(cApplication* app, int channel, int pan);
KX_API int KX_CDECL GetChannelVolume(cApplication* app, int channel);
KX_API int KX_CDECL GetChannelPan(cApplication* app, int channel);
KX_API void KX_CDECL SetChannelFrequency(cApplication* app, int channel, int hertz); /* 0: the sound's own */
KX_API int KX_CDECL GetChannelFrequency(cApplication* app, int channel);
KX_API int KX_CDECL GetChannelLength(cApplication* app, int channel);   /* ms; 0 without a voice */
KX_API int KX_CDECL GetChannelPosition(cApplication* app, int channel); /* ms; 0 without a voice */
KX_API int KX_CDECL SetChannelPosition(cApplication* app, int channel, int ms); /* 0 */
/* The first channel (up to the count) playing that sound, or 0. */
KX_API int KX_CDECL FindSoundChannel(cApplication* app, UINT_PTR sound);
/* On the first channel with that sound; type 2 (music) does nothing and reads 0. */
KX_API void KX_CDECL SetSoundVolume(cApplication* app, int type, UINT_PTR sound, int volume);
KX_API void KX_CDECL SetSoundPan(cApplication* app, int type, UINT_PTR sound, int pan);
KX_API void KX_CDECL SetSoundFrequency(cApplication* app, int type, UINT_PTR sound, int hertz);
KX_API int KX_CDECL GetSoundVolume(cApplication* app, int type, UINT_PTR sound);
KX_API int KX_CDECL GetSoundPan(cApplication* app, int type, UINT_PTR sound);
KX_API int KX_CDECL GetSoundFrequency(cApplication* app, int type, UINT_PTR sound);
KX_API int KX_CDECL GetSoundLength(cApplication* app, int type, UINT_PTR sound);
KX_API int KX_CDECL GetSoundPosition(cApplication* app, int type, UINT_PTR sound);
KX_API int KX_CDECL SetSoundPosition(cApplication* app, int type, UINT_PTR sound, int ms);
/* Type 2: the music (sound -1 passes on its MCI completion notice: a counted music replays, else it closes). Other
 * types: every channel holding the sound, or every channel when sound is 0. */
KX_API int KX_CDECL StopSound(cApplication* app, int type, UINT_PTR sound);
KX_API void KX_CDECL PauseSound(cApplication* app, int type, UINT_PTR sound);
KX_API int KX_CDECL ResumeSound(cApplication* app, int type, UINT_PTR sound); /* 0 or the MCI error */
/* For a sound: 1 while it plays (or is the music). For 0: bit 0 a sample plays, bit 1 a music is recorded. */
KX_API int KX_CDECL IsSoundPlaying(cApplication* app, UINT_PTR sound);
/* For a sound: 1 for a paused sample, 2 for the paused music. For 0: bit 0 any sample, bit 1 the music. */
KX_API int KX_CDECL IsSoundPaused(cApplication* app, UINT_PTR sound);

#endif
