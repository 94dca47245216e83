// Bitmap file headers and rows for the sample BMP plug-in (bmp_format.h).
#include "bmp_format.h"

#include <stdint.h>

namespace bmp {

namespace {

unsigned Get16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (uint32_t)Get16(p + 2) << 16; }

}  // namespace

int HeadBytes(const unsigned char* h, int have)
{
    if (have < FILE_HEAD_BYTES || h[0] != 'B' || h[1] != 'M')
        return 0;
    uint32_t infoSize = Get32(h + 14);
    if (infoSize < 40 || infoSize > 124)
        return 0;
    int need = 14 + (int)infoSize;
    // Bit fields: in the header from 52 bytes on, else right after it.
    if (have >= need && Get32(h + 30) == 3 && infoSize < 52)
        need += 12;
    return need;
}

int ParseHead(const unsigned char* h, Header* out)
{
    uint32_t infoSize = Get32(h + 14);
    // The width and height are signed 32-bit fields, whatever size long has where this is built.
    int32_t w = (int32_t)Get32(h + 18), hgt = (int32_t)Get32(h + 22);
    int bits = (int)Get16(h + 28);
    uint32_t compression = Get32(h + 30), used = Get32(h + 46);
    if (w <= 0 || w > MAX_SIDE || hgt == 0 || hgt > MAX_SIDE || hgt < -MAX_SIDE)
        return 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == 3) {
        for (int i = 0; i < 3; ++i)
            masks[i] = Get32(h + 54 + 4 * i);
        if (infoSize >= 56)
            masks[3] = Get32(h + 66);
    } else if (compression != 0) {
        return 0;  // run-length files are left to other plug-ins
    }
    Header r = {};
    r.width = (int)w;
    r.height = hgt < 0 ? (int)-hgt : (int)hgt;
    r.bottomUp = hgt > 0;
    r.bits = bits;
    switch (bits) {
    case 1: case 4: case 8: r.depth = 8; break;
    case 16:
        if (compression == 0 || (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F))
            r.depth = 15;
        else if (masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F)
            r.depth = 16;
        else
            return 0;
        break;
    case 24: r.depth = 24; break;
    case 32:
        if (compression == 3 && (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF))
            return 0;
        r.depth = 32;
        break;
    default: return 0;
    }
    r.hasAlpha = bits == 32 && masks[3] == 0xFF000000U;
    r.pitch = (int)(((uint32_t)r.width * bits + 31) / 32 * 4);
    r.pixelOffset = (long)Get32(h + 10);
    if (bits <= 8) {
        // The palette follows the header (and the masks); more than 256 entries are never read.
        r.paletteCount = used == 0 || used > (1U << bits) ? 1 << bits : (int)used;
        r.paletteAt = 14 + (int)infoSize + (compression == 3 && infoSize < 52 ? 12 : 0);
    }
    *out = r;
    return 1;
}

const unsigned char* PixelRow(const Header& h, const unsigned char* stored, unsigned char* expanded)
{
    if (h.bits >= 8)
        return stored;
    int bits = h.bits, perByte = 8 / bits;
    for (int x = 0; x < h.width; ++x)
        expanded[x] = (unsigned char)(stored[x / perByte] >> (8 - bits * (x % perByte + 1)) & ((1 << bits) - 1));
    return expanded;
}

void AlphaRow(const Header& h, const unsigned char* row, unsigned char* alpha)
{
    for (int x = 0; x < h.width; ++x)
        alpha[x] = row[4 * x + 3];
}

}  // namespace bmp
