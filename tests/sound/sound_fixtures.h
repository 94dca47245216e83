// What the sound tests share: the plug-in folders beside the test programs and streams in the formats of the test
// plug-in ("KXS1") and the WAV plug-in.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "kalvex2/streams.h"

inline std::string BinFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    *strrchr(path, '\\') = 0;
    return path;
}

inline std::string TestSoundPlugins() { return BinFolder() + "\\testsoundplugins"; }
inline std::string SamplePlugins() { return BinFolder() + "\\plugins"; }

inline void PutLe(std::vector<unsigned char>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back((unsigned char)(v >> (8 * i)));
}

// A "KXS1" stream: header, then the sample bytes.
inline std::vector<unsigned char> RawSound(int channels, int bits, int rate, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> b = {'K', 'X', 'S', '1'};
    PutLe(b, channels, 2);
    PutLe(b, bits, 2);
    PutLe(b, rate, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A RIFF WAVE file of PCM samples (16-bit samples given as ints, 8-bit ones as bytes 0..255).
inline std::vector<unsigned char> WaveFile(int channels, int bits, int rate, const std::vector<int>& samples)
{
    std::vector<unsigned char> data;
    for (int s : samples) {
        if (bits == 8)
            data.push_back((unsigned char)s);
        else
            PutLe(data, (uint32_t)(uint16_t)(int16_t)s, 2);
    }
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    PutLe(b, (uint32_t)(36 + data.size()), 4);
    for (char c : std::string("WAVEfmt "))
        b.push_back((unsigned char)c);
    PutLe(b, 16, 4);
    PutLe(b, 1, 2);
    PutLe(b, channels, 2);
    PutLe(b, rate, 4);
    PutLe(b, rate * channels * bits / 8, 4);
    PutLe(b, channels * bits / 8, 2);
    PutLe(b, bits, 2);
    for (char c : std::string("data"))
        b.push_back((unsigned char)c);
    PutLe(b, (uint32_t)data.size(), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A memory stream the library may delete (owns-stream voices): made with NewMemInStream over a copy.
inline cMemInStream* StreamOver(const std::vector<unsigned char>& bytes)
{
    cMemInStream* s = NewMemInStream();
    if (!s)
        return nullptr;
    if (s->AllocData((int)bytes.size()) != 0) {
        s->Delete();
        return nullptr;
    }
    memcpy(s->GetData(), bytes.data(), bytes.size());
    return s;
}
