// Sample image plug-in: PNG files, decoded and encoded by stb_image and stb_image_write (Debian's libstb-dev)
// rather than by code of our own. Palette images are read as 8-bit images with their palette (and their
// transparency as an alpha plane); grey and colour images as 24 bits, or 32 with alpha. It writes 8-bit images
// as palette PNGs and 24- and 32-bit images as colour PNGs (32 with the caller's alpha plane when one is given).
#include <new>
#include <stdlib.h>
#include <string.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "kalvex2/filters.h"
#include "kalvex2/image_filter.h"
#include "png_format.h"

namespace {

const unsigned long FILTER_ID_PNG = KX_FILTER_ID('P', 'N', 'G', ' ');
using png::kSignature;

// Stores v most significant byte first, the byte order of PNG lengths, IHDR sizes and CRCs: 13
// becomes 00 00 00 0D.
void PutBig32(unsigned char* p, unsigned long v)
{
    p[0] = (unsigned char)(v >> 24), p[1] = (unsigned char)(v >> 16), p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// Bitwise CRC-32 with the reflected polynomial. The value is inverted on entry and on return, so
// passing an earlier result as crc continues it: Crc32(b, m, Crc32(a, n)) is the CRC of a followed
// by b. The default 0 starts from all ones.
unsigned long Crc32(const unsigned char* data, size_t n, unsigned long crc = 0)
{
    crc = ~crc & 0xFFFFFFFFUL;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
    }
    return ~crc & 0xFFFFFFFFUL;
}

// One chunk: length, type, data, CRC of type and data.
bool WriteChunk(cOutStream* output, const char* type, const unsigned char* data, unsigned long length)
{
    unsigned char head[8], tail[4];
    PutBig32(head, length);
    memcpy(head + 4, type, 4);
    // The CRC covers the type and then the data, chained through the crc argument without copying
    // them together.
    PutBig32(tail, Crc32(data, length, Crc32(head + 4, 4)));
    // A zero length skips the data write, so IEND's null data is never passed on. The first failed
    // write stops the chain and makes the chunk fail.
    return output->Write(head, 8) == STATUS_OK && (length == 0 || output->Write(data, (int)length) == STATUS_OK) &&
           output->Write(tail, 4) == STATUS_OK;
}

// ReadHeader must run before ReadImage. It buffers the rest of the stream in file, and ReadImage
// decodes that buffer and ignores its stream.
class PngFilter final : public cImageFilter {
public:
    // Owned through malloc. It is released at the next ReadHeader and in the destructor.
    unsigned char* file = nullptr; // the whole file: stb decodes from memory
    int fileBytes = 0;
    png::Info info;

    ~PngFilter() { free(file); }
    void Release() override { delete this; }
    unsigned long GetID() override { return FILTER_ID_PNG; }
    const char* GetName() override { return "PNG"; }
    unsigned long GetWriteDepths() override { return DEPTH_BIT_8 | DEPTH_BIT_24 | DEPTH_BIT_32; }
    int CanReadImages() override { return 1; }
    int CanWriteImages() override { return 1; }

    int CheckStream(cInStream* input) override
    {
        unsigned char head[8];
        return input->ReadExact(head, 8) == STATUS_OK && memcmp(head, kSignature, 8) == 0;
    }

