// The sample host's sound, bound by ordinal like the rest of the host: a one-second chord is written as a WAV file,
// opened through the sound plug-ins beside the host and played on a voice while the host draws. Members that are
// virtual are called through the objects' own tables.
#include "sound_demo.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bind_ordinal.h"
#include "kalvex2/sound.h"

namespace {

struct SoundApi {
    cSoundFilterSet*(__cdecl* NewSoundFilterSet)();
    void(KX_THISCALL* ScanSoundFilters)(cSoundFilterSet*, const char*, long);
    cSoundPlayer*(__cdecl* CreateSoundPlayer)(HWND);
    cFileInStream*(__cdecl* NewFileInStream)();
    int(KX_THISCALL* OpenFile)(cFileInStream*, const char*);
    cSoundVoice*(KX_THISCALL* CreateVoice)(cSoundPlayer*, cInStream*, int, int);
    void(KX_THISCALL* Release)(cSoundVoice*);
    unsigned long(KX_THISCALL* GetLengthMs)(cSoundVoice*);
    // Slot 3 of sets and players and slot 1 of streams: the one exported body that destroys through slot 0.
    void(KX_THISCALL* Delete)(void*);
};

struct Demo {
    SoundApi api;
    cSoundFilterSet* set;
    cSoundPlayer* player;
    cSoundVoice* voice;
};

void Put(std::vector<unsigned char>& b, unsigned long v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back((unsigned char)(v >> (8 * i)));
}

// A WAV header for `frames` frames of 16-bit stereo at `rate`.
std::vector<unsigned char> WaveHeader(unsigned long rate, unsigned long frames)
{
    std::vector<unsigned char> b;
    unsigned long data = frames * 4;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put(b, 36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, 2, 2);
    Put(b, rate, 4);
    Put(b, rate * 4, 4);
    Put(b, 4, 2);
    Put(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put(b, data, 4);
    return b;
}

bool WriteFileBytes(const char* path, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// A C major chord, one second at 44.1 kHz, fading out; the third note on the right only.
bool WriteChord(const char* path)
{
    const unsigned long rate = 44100, frames = rate;
    std::vector<unsigned char> b = WaveHeader(rate, frames);
    for (unsigned long i = 0; i < frames; ++i) {
        double t = (double)i / rate, fade = 1.0 - (double)i / frames;
        double left = sin(2 * M_PI * 261.63 * t) + sin(2 * M_PI * 329.63 * t);
        double right = left + sin(2 * M_PI * 392.0 * t);
        Put(b, (unsigned long)(unsigned short)(short)(left * 7000 * fade), 2);
        Put(b, (unsigned long)(unsigned short)(short)(right * 7000 * fade), 2);
    }
    return WriteFileBytes(path, b);
}

// The session's capture (48 kHz float stereo, raw) as a 16-bit WAV file.
bool WriteHeard(const char* heardPath)
{
    char capture[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("KX_SOUND_CAPTURE", capture, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return true; // no capture device in this session: nothing to write
    std::string path = std::string("Z:") + capture;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<float> samples;
    float pair[2];
    while (fread(pair, sizeof(pair), 1, f) == 1)
        samples.insert(samples.end(), pair, pair + 2);
    fclose(f);
    std::vector<unsigned char> b = WaveHeader(48000, (unsigned long)(samples.size() / 2));
    for (float s : samples) {
        float c = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
        Put(b, (unsigned long)(unsigned short)(short)lrintf(c * 32767.0f), 2);
    }
    bool ok = WriteFileBytes(heardPath, b);
    printf("  heard: %s (%lu frames at 48 kHz)\n", ok ? heardPath : "not written", (unsigned long)(samples.size() / 2));
    return ok;
}

}  // namespace

void* StartSoundDemo(HMODULE dll, const char* pluginFolder)
{
    SoundApi api;
    if (!(BindOrdinal(dll, 795, api.NewSoundFilterSet) & BindOrdinal(dll, 592, api.ScanSoundFilters) &
          BindOrdinal(dll, 389, api.CreateSoundPlayer) & BindOrdinal(dll, 637, api.NewFileInStream) &
          BindOrdinal(dll, 364, api.OpenFile) & BindOrdinal(dll, 388, api.CreateVoice) &
          BindOrdinal(dll, 399, api.Release) & BindOrdinal(dll, 495, api.GetLengthMs) &
          BindOrdinal(dll, 398, api.Delete)))
        return nullptr;
    char wave[MAX_PATH];
    if (!GetFullPathNameA("sample_chord.wav", MAX_PATH, wave, nullptr) || !WriteChord(wave)) {
        printf("  sound: cannot write sample_chord.wav\n");
        return nullptr;
    }
    cSoundFilterSet* set = api.NewSoundFilterSet();
    api.ScanSoundFilters(set, pluginFolder, 0);
    printf("  sound plug-ins in %s: %d\n", pluginFolder, set->GetCount());
    cSoundPlayer* player = api.CreateSoundPlayer(nullptr);
    if (!player || !player->Activate(nullptr)) {
        printf("  sound: no sound device\n");
        if (player)
            api.Delete(player);
        set->UnloadAll();
        api.Delete(set);
        return nullptr;
    }
    cFileInStream* file = api.NewFileInStream();
    cSoundVoice* voice = nullptr;
    if (file && api.OpenFile(file, wave) == 0)
        voice = api.CreateVoice(player, file, 1, 0);
    else if (file)
        api.Delete(file);
    if (!voice || !voice->Play()) {
        printf("  sound: sample_chord.wav did not play\n");
        if (voice)
            api.Release(voice);
        api.Delete(player);
        set->UnloadAll();
        api.Delete(set);
        return nullptr;
    }
    printf("  sound: playing sample_chord.wav (%lu ms, %s)\n", api.GetLengthMs(voice),
           voice->isStatic ? "static" : "streamed");
    return new Demo{api, set, player, voice};
}

bool FinishSoundDemo(void* handle, const char* heardPath)
{
    Demo* demo = static_cast<Demo*>(handle);
    if (!demo)
        return false;
    for (int waited = 0; demo->voice->IsPlaying() && waited < 5000; waited += 20)
        Sleep(20);
    bool ended = !demo->voice->IsPlaying();
    demo->api.Release(demo->voice);
    Sleep(300); // the mix reaches the device a little behind the play cursor
    demo->api.Delete(demo->player);
    demo->set->UnloadAll();
    demo->api.Delete(demo->set);
    delete demo;
    printf("  sound: %s\n", ended ? "played to the end" : "still playing after 5 s");
    return WriteHeard(heardPath) && ended;
}
