// An image plug-in built in the MSVC ABI (clang --target=i686-pc-windows-msvc, lld-link): the same contract as
// the samples in ../plugins, from a compiler that lays out virtual tables, passes `this` and decorates names the
// MSVC way. Its format is deliberately trivial, so that what it shows is the binding: "KXRW", width and height as
// 32-bit little-endian words, then the rows top first, three bytes per pixel (blue, green, red).
#include <windows.h>

#include <string.h>

#include "kalvex2/filters.h"
#include "kalvex2/image_filter.h"

// Must match kRaw in msvc_host.cpp, or the host cannot find this plug-in.
#define FILTER_ID_RAW KX_FILTER_ID('K', 'X', 'R', 'W')

namespace {

const unsigned char kMagic[4] = {'K', 'X', 'R', 'W'};
// Limits both sides, so a row is at most 32768 * 3 = 98304 bytes.
const int kMaxSide = 32768;

// The top byte is widened before shifting by 24, so a high bit does not fall into int's sign bit.
unsigned long Get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (unsigned long)p[3] << 24; }
void Put32(unsigned char* p, unsigned long v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> 8 * i);
}

// ReadHeader fills the base class's size fields and pitch, and ReadImage then reads that many
// rows; WriteImage stands alone and takes its sizes from its arguments.
class RawFilter final : public cImageFilter {
public:
    void Release() { delete this; }
    unsigned long GetID() { return FILTER_ID_RAW; }
    const char* GetName() { return "KXRW (MSVC ABI)"; }
    unsigned long GetWriteDepths() { return DEPTH_BIT_24; }
    int CanReadImages() { return 1; }
    int CanWriteImages() { return 1; }

    int CheckStream(cInStream* input)
    {
        unsigned char magic[4];
        return input->ReadExact(magic, 4) == STATUS_OK && memcmp(magic, kMagic, 4) == 0;
    }

    int ReadHeader(cInStream* input)
    {
        unsigned char h[12];
        if (input->ReadExact(h, 12) != STATUS_OK || memcmp(h, kMagic, 4) != 0)
            return IMGERR_UNKNOWN_FORMAT;
        unsigned long w = Get32(h + 4), hgt = Get32(h + 8);
        // Zero or oversized sides are refused as not this format.
        if (w == 0 || w > kMaxSide || hgt == 0 || hgt > kMaxSide)
            return IMGERR_UNKNOWN_FORMAT;
        width = (int)w;
        height = (int)hgt;
        depth = 24;
        SetHasAlpha(0);
        ComputeLineBytes();
        // Rows are stored unpadded in the file: 13 pixels make 39 bytes.
        pitch = width * 3;
        frameCount = 1;
        // Stays -1 until ReadImage has run.
        currentFrame = -1;
        return IMGERR_OK;
    }

    int ReadImage(cInStream* input, unsigned char* firstRow, int rowStep, unsigned char*, int)
    {
        unsigned char* row = new unsigned char[pitch];
        if (!row)
            return IMGERR_NO_MEMORY;
        int result = IMGERR_OK;
        // Rows come top first, so row y lands at firstRow + y * rowStep; a short file stops with
        // an error and leaves the remaining rows unwritten.
        for (int y = 0; y < height && result == IMGERR_OK; ++y) {
            if (input->ReadExact(row, pitch) != STATUS_OK) {
                result = IMGERR_UNKNOWN_FORMAT;
                break;
            }
            unsigned char* out = firstRow + y * rowStep;
            // When the caller wants another layout, the base class converts; otherwise the blue,
            // green, red bytes are copied as they are.
            if (needsConversion)
                ConvertLine(out, row, width);
            else
                memcpy(out, row, pitch);
        }
        delete[] row;
        currentFrame = 0;
        return result;
    }

    int WriteImage(cOutStream* output, const unsigned char* pixels, int w, int h, int d, int rowStep, LOGPALETTE*,
                   const unsigned char*, int)
    {
        // Only 24-bit input is written, the single depth GetWriteDepths offers.
        if (d != 24)
            return IMGERR_BAD_DEPTH;
        unsigned char header[12];
        memcpy(header, kMagic, 4);
        Put32(header + 4, (unsigned long)w);
        Put32(header + 8, (unsigned long)h);
        if (output->Write(header, 12) != STATUS_OK)
            return IMGERR_CANT_CREATE;
        // Each row writes w * 3 bytes and then moves on by rowStep, so any padding in the caller's
        // rows is left out.
        for (int y = 0; y < h; ++y)
            if (output->Write(pixels + y * rowStep, w * 3) != STATUS_OK)
                return IMGERR_CANT_CREATE;
        return IMGERR_OK;
    }
};

// The null pointer ends the list.
const char* kExtensions[] = {"kxrw", 0};

}  // namespace

// The argument is ignored; every call makes a new filter, which frees itself in Release.
KX_PLUGIN_EXPORT void* KX_STDCALL CreateFilter(long) { return new RawFilter; }
KX_PLUGIN_EXPORT const char* KX_STDCALL GetFilterName() { return "KXRW (MSVC ABI)"; }
KX_PLUGIN_EXPORT unsigned long KX_STDCALL GetFilterID() { return FILTER_ID_RAW; }
KX_PLUGIN_EXPORT const char** KX_STDCALL GetFilterExts() { return kExtensions; }
// The same test as CheckStream: four bytes read, matching the magic.
KX_PLUGIN_EXPORT int KX_STDCALL CanReadFile(cInStream* input)
{
    unsigned char magic[4];
    return input->ReadExact(magic, 4) == STATUS_OK && memcmp(magic, kMagic, 4) == 0;
}

// Nothing to set up or tear down on load or unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
