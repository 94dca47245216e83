// Row conversion of image filters between the five pixel formats. Kept apart from image_filter.cpp so that the
// same code runs under the native sanitizers and the fuzzers (tools/fuzz-images.sh).
#include "filters/line_conversion.h"

#include <stdlib.h>
#include <string.h>

namespace kx {

namespace {

// The red, green and blue of one source pixel of `depth`, with 5- and 6-bit channels widened by a plain shift.
inline void SourceRgb(int depth, const unsigned char* p, const PaletteEntryBytes* palette, int* r, int* g, int* b)
{
    switch (depth) {
    case 8: {
        const PaletteEntryBytes& e = palette[*p];
        *r = e.peRed, *g = e.peGreen, *b = e.peBlue;
        break;
    }
    case 15: {
        unsigned v = Load16(p);
        *r = (v >> 7) & 0xF8, *g = (v >> 2) & 0xF8, *b = (v << 3) & 0xF8;
        break;
    }
    case 16: {
        unsigned v = Load16(p);
        *r = (v >> 8) & 0xF8, *g = (v >> 3) & 0xFC, *b = (v << 3) & 0xF8;
        break;
    }
    default:
        *b = p[0], *g = p[1], *r = p[2];
        break;
    }
}

}  // namespace

int NearestImageColour(const PaletteEntryBytes* entries, int count, int red, int green, int blue)
{
    int best = 0, bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < count; ++i) {
        const PaletteEntryBytes& e = entries[i];
        int distance = abs(e.peRed - red) + abs(e.peGreen - green) + abs(e.peBlue - blue);
        if (distance == 0)
            return i;
        if (distance < bestDistance)
            best = i, bestDistance = distance;
    }
    return best;
}

void ConvertImageLine(const LineConversion& c, unsigned char* out, const unsigned char* in, int count)
{
    const int depth = c.depth, outDepth = c.outDepth;
    if (count <= 0)
        return;
    const int inBytes = depth == 8 ? 1 : depth == 15 || depth == 16 ? 2 : depth == 24 ? 3 : 4;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return;
    if (outDepth == depth) {
        if (depth == 8 && c.indexMap) {
            for (int i = 0; i < count; ++i)
                out[i] = c.indexMap[in[i]];
        } else {
            memcpy(out, in, (size_t)count * inBytes);
        }
        return;
    }
    if (depth == 8 && !c.palette)
        return;
    switch (outDepth) {
    case 8: {
        if (!c.inverseCache || !c.target)
            return;
        for (int i = 0; i < count; ++i, in += inBytes) {
            int key, r, g, b;
            if (depth == 15 || depth == 16) {
                unsigned p = Load16(in);
                // The top bit of a 5-5-5 pixel is not part of its colour; left in, it would push the key past
                // the end of the 64 KiB cache.
                key = depth == 15 ? ((p & 0x7FE0) << 1) | (p & 0x1F) : p;
                r = (key >> 8) & 0xF8, g = (key >> 3) & 0xFC, b = (key & 0x1F) << 3;
            } else {
                SourceRgb(depth, in, c.palette, &r, &g, &b);
                key = ImageCacheKey(r, g, b);
            }
            if (c.inverseCache[key] == IMAGE_CELL_NOT_COMPUTED)
                c.inverseCache[key] = (unsigned char)NearestImageColour(c.target, c.targetCount, r, g, b);
            out[i] = c.inverseCache[key];
        }
        return;
    }
    case 15:
    case 16:
        for (int i = 0; i < count; ++i, in += inBytes, out += 2) {
            unsigned v;
            if (depth == 15 || depth == 16) {
                unsigned p = Load16(in);
                v = outDepth == 16 ? ((p & 0xFFE0) << 1) | (p & 0x1F) : ((p >> 1) & 0x7FE0) | (p & 0x1F);
            } else {
                int r, g, b;
                SourceRgb(depth, in, c.palette, &r, &g, &b);
                v = outDepth == 16 ? ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)
                                   : ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
            }
            Store16(out, v);
        }
        return;
    case 24:
    case 32:
        for (int i = 0; i < count; ++i, in += inBytes) {
            int r, g, b;
            SourceRgb(depth, in, c.palette, &r, &g, &b);
            *out++ = (unsigned char)b;
            *out++ = (unsigned char)g;
            *out++ = (unsigned char)r;
            if (outDepth == 32)
                *out++ = 0;
        }
        return;
    }
}

}  // namespace kx
