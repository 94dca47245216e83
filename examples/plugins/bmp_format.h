// What the sample BMP plug-in knows of bitmap files, without <windows.h>: the headers and the pixel rows. The
// plug-in reads the bytes from its stream; the native sanitizer tests and the fuzzer (tools/fuzz-images.sh) hand
// them over from memory.
#pragma once

namespace bmp {

enum {
    FILE_HEAD_BYTES = 18,        // the file header and the size of the info header
    MAX_HEAD_BYTES = 14 + 124 + 12,
    MAX_SIDE = 32768             // refuse sizes no real bitmap has before anything is allocated
};

struct Header {
    int width;
    int height;
    int bottomUp;       // rows stored bottom-up (a positive height in the file)
    int bits;           // bits per pixel in the file: 1, 4, 8, 16, 24 or 32
    int depth;          // as the library gets the rows: 8 (1 and 4 bits expanded), 15, 16, 24 or 32
    int hasAlpha;       // 32 bits with an alpha mask
    long pixelOffset;   // file offset of the first stored row
    int pitch;          // bytes per stored row, padded to 4
    int paletteAt;      // file offset of the colour table (bits <= 8)
    int paletteCount;   // entries to read from it, never more than 256
};

// How many bytes of headers the file has, given the first `have` (at least FILE_HEAD_BYTES) of them: more than
// `have` while more are needed, `have` once they are all there, 0 for a file this plug-in does not read.
int HeadBytes(const unsigned char* head, int have);

// The headers (HeadBytes of them); 0 for a file this plug-in does not read.
int ParseHead(const unsigned char* head, Header* out);

// A colour table entry (blue, green, red, reserved) as red, green and blue.
inline void PaletteEntry(const unsigned char quad[4], unsigned char rgb[3])
{
    rgb[0] = quad[2], rgb[1] = quad[1], rgb[2] = quad[0];
}

// One stored row (pitch bytes) as the library's format wants it: 1 and 4 bits expanded to one index per byte into
// `expanded` (width bytes), every other depth as it stands.
const unsigned char* PixelRow(const Header& h, const unsigned char* stored, unsigned char* expanded);

// The alpha bytes of a row of 32-bit pixels.
void AlphaRow(const Header& h, const unsigned char* row, unsigned char* alpha);

}  // namespace bmp