    int ReadHeader(cInStream* input) override
    {
        // A second ReadHeader on the same object drops the earlier file first.
        free(file);
        file = nullptr;
        // The file counts from the current position to the end of the stream, not from offset 0.
        int size = input->GetSize() - input->Tell();
        // Files above MAX_FILE_BYTES report IMGERR_NO_MEMORY; files below MIN_FILE_BYTES report
        // IMGERR_UNKNOWN_FORMAT.
        if (size < png::MIN_FILE_BYTES || size > png::MAX_FILE_BYTES || !(file = (unsigned char*)malloc((size_t)size)))
            return size > png::MAX_FILE_BYTES ? IMGERR_NO_MEMORY : IMGERR_UNKNOWN_FORMAT;
        fileBytes = size;
        if (input->ReadExact(file, size) != STATUS_OK || !png::ReadInfo(file, size, &info))
            return IMGERR_UNKNOWN_FORMAT;
        width = info.width;
        height = info.height;
        depth = info.depth;
        hasAlpha = info.hasAlpha;
        // Palette images copy info's red, green and blue into the palette, with flags 0, for as
        // many entries as SetPaletteCount left.
        if (depth == 8) {
            if (!SetPaletteCount(info.paletteCount))
                return IMGERR_NO_MEMORY;
            for (int i = 0; i < palette->palNumEntries; ++i)
                palette->palPalEntry[i] = PALETTEENTRY{info.palette[i][0], info.palette[i][1], info.palette[i][2], 0};
        }
        ComputeLineBytes();
        pitch = lineBytes;
        // No frame is decoded yet; ReadImage sets 0 once the pixels are delivered.
        currentFrame = -1;
        return IMGERR_OK;
    }

    // Row y goes to firstRow + y * rowStep. The products are taken as ptrdiff_t, so a negative
    // step walks backward through the caller's buffer.
    int ReadImage(cInStream*, unsigned char* firstRow, int rowStep, unsigned char* alphaRow, int alphaStep) override
    {
        int w, h;
        unsigned char* rgba = png::DecodePixels(file, fileBytes, &w, &h);
        if (!rgba)
            return IMGERR_UNKNOWN_FORMAT; // a damaged or truncated file
        // Four bytes per pixel hold the widest row (32 bits) and also the one-byte palette
        // indices.
        unsigned char* row = new (std::nothrow) unsigned char[(size_t)w * 4];
        // The decoded size must equal what ReadHeader reported, since the caller sized its rows
        // from that.
        if (!row || w != width || h != height) {
            png::FreePixels(rgba);
            delete[] row;
            return row ? IMGERR_UNKNOWN_FORMAT : IMGERR_NO_MEMORY;
        }
        // Carries the last palette index from pixel to pixel and across rows, starting at 0 as
        // png::PixelRow expects.
        int last = 0;
        for (int y = 0; y < h; ++y) {
            png::PixelRow(info, rgba + (size_t)y * w * 4, w, row,
                          alphaRow && hasAlpha ? alphaRow + (ptrdiff_t)y * alphaStep : nullptr, &last);
            unsigned char* out = firstRow + (ptrdiff_t)y * rowStep;
            // When needsConversion is set, ConvertLine turns the row into the caller's format;
            // otherwise w * bytesPerPixel bytes are copied as they stand.
            if (needsConversion)
                ConvertLine(out, row, w);
            else
                memcpy(out, row, (size_t)w * bytesPerPixel);
        }
        delete[] row;
        png::FreePixels(rgba);
        currentFrame = 0;
        return IMGERR_OK;
    }

