// Test surfaces whose memory ends at a page the process may not touch, so that a kernel reading or writing one
// byte past the last pixel of the last row faults at once, and the checks every kernel test makes with them: only
// the rectangle changed, and every feature set gives the bytes the reference gives.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "random_cases.h"
#include "reference.h"

namespace ref {

// A surface in memory of its own whose last byte sits just before a no-access page; `lead` bytes lie before the
// first row and `padding` after every row but the last. Snapshot() and Restore() take and put back every
// accessible byte.
class FencedSurface {
public:
    SurfaceDesc d{};

    FencedSurface(int depth, int w, int h, bool bottomUp, int padding, int lead, SharedPalette* palette)
    {
        DescribeSurface(d, depth, w, h, bottomUp, padding, palette);
        // The last row's padding is dropped, so that its last pixel ends at the fence.
        size_t bytes = (size_t)d.pitch * h - (size_t)padding + (size_t)lead;
        size_t page = 4096, span = (bytes + page - 1) / page * page;
#ifdef _WIN32
        block_ = (uint8_t*)VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        bool fenced = block_ && VirtualProtect(block_ + span, page, PAGE_NOACCESS, &old);
#else
        block_ = (uint8_t*)mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block_ == (uint8_t*)MAP_FAILED)
            block_ = nullptr;
        bool fenced = block_ && mprotect(block_ + span, page, PROT_NONE) == 0;
        mapped_ = span + page;
#endif
        if (!fenced) {
            ADD_FAILURE() << "no fenced memory for " << bytes << " bytes";
            abort();
        }
        start_ = block_ + span - bytes;
        size_ = bytes;
        uint8_t* first = start_ + lead;
        d.pixelBlock = first;
        d.rowZero = bottomUp ? first + (size_t)d.pitch * (h - 1) : first;
    }
#ifdef _WIN32
    ~FencedSurface() { VirtualFree(block_, 0, MEM_RELEASE); }
#else
    ~FencedSurface() { munmap(block_, mapped_); }
#endif
    FencedSurface(const FencedSurface&) = delete;
    FencedSurface& operator=(const FencedSurface&) = delete;

    void Randomise(std::mt19937& rng)
    {
        for (size_t k = 0; k < size_; k++)
            start_[k] = BiasedByte(rng);
    }
    void AddAlpha(std::mt19937& rng, bool bottomUp)
    {
        d.alphaPitch = d.width + 1;
        d.alphaRowStep = bottomUp ? -d.alphaPitch : d.alphaPitch;
        alpha_.resize((size_t)d.alphaPitch * d.height);
        for (auto& b : alpha_)
            b = BiasedByte(rng);
        d.alphaBlock = alpha_.data();
        d.alphaRowZero = alpha_.data() + (bottomUp ? (size_t)d.alphaPitch * (d.height - 1) : 0);
    }
    std::vector<uint8_t>& Alpha() { return alpha_; }
    std::vector<uint8_t> Snapshot() const { return std::vector<uint8_t>(start_, start_ + size_); }
    void Restore(const std::vector<uint8_t>& bytes) { memcpy(start_, bytes.data(), size_); }
    // Byte offset of (x, y) from the start of the snapshot.
    size_t Offset(int x, int y) const { return (size_t)(At(&d, x, y) - start_); }
    uint32_t Pixel(int x, int y) const { return Read(&d, x, y); }

private:
    uint8_t* block_ = nullptr;
    uint8_t* start_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
    std::vector<uint8_t> alpha_;
};

// Every byte of after outside the rectangle must equal before.
inline void ExpectOnlyRectChanged(const FencedSurface& s, const std::vector<uint8_t>& after,
                                  const std::vector<uint8_t>& before, int x, int y, int w, int h,
                                  const std::string& what)
{
    std::vector<bool> inside(after.size(), false);
    for (int j = 0; j < h; j++)
        for (int b = 0; b < w * s.d.bytesPerPixel; b++)
            inside[s.Offset(x, y + j) + b] = true;
    for (size_t k = 0; k < after.size(); k++)
        if (!inside[k] && after[k] != before[k]) {
            ADD_FAILURE() << what << ": byte " << k << " outside the rectangle changed";
            return;
        }
}

// Runs op on the destination under every feature set, and the reference on it once, and compares all bytes; the
// destination is left as the last run made it.
template <class Op, class Ref>
void CompareUnderFeatureSets(FencedSurface& dst, int dx, int dy, int w, int h, const std::string& what, Op op,
                             Ref reference)
{
    std::vector<uint8_t> start = dst.Snapshot();
    reference();
    std::vector<uint8_t> expected = dst.Snapshot();
    for (unsigned long features : kFeatureSets) {
        dst.Restore(start);
        dst.d.flags = features;
        op();
        std::vector<uint8_t> got = dst.Snapshot();
        if (got != expected) {
            size_t k = 0;
            while (got[k] == expected[k])
                k++;
            ADD_FAILURE() << what << " with features " << features << " differs at byte " << k << ": got "
                          << (int)got[k] << ", expected " << (int)expected[k];
        }
        ExpectOnlyRectChanged(dst, got, start, dx, dy, w, h, what);
    }
    dst.d.flags = 0;
}

}  // namespace ref
