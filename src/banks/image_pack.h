// Host pixel data on its way into the bank and back: the run-length packing of GetImagePixels and AddImage, the
// two 4-bit layouts widened to 8 bits, and the checks a compressed block passes before anything trusts it.
// Free of <windows.h> and of the surfaces, so that all of it is fuzzed natively.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kx {

// Bytes per unit of a packing method (4 before 2 before 1); 0 when the method has none of those bits.
int PackUnitBytes(int method);

// Writes the records of `pixels` (count bytes; bytes after the last whole unit go as one more unit padded with
// zeros) and the closing zero byte to dst, or only counts them when dst is null. Returns the bytes written,
// terminator included; 1 for empty data or an unknown method.
uint64_t PackUnits(unsigned char* dst, const unsigned char* pixels, uint64_t count, int method);

// What unpacking `bytes` of data may write: the byte count rounded up to whole units (the padding of the last).
uint64_t PackedCapacity(uint64_t bytes, int method);

// Unpacks records until the zero control byte into dst, never writing past `capacity` bytes nor reading past
// `available` source bytes (pass UINT64_MAX for a host block of unknown length). A record that would overflow
// the destination, or data that end before the zero byte, fail: false, and *written tells how far it got.
bool UnpackUnits(unsigned char* dst, uint64_t capacity, const unsigned char* src, uint64_t available, int method,
                 uint64_t* written);

// Source bytes of a 4-bit image (mode 2 packed nibbles, mode 5 planar), with its mask plane when `mask`.
uint64_t FourBitSourceBytes(uint64_t w, uint64_t h, int mode, bool mask);
// Widens a 4-bit image into 8-bit rows of w rounded up to even: v < 8 stays, v >= 8 becomes v + 240 (the sixteen
// standard colours of a palette with static system colours). With a mask plane, masked pixels become 0 and
// opaque pixels of 0 become `blackIndex`; without one, black stays 0 and is therefore transparent.
void ExpandFourBits(unsigned char* dst, const unsigned char* src, int w, int h, int mode, bool mask,
                    unsigned char blackIndex);

// The compressed image form: a size word, a row table of (control offset, pixel offset) pairs counted from
// offset 4, the control bytes (alternating skip and copy counts, starting with a skip) and the pixel bytes.
struct CompressedLayout {
    uint32_t total;        // the block's size in bytes
    uint32_t controlEnd;   // offset (from the block) where the pixel bytes begin
};
// Accepts a block only when every row's offsets lie in their regions, every pair of counts lies before the pixel
// bytes, every copied pixel lies inside the block, and the counts of each row add up to exactly w (so a reader
// that walks pairs until the row is covered always stops). `available` bounds what may be read.
bool CheckCompressedBlock(const unsigned char* block, uint64_t available, int w, int h, int bytesPerPixel,
                          CompressedLayout* out);

}  // namespace kx