    int WriteImage(cOutStream* output, const unsigned char* pixels, int w, int h, int d, int rowStep,
                   LOGPALETTE* pal, const unsigned char* alpha, int alphaStep) override
    {
        if (d != 8 && d != 24 && d != 32)
            return IMGERR_BAD_DEPTH;
        // 8 bits write one index; 32 bits with a nonzero alphaStep write RGBA; everything else
        // writes RGB. A 32-bit image with alphaStep 0 loses its fourth byte.
        int channels = d == 8 ? 1 : d == 32 && alphaStep ? 4 : 3;
        // Rows as PNG wants them: a filter byte (0) before each row of red, green, blue (and alpha) or indices.
        size_t rowBytes = (size_t)w * channels + 1;
        // Each row is rowBytes long. For example, w = 100 at 24 bits gives 3 * 100 + 1 = 301.
        unsigned char* raw = (unsigned char*)malloc(rowBytes * h);
        if (!raw)
            return IMGERR_NO_MEMORY;
        for (int y = 0; y < h; ++y) {
            unsigned char* o = raw + rowBytes * y;
            const unsigned char* in = pixels + (ptrdiff_t)y * rowStep;
            *o++ = 0;
            for (int x = 0; x < w; ++x) {
                if (d == 8) {
                    *o++ = in[x];
                    continue;
                }
                // Source pixels are 3 or 4 bytes, stored blue, green, red; the next line writes
                // them in PNG's red, green, blue order.
                const unsigned char* p = in + x * (d / 8);
                *o++ = p[2], *o++ = p[1], *o++ = p[0];
                if (channels == 4)
                    *o++ = alpha[(ptrdiff_t)y * alphaStep + x];
            }
        }
        int zipped = 0;
        // The zlib stream becomes the IDAT data. It is released with STBIW_FREE, the writer's
        // allocator.
        unsigned char* idat = stbi_zlib_compress(raw, (int)(rowBytes * h), &zipped, 8);
        free(raw);
        if (!idat)
            return IMGERR_NO_MEMORY;
        unsigned char ihdr[13];
        PutBig32(ihdr, (unsigned long)w);
        PutBig32(ihdr + 4, (unsigned long)h);
        ihdr[8] = 8;
        // Colour type 3 is palette, 6 is RGBA and 2 is RGB. Compression, filter method and
        // interlace are all 0.
        ihdr[9] = d == 8 ? 3 : channels == 4 ? 6 : 2;
        ihdr[10] = ihdr[11] = ihdr[12] = 0;
        unsigned char plte[768];
        // Palette images get at most 256 entries; 16 given entries write 16. Without a palette, or
        // with an empty one, a 256-entry grey ramp (i, i, i) is written.
        int colours = d == 8 ? (pal && pal->palNumEntries ? (pal->palNumEntries > 256 ? 256 : pal->palNumEntries) : 256) : 0;
        for (int i = 0; i < colours; ++i) {
            bool given = pal && i < pal->palNumEntries;
            plte[3 * i] = given ? pal->palPalEntry[i].peRed : (unsigned char)i;
            plte[3 * i + 1] = given ? pal->palPalEntry[i].peGreen : (unsigned char)i;
            plte[3 * i + 2] = given ? pal->palPalEntry[i].peBlue : (unsigned char)i;
        }
        // The order is signature, IHDR, PLTE (palette images only), IDAT, IEND. The first failure
        // short-circuits the rest, and idat is still freed.
        bool ok = output->Write(kSignature, 8) == STATUS_OK && WriteChunk(output, "IHDR", ihdr, 13) &&
                  (d != 8 || WriteChunk(output, "PLTE", plte, (unsigned long)colours * 3)) &&
                  WriteChunk(output, "IDAT", idat, (unsigned long)zipped) && WriteChunk(output, "IEND", nullptr, 0);
        STBIW_FREE(idat);
        return ok ? IMGERR_OK : IMGERR_CANT_CREATE;
    }

};

const char* kExtensions[] = {"png", nullptr};

}  // namespace

// The argument is unused. Returns null when the allocation fails.
KX_PLUGIN_EXPORT void* KX_STDCALL CreateFilter(long) { return new (std::nothrow) PngFilter; }
KX_PLUGIN_EXPORT const char* KX_STDCALL GetFilterName() { return "PNG"; }
KX_PLUGIN_EXPORT unsigned long KX_STDCALL GetFilterID() { return FILTER_ID_PNG; }
KX_PLUGIN_EXPORT const char** KX_STDCALL GetFilterExts() { return kExtensions; }
// Same test as CheckStream: the 8 signature bytes from the current position.
KX_PLUGIN_EXPORT int KX_STDCALL CanReadFile(cInStream* input)
{
    unsigned char head[8];
    return input->ReadExact(head, 8) == STATUS_OK && memcmp(head, kSignature, 8) == 0;
}
