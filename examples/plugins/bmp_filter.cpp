// Sample image plug-in: Windows bitmap files. Reads 1, 4, 8, 16, 24 and 32 bits per pixel (uncompressed, with
// or without bit-field masks) and writes 8, 15, 16, 24 and 32 bits; SetOption(BMP_OPTION_PACK) makes it write
// 8-bit images of at most 2 or 16 colours at 1 or 4 bits. It shows the whole contract: the exports the filter set
// looks up, a filter derived from cImageFilter, and row conversion through the base class; the layout of the
// file's headers and rows is in bmp_format.cpp, which has no need of <windows.h>.
#include <new>
#include <string.h>

#include "bmp_format.h"
#include "kalvex2/filters.h"
#include "kalvex2/image_filter.h"

namespace {

enum { BMP_OPTION_PACK = 1 };
void Put16(unsigned char* p, unsigned v) { p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8); }
void Put32(unsigned char* p, unsigned long v) { Put16(p, v & 0xFFFF), Put16(p + 2, (unsigned)(v >> 16)); }

class BmpFilter final : public cImageFilter {
public:
    // user[0]: file offset of the pixel rows; user[1]: 1 when rows are stored bottom-up; user[2]: bits per
    // pixel in the file (1 and 4 are expanded to 8 for the library).
    long packOption = 0;

    void Release() override { delete this; }
    unsigned long GetID() override { return FILTER_ID_BMP; }
    const char* GetName() override { return "BMP"; }
    int CanReadImages() override { return 1; }
    int CanWriteImages() override { return 1; }
    void SetOption(long value) override { packOption = value; }

    int CheckStream(cInStream* input) override
    {
        unsigned char magic[2];
        return input->ReadExact(magic, 2) == STATUS_OK && magic[0] == 'B' && magic[1] == 'M';
    }

    int ReadHeader(cInStream* input) override
    {
        // The headers' layout lives in bmp_format.cpp; the stream only hands over as many bytes as it asks for.
        unsigned char h[bmp::MAX_HEAD_BYTES];
        int have = 0, need = bmp::FILE_HEAD_BYTES;
        while (have < need) {
            if (input->ReadExact(h + have, need - have) != STATUS_OK)
                return IMGERR_UNKNOWN_FORMAT;
            have = need;
            need = bmp::HeadBytes(h, have);
            if (need == 0)
                return IMGERR_UNKNOWN_FORMAT;
        }
        bmp::Header head;
        if (!bmp::ParseHead(h, &head))
            return IMGERR_UNKNOWN_FORMAT;
        width = head.width;
        height = head.height;
        depth = head.depth;
        user[0] = head.pixelOffset;
        user[1] = head.bottomUp;
        user[2] = head.bits;
        SetHasAlpha(head.hasAlpha);
        ComputeLineBytes();
        pitch = head.pitch; // rows of the file, padded to 4 bytes
        if (head.bits <= 8) {
            if (!SetPaletteCount(head.paletteCount))
                return IMGERR_NO_MEMORY;
            if (input->Seek(head.paletteAt, SEEK_FROM_START) != head.paletteAt) // Seek answers the new position
                return IMGERR_UNKNOWN_FORMAT;
            for (int i = 0; i < head.paletteCount; ++i) {
                unsigned char q[4], rgb[3];
                if (input->ReadExact(q, 4) != STATUS_OK)
                    return IMGERR_UNKNOWN_FORMAT;
                bmp::PaletteEntry(q, rgb);
                palette->palPalEntry[i].peRed = rgb[0];
                palette->palPalEntry[i].peGreen = rgb[1];
                palette->palPalEntry[i].peBlue = rgb[2];
            }
        }
        currentFrame = -1;
        return IMGERR_OK;
    }

    int ReadImage(cInStream* input, unsigned char* firstRow, int rowStep, unsigned char* alphaRow,
                  int alphaStep) override
    {
        if (input->Seek((int)user[0], SEEK_FROM_START) != (int)user[0])
            return IMGERR_UNKNOWN_FORMAT;
        bmp::Header head = {};
        head.width = width;
        head.bits = (int)user[2];
        // Nothing may throw across the library's calls: allocations say so instead.
        unsigned char* fileRow = new (std::nothrow) unsigned char[pitch];
        unsigned char* expanded = new (std::nothrow) unsigned char[width * 4];
        int result = fileRow && expanded ? IMGERR_OK : IMGERR_NO_MEMORY;
        for (int i = 0; i < height && result == IMGERR_OK; ++i) {
            if (input->ReadExact(fileRow, pitch) != STATUS_OK) {
                result = IMGERR_UNKNOWN_FORMAT; // a truncated file
                break;
            }
            int y = user[1] ? height - 1 - i : i;
            const unsigned char* row = bmp::PixelRow(head, fileRow, expanded);
            unsigned char* out = firstRow + (ptrdiff_t)y * rowStep;
            if (needsConversion)
                ConvertLine(out, row, width);
            else
                memcpy(out, row, (size_t)width * bytesPerPixel);
            if (alphaRow && hasAlpha)
                bmp::AlphaRow(head, row, alphaRow + (ptrdiff_t)y * alphaStep);
        }
        delete[] fileRow;
        delete[] expanded;
        currentFrame = 0;
        return result;
    }

