// PNG files in memory for the sample PNG plug-in (png_format.h): decoded by stb_image (Debian's libstb-dev) rather
// than by code of our own; only the palette chunks are read here, for palette images keep their palette.
#include "png_format.h"

#include <string.h>

#include <stdlib.h>

// stb_image reads an image data chunk of length 0 that comes before any other into its buffer before it has one:
// memcpy(null, data, 0), which C leaves undefined (UndefinedBehaviorSanitizer stops there). Its copies go
// through this, which makes no call for nothing.
static void* CopyBytes(void* destination, const void* source, size_t n)
{
    return n ? memcpy(destination, source, n) : destination;
}

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define memcpy CopyBytes
#include <stb_image.h>
#undef memcpy
#pragma GCC diagnostic pop

namespace png {

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

namespace {

unsigned long Big32(const unsigned char* p)
{
    return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 | p[3];
}

// Whether every chunk up to the end chunk lies inside the file. stb_image sizes its buffer for the image data from
// the lengths the chunks claim before it reads them: a damaged length in a file of a few bytes would have it ask
// for up to 2 GiB. Such a file cannot decode anyway; it fails here without the allocation.
bool ChunksFit(const unsigned char* file, int size)
{
    for (int at = 8; at + 12 <= size;) {
        unsigned long length = Big32(file + at);
        if (length > (unsigned long)(size - at - 12))
            return false;
        if (memcmp(file + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + (int)length;
    }
    return false;
}

bool SameEntry(const Info& info, int i, const unsigned char* p)
{
    return info.palette[i][0] == p[0] && info.palette[i][1] == p[1] && info.palette[i][2] == p[2] &&
           info.paletteAlpha[i] == p[3];
}

}  // namespace

int ReadInfo(const unsigned char* file, int size, Info* out)
{
    int channels = 0;
    Info r;
    memset(&r, 0, sizeof r);
    if (size < MIN_FILE_BYTES || memcmp(file, kSignature, 8) != 0 ||
        !stbi_info_from_memory(file, size, &r.width, &r.height, &channels) || r.width > MAX_SIDE ||
        r.height > MAX_SIDE)
        return 0;
    r.colourType = file[25];
    r.hasAlpha = channels == 2 || channels == 4;
    r.depth = r.hasAlpha ? 32 : 24;
    if (r.colourType == 3) { // keep the palette: walk the chunks for PLTE and tRNS
        memset(r.paletteAlpha, 255, sizeof(r.paletteAlpha));
        r.hasAlpha = 0;
        bool havePalette = false;
        for (int at = 8; at + 12 <= size;) {
            unsigned long length = Big32(file + at);
            if (length > (unsigned long)(size - at - 12))
                return 0;
            const unsigned char* data = file + at + 8;
            if (memcmp(file + at + 4, "PLTE", 4) == 0) {
                // A later PLTE replaces an earlier one whole, as a new palette block would.
                memset(r.palette, 0, sizeof r.palette);
                r.paletteCount = length / 3 > 256 ? 256 : (int)(length / 3);
                memcpy(r.palette, data, (size_t)r.paletteCount * 3);
                havePalette = true;
            } else if (memcmp(file + at + 4, "tRNS", 4) == 0) {
                memcpy(r.paletteAlpha, data, length < 256 ? length : 256);
                r.hasAlpha = 1;
            } else if (memcmp(file + at + 4, "IDAT", 4) == 0) {
                break;
            }
            at += 12 + (int)length;
        }
        if (!havePalette)
            return 0;
        r.depth = 8;
    }
    *out = r;
    return 1;
}

unsigned char* DecodePixels(const unsigned char* file, int size, int* width, int* height)
{
    int channels;
    if (size < MIN_FILE_BYTES || !ChunksFit(file, size))
        return nullptr;
    return stbi_load_from_memory(file, size, width, height, &channels, 4);
}

void FreePixels(unsigned char* pixels)
{
    stbi_image_free(pixels);
}

void PixelRow(const Info& info, const unsigned char* rgba, int w, unsigned char* row, unsigned char* alpha,
              int* last)
{
    int bytesPerPixel = info.depth / 8;
    for (int x = 0; x < w; ++x) {
        const unsigned char* p = rgba + 4 * x;
        if (info.depth == 8) {
            // stb hands back colours: look each one up again.
            int i = *last;
            if (!SameEntry(info, i, p))
                for (i = 0; i < info.paletteCount - 1 && !SameEntry(info, i, p); ++i) {
                }
            row[x] = (unsigned char)i;
            *last = i;
        } else {
            unsigned char* o = row + x * bytesPerPixel;
            o[0] = p[2], o[1] = p[1], o[2] = p[0];
            if (info.depth == 32)
                o[3] = 0;
        }
        if (alpha && info.hasAlpha)
            alpha[x] = p[3];
    }
}

}  // namespace png
