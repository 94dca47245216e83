// The five pixel formats as the kernels see them: native type, bytes per pixel, where each colour channel sits, which
// bits a load gives and which of them hold colour, and the exact RGB <-> native formulas. Every kernel, SIMD body
// and surface routine takes a format's layout from here. No low-bit replication: a colour read back from a 15- or
// 16-bit pixel has its low bits zero.
#pragma once

#include <stdint.h>
#include <string.h>

namespace kx {

// Unaligned little-endian loads and stores; the compiler turns these into single moves.
inline uint32_t Load16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v)
{
    uint16_t w = (uint16_t)v;
    memcpy(p, &w, 2);
}
inline void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// RGB value <-> 0x00RRGGBB: (v & 0xFF00FF) rotated by 16 bits, OR (v & 0xFF00).
inline uint32_t SwapRedBlue(uint32_t v)
{
    uint32_t rb = v & 0xFF00FFu;
    return ((rb << 16) | (rb >> 16)) | (v & 0xFF00u);
}

// A colour channel's place in a value: its lowest bit and its width.
struct Field {
    int shift;
    int bits;
    constexpr uint32_t Max() const { return (1u << bits) - 1; }
    constexpr uint32_t Mask() const { return Max() << shift; }
    constexpr int Top() const { return shift + bits; }  // the first bit above the field
    constexpr uint32_t Of(uint32_t v) const { return v >> shift & Max(); }  // the channel's value in v
};

// The channel in field From of v, moved to field To with its top bits kept: a wider field gets zero low bits, a
// narrower one drops them. Bits of v outside From never reach the result.
template <Field From, Field To>
constexpr uint32_t MoveField(uint32_t v)
{
    constexpr int kBits = From.bits < To.bits ? From.bits : To.bits;
    constexpr uint32_t kMask = ((1u << kBits) - 1) << (To.Top() - kBits);
    if constexpr (To.Top() >= From.Top())
        return (v << (To.Top() - From.Top())) & kMask;
    else
        return (v >> (From.Top() - To.Top())) & kMask;
}

// An RGB value (a COLORREF): red in bits 0-7, green 8-15, blue 16-23.
struct RgbFields {
    static constexpr Field kRed{0, 8}, kGreen{8, 8}, kBlue{16, 8};
};

struct Format8 {
    static constexpr int kIndex = 0;
    static constexpr int kBytes = 1;
    static constexpr bool kIndexed = true;
    using Native = uint8_t;
    static constexpr uint32_t kPixelMask = 0xFF;
    static constexpr uint32_t kColourMask = kPixelMask;  // an index is all colour
    static constexpr uint32_t kSpareMask = 0;
    static uint32_t Load(const uint8_t* p) { return *p; }
    static void Store(uint8_t* p, uint32_t v) { *p = (uint8_t)v; }
};

// The traits every format with colour fields shares, from the fields and the pixel size. kPixelMask: every bit a
// load gives (a transparent test compares exactly these); kColourMask: the bits of the three fields; kSpareMask:
// the rest (bit 15 of a 15-bit pixel, the fourth byte of a 32-bit one), which colour conversions drop.
template <int Index, int Bytes, Field Red, Field Green, Field Blue>
struct RgbFormat {
    static constexpr int kIndex = Index;
    static constexpr int kBytes = Bytes;
    static constexpr bool kIndexed = false;
    static constexpr Field kRed = Red, kGreen = Green, kBlue = Blue;
    static constexpr uint32_t kPixelMask = Bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * Bytes)) - 1;
    static constexpr uint32_t kColourMask = Red.Mask() | Green.Mask() | Blue.Mask();
    static constexpr uint32_t kSpareMask = kPixelMask & ~kColourMask;
    static_assert((Red.Mask() & Green.Mask()) == 0 && (Green.Mask() & Blue.Mask()) == 0 &&
                  (Red.Mask() & Blue.Mask()) == 0 && (kColourMask & ~kPixelMask) == 0);
};

// 5-5-5 and 5-6-5: three fields in a 16-bit word, blue lowest.
template <int Index, Field Red, Field Green, Field Blue>
struct PackedFormat : RgbFormat<Index, 2, Red, Green, Blue> {
    using Native = uint16_t;
    static uint32_t Load(const uint8_t* p) { return Load16(p); }
    static void Store(uint8_t* p, uint32_t v) { Store16(p, v); }
    static uint32_t ToNative(uint32_t c)
    {
        return MoveField<RgbFields::kRed, Red>(c) | MoveField<RgbFields::kGreen, Green>(c) |
               MoveField<RgbFields::kBlue, Blue>(c);
    }
    static uint32_t ToRgb(uint32_t p)
    {
        return MoveField<Red, RgbFields::kRed>(p) | MoveField<Green, RgbFields::kGreen>(p) |
               MoveField<Blue, RgbFields::kBlue>(p);
    }
    // Blended colours are written back in this form: the native value when taken as 0x00RRGGBB.
    static void StoreRgb(uint8_t* p, uint32_t c) { Store(p, ToNative(c)); }
};

struct Format15 : PackedFormat<1, Field{10, 5}, Field{5, 5}, Field{0, 5}> {};
struct Format16 : PackedFormat<2, Field{11, 5}, Field{5, 6}, Field{0, 5}> {};

// 24 and 32 bits: native value 0x00RRGGBB held in bytes blue, green, red. Red and blue of an RGB value trade
// places, which one rotation does (SwapRedBlue) where moving the three fields would take three shifts.
template <int Index, int Bytes>
struct ByteFormat : RgbFormat<Index, Bytes, Field{16, 8}, Field{8, 8}, Field{0, 8}> {
    using Native = uint32_t;
    static uint32_t ToNative(uint32_t c) { return SwapRedBlue(c); }
    static uint32_t ToRgb(uint32_t p) { return SwapRedBlue(p); }
    // Blends work on 0x00RRGGBB natives directly and write the three colour bytes.
    static void StoreLow3(uint8_t* p, uint32_t v)
    {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
    }
};

struct Format24 : ByteFormat<3, 3> {
    static uint32_t Load(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16; }
    static void Store(uint8_t* p, uint32_t v) { StoreLow3(p, v); }
};

// The fourth byte is the spare one: colour conversions drop it (and write it as 0); copies keep it.
struct Format32 : ByteFormat<4, 4> {
    static uint32_t Load(const uint8_t* p) { return Load32(p); }
    static void Store(uint8_t* p, uint32_t v) { Store32(p, v); }
};

}  // namespace kx