    int WriteImage(cOutStream* output, const unsigned char* pixels, int w, int h, int d, int rowStep,
                   LOGPALETTE* pal, const unsigned char* alpha, int alphaStep) override
    {
        int colours = d == 8 ? (pal && pal->palNumEntries ? (pal->palNumEntries > 256 ? 256 : pal->palNumEntries) : 256)
                             : 0;
        int bits = d == 15 ? 16 : d;
        if (d == 8 && packOption == BMP_OPTION_PACK)
            bits = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
        bool withAlpha = d == 32 && alphaStep != 0;
        bool fields = d == 16 || withAlpha;
        unsigned long infoSize = withAlpha ? 108 : 40;
        unsigned long tableBytes = (unsigned long)colours * 4 + (fields && !withAlpha ? 12 : 0);
        unsigned long rowBytes = ((unsigned long)w * bits + 31) / 32 * 4;
        unsigned long offset = 14 + infoSize + tableBytes;
        unsigned char h8[14 + 108 + 12] = {};
        h8[0] = 'B', h8[1] = 'M';
        Put32(h8 + 2, offset + rowBytes * h);
        Put32(h8 + 10, offset);
        Put32(h8 + 14, infoSize);
        Put32(h8 + 18, (unsigned long)w);
        Put32(h8 + 22, (unsigned long)h);
        Put16(h8 + 26, 1);
        Put16(h8 + 28, (unsigned)bits);
        Put32(h8 + 30, fields ? 3 : 0);
        Put32(h8 + 34, rowBytes * h);
        Put32(h8 + 46, (unsigned long)colours);
        if (fields) {
            unsigned long m[4] = {0xF800, 0x7E0, 0x1F, 0};
            if (withAlpha)
                m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF, m[3] = 0xFF000000UL;
            for (int i = 0; i < (withAlpha ? 4 : 3); ++i)
                Put32(h8 + 54 + 4 * i, m[i]);
        }
        if (output->Write(h8, (int)(14 + infoSize + (fields && !withAlpha ? 12 : 0))) != STATUS_OK)
            return IMGERR_CANT_CREATE;
        for (int i = 0; i < colours; ++i) {
            unsigned char q[4] = {0, 0, 0, 0};
            if (pal && i < pal->palNumEntries)
                q[0] = pal->palPalEntry[i].peBlue, q[1] = pal->palPalEntry[i].peGreen, q[2] = pal->palPalEntry[i].peRed;
            else
                q[0] = q[1] = q[2] = (unsigned char)i; // no palette given: a grey ramp
            if (output->Write(q, 4) != STATUS_OK)
                return IMGERR_CANT_CREATE;
        }
        unsigned char* row = new (std::nothrow) unsigned char[rowBytes];
        int result = row ? IMGERR_OK : IMGERR_NO_MEMORY;
        for (int y = h - 1; row && y >= 0 && result == IMGERR_OK; --y) {
            const unsigned char* in = pixels + (ptrdiff_t)y * rowStep;
            memset(row, 0, rowBytes);
            if (bits < 8) {
                for (int x = 0; x < w; ++x)
                    row[x * bits / 8] |= (unsigned char)((in[x] & ((1 << bits) - 1)) << (8 - bits - x * bits % 8));
            } else {
                memcpy(row, in, (size_t)w * (bits / 8));
                if (withAlpha)
                    for (int x = 0; x < w; ++x)
                        row[4 * x + 3] = alpha[(ptrdiff_t)y * alphaStep + x];
            }
            if (output->Write(row, (int)rowBytes) != STATUS_OK)
                result = IMGERR_CANT_CREATE;
        }
        delete[] row;
        return result;
    }
};

const char* kExtensions[] = {"bmp", "dib", nullptr};

}  // namespace

// The contract: three required exports and the optional ones, all __stdcall, looked up by these exact names.
KX_PLUGIN_EXPORT void* KX_STDCALL CreateFilter(long) { return new (std::nothrow) BmpFilter; }
KX_PLUGIN_EXPORT const char* KX_STDCALL GetFilterName() { return "BMP"; }
KX_PLUGIN_EXPORT unsigned long KX_STDCALL GetFilterID() { return FILTER_ID_BMP; }
KX_PLUGIN_EXPORT const char** KX_STDCALL GetFilterExts() { return kExtensions; }
KX_PLUGIN_EXPORT int KX_STDCALL CanReadFile(cInStream* input)
{
    unsigned char magic[2];
    return input->ReadExact(magic, 2) == STATUS_OK && magic[0] == 'B' && magic[1] == 'M';
}
