// What the sample PNG plug-in does with a PNG file in memory, without <windows.h>: the header and palette it
// reports, decoding through stb_image, and turning decoded rows into the plug-in's pixel rows. The plug-in reads
// the file from its stream; the native sanitizer tests and the fuzzer (tools/fuzz-images.sh) hand it over directly.
#pragma once

#include <stddef.h>

namespace png {

enum {
    MIN_FILE_BYTES = 33,         // signature, IHDR
    MAX_FILE_BYTES = 64 << 20,
    MAX_SIDE = 16384
};

extern const unsigned char kSignature[8];

struct Info {
    int width;
    int height;
    int depth;                   // as the plug-in delivers rows: 8 (palette images), 24, or 32 with alpha
    int hasAlpha;
    int colourType;              // IHDR's
    int paletteCount;            // palette images: entries of the last PLTE chunk before the image data
    unsigned char palette[256][3];
    unsigned char paletteAlpha[256];  // tRNS, 255 where it gives none
};

// The header of a whole file of `size` bytes; 0 for a file the plug-in does not read.
int ReadInfo(const unsigned char* file, int size, Info* out);

// The decoded picture as red, green, blue, alpha bytes (stb_image), or null for a damaged file (among them every
// file whose chunks up to the end chunk do not lie inside it); *width and *height are what the data holds.
// FreePixels releases it.
unsigned char* DecodePixels(const unsigned char* file, int size, int* width, int* height);
void FreePixels(unsigned char* pixels);

// One row of w decoded pixels as a row of info.depth (indices of the palette, or blue, green, red (, 0)) into
// `row`, and the alpha bytes into `alpha` when it is not null. *last carries the last index found from pixel to
// pixel (start with 0): neighbours are mostly alike.
void PixelRow(const Info& info, const unsigned char* rgba, int w, unsigned char* row, unsigned char* alpha,
              int* last);

}  // namespace png
