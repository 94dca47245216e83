/*
 * Packs pixel bytes into a run-length form made of 1-, 2- or 3-byte units chosen by the method
 * bits, unpacks that form into a bounded buffer, expands 4-bit images into one index byte per
 * pixel, and checks the row tables of compressed blocks. In the packed form a control byte of 1 to
 * 127 is a run of that many copies of the single unit that follows it, 0x80 | n means n literal
 * units follow, and 0 ends the stream. With a null destination PackUnits only counts bytes, so the
 * same call can size a buffer and then fill it. UnpackUnits reads the same form and fails rather
 * than read or write past either bound.
 */
#include "image_pack.h"

#include <string.h>

namespace kx {

namespace {

// Reads a little-endian 32-bit word one byte at a time, so the block needs no alignment.
inline uint32_t Word(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline bool SameUnit(const unsigned char* a, const unsigned char* b, int unit) { return memcmp(a, b, unit) == 0; }

}  // namespace

// The highest set bit of the three decides: method 6 gives 3, method 3 gives 2, and 0 means
// unpacked.
int PackUnitBytes(int method)
{
    if (method & 4)
        return 3;
    if (method & 2)
        return 2;
    if (method & 1)
        return 1;
    return 0;
}

uint64_t PackedCapacity(uint64_t bytes, int method)
{
    int unit = PackUnitBytes(method);
    // With 3-byte units, 10 bytes round up to 12.
    return unit ? (bytes + unit - 1) / unit * unit : bytes;
}

uint64_t PackUnits(unsigned char* dst, const unsigned char* pixels, uint64_t count, int method)
{
    int unit = PackUnitBytes(method);
    if (!unit) {
        if (dst)
            dst[0] = 0;
        return 1;
    }
    uint64_t units = count / unit, i = 0, out = 0;
    auto at = [&](uint64_t k) { return pixels + k * unit; };
    auto emit = [&](const unsigned char* bytes, uint64_t n) {
        if (dst)
            memcpy(dst + out, bytes, (size_t)n);
        out += n;
    };
    while (i < units) {
        uint64_t run = 1;
        // Runs are capped at 127 so that the count fits below the 0x80 literal bit.
        while (i + run < units && run < 127 && SameUnit(at(i + run), at(i), unit))
            run++;
        // Bytes 5 5 5 9 with 1-byte units pack to 03 05, 81 09, 00: five bytes.
        if (run >= 2) {
            unsigned char control = (unsigned char)run;
            emit(&control, 1);
            emit(at(i), unit);
            i += run;
            continue;
        }
        // A literal: gather units until one starts a run (two equal units, or three equal bytes).
        uint64_t n = 1;
        while (i + n < units && n < 127) {
            uint64_t k = i + n;
            // With 1-byte units a run of two costs a control byte plus one byte, the same as two
            // literal bytes, so only three equal bytes justify ending the literal.
            bool startsRun = unit == 1 ? (k + 2 < units && SameUnit(at(k + 1), at(k), 1) && SameUnit(at(k + 2), at(k), 1))
                                       : (k + 1 < units && SameUnit(at(k + 1), at(k), unit));
            if (startsRun)
                break;
            n++;
        }
        unsigned char control = (unsigned char)(0x80 | n);
        emit(&control, 1);
        emit(at(i), n * unit);
        i += n;
    }
    // Bytes after the last whole unit go as one more unit, padded with zeros, so that what GetImagePixels packs
    // comes back whole; an unpacker writes the padding into the slack after the image.
    if (uint64_t rest = count - units * unit) {
        unsigned char tail[3] = {0, 0, 0};
        memcpy(tail, pixels + units * unit, (size_t)rest);
        unsigned char control = 0x81;
        emit(&control, 1);
        emit(tail, unit);
    }
    unsigned char zero = 0;
    emit(&zero, 1);
    return out;
}

bool UnpackUnits(unsigned char* dst, uint64_t capacity, const unsigned char* src, uint64_t available, int method,
                 uint64_t* written)
{
    *written = 0;
    int unit = PackUnitBytes(method);
    if (!unit)
        return true;
    uint64_t in = 0, out = 0;
    for (;;) {
        if (in >= available)
            return false;
        unsigned char control = src[in++];
        if (control == 0)
            break;
        // A control byte of 0x80 is a literal of zero units: it is accepted and writes nothing.
        uint64_t n = control & 0x7F;
        uint64_t bytes = n * unit;
        // Checked before any payload is read. out never passes capacity, so the subtraction cannot
        // wrap, and written reports the bytes already produced.
        if (bytes > capacity - out) {
            *written = out;
            return false;
        }
        if (control & 0x80) {
            if (bytes > available - in)
                return false;
            if (bytes)
                memcpy(dst + out, src + in, (size_t)bytes);
            in += bytes;
        } else {
            if ((uint64_t)unit > available - in)
                return false;
            const unsigned char* u = src + in;
            in += unit;
            if (unit == 1) {
                memset(dst + out, u[0], (size_t)n);
            } else {
                for (uint64_t k = 0; k < n; k++)
                    memcpy(dst + out + k * unit, u, unit);
            }
        }
        out += bytes;
        *written = out;
    }
    return true;
}

uint64_t FourBitSourceBytes(uint64_t w, uint64_t h, int mode, bool mask)
{
    // Two pixels per byte, with rows of w rounded up to 4, and a mask plane of the same size: w 5,
    // h 2 gives 8 bytes, or 16 with the mask.
    if (mode == 2) {
        uint64_t plane = ((w + 3) & ~(uint64_t)3) / 2 * h;
        return mask ? 2 * plane : plane;
    }
    // Four bit-planes with rows of w rounded up to 16 bits, plus one mask plane: w 5, h 2 gives 16
    // bytes, plus 4 for the mask.
    uint64_t v = (w + 15) & ~(uint64_t)15;
    return v / 2 * h + (mask ? v / 8 * h : 0);
}

namespace {

// The second pass of a masked 4-bit image: masked pixels become 0 (the transparent index), opaque black ones the
// application's black index.
template <class Masked>
void ApplyMask(unsigned char* dst, size_t dstRow, int w, int h, unsigned char blackIndex, Masked masked)
{
    // Runs after every pixel is written. An opaque pixel of index 0 becomes blackIndex, so after
    // this pass 0 stays only on masked pixels.
    for (int y = 0; y < h; y++) {
        unsigned char* d = dst + dstRow * y;
        for (int x = 0; x < w; x++)
            d[x] = masked(x, y) ? 0 : d[x] == 0 ? blackIndex : d[x];
    }
}

// Indices 0-7 are kept and 8-15 move to 248-255, so 9 becomes 249.
inline unsigned char StandardIndex(unsigned v) { return (unsigned char)(v < 8 ? v : v + 240); }

}  // namespace

void ExpandFourBits(unsigned char* dst, const unsigned char* src, int w, int h, int mode, bool mask,
                    unsigned char blackIndex)
{
    // Destination rows are w rounded up to even, the same as ImageRowBytes gives for mode 3.
    size_t dstRow = ((size_t)w + 1) & ~(size_t)1;
    if (mode == 2) {
        size_t srcRow = (((size_t)w + 3) & ~(size_t)3) / 2;
        auto nibble = [srcRow](const unsigned char* plane, int x, int y) {
            // The even pixel of each pair is in the high nibble.
            return (plane[srcRow * y + x / 2] >> ((x & 1) ? 0 : 4)) & 15u;
        };
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                dst[dstRow * y + x] = StandardIndex(nibble(src, x, y));
        // The mask plane follows the h pixel rows, and only bit 8 of each mask nibble is tested.
        const unsigned char* maskPlane = src + srcRow * h;
        if (mask)
            ApplyMask(dst, dstRow, w, h, blackIndex, [&](int x, int y) { return (nibble(maskPlane, x, y) & 8) != 0; });
        return;
    }
    size_t planeRow = (((size_t)w + 15) & ~(size_t)15) / 8;
    for (int y = 0; y < h; y++) {
        // Each source row holds four planes one after another. Plane p supplies bit p of the
        // index, and the leftmost pixel is bit 0x80.
        const unsigned char* s = src + planeRow * 4 * y;
        for (int x = 0; x < w; x++) {
            unsigned bit = 0x80u >> (x & 7), v = 0;
            for (int p = 0; p < 4; p++)
                if (s[planeRow * p + x / 8] & bit)
                    v |= 1u << p;
            dst[dstRow * y + x] = StandardIndex(v);
        }
    }
    // The mask plane starts after all 4 * h plane rows, and a set bit marks the pixel transparent.
    const unsigned char* maskPlane = src + planeRow * 4 * h;
    if (mask)
        ApplyMask(dst, dstRow, w, h, blackIndex,
                  [&](int x, int y) { return (maskPlane[planeRow * y + x / 8] & (0x80u >> (x & 7))) != 0; });
}

bool CheckCompressedBlock(const unsigned char* block, uint64_t available, int w, int h, int bytesPerPixel,
                          CompressedLayout* out)
{
    if (w <= 0 || h <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4 || available < 12)
        return false;
    // Word 0 is the total, then come h pairs of control and pixel offsets, each counted from byte
    // 4. Row 0's pixel offset marks the end of the control area.
    uint64_t total = Word(block);
    uint64_t table = 4, controlBegin = 4 + 8 * (uint64_t)h;
    // Keeping total at most 0x7FFFFFF0 makes the uint32 casts below exact, and total at least
    // controlBegin keeps the whole row table inside the block.
    if (total > available || total < controlBegin || total > 0x7FFFFFF0u)
        return false;
    uint64_t controlEnd = 4 + (uint64_t)Word(block + 8);
    if (controlEnd < controlBegin || controlEnd > total)
        return false;
    for (int y = 0; y < h; y++) {
        uint64_t c = 4 + (uint64_t)Word(block + table + 8 * (uint64_t)y);
        uint64_t p = 4 + (uint64_t)Word(block + table + 8 * (uint64_t)y + 4);
        if (c < controlBegin || c > controlEnd || p < controlEnd || p > total)
            return false;
        uint64_t covered = 0;
        // Reads (skip, copy) pairs until the row reaches w. With w 10, the pairs (2,5) and (3,0)
        // cover 7 and then 10 and use 5 * bytesPerPixel pixel bytes. A (0,0) pair still uses two
        // control bytes, so the loop stops at controlEnd at the latest.
        while (covered < (uint64_t)w) {
            if (controlEnd - c < 2)
                return false;
            uint64_t skip = block[c], copy = block[c + 1];
            c += 2;
            covered += skip + copy;
            if (covered > (uint64_t)w || copy * bytesPerPixel > total - p)
                return false;
            p += copy * bytesPerPixel;
        }
    }
    out->total = (uint32_t)total;
    out->controlEnd = (uint32_t)controlEnd;
    return true;
}

}  // namespace kx
