// A long randomised run of the bank's host-data entry points under Wine, where the surfaces cannot be built
// natively: AddImage with every source mode and flag (plain, packed, 4-bit, compressed blocks, alpha planes,
// tables), AddImageFromDib with random headers, and every reader over what was stored. Host data end exactly at
// a no-access page, so a read past what the flags describe faults at once; the heap is validated as it goes.
// Not a test: run it by hand (tools/stress-banks.sh), e.g. bank_images_stress.exe 2000000 7.
#include <windows.h>

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include "kalvex2/application.h"
#include "kalvex2/banks.h"
#include "kalvex2/canvas.h"
#include "kalvex2/frame.h"

namespace {

// Host data that end right before a no-access page.
class Fenced {
public:
    Fenced()
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
    }
    ~Fenced() { Drop(); }
    unsigned char* Hold(const std::vector<unsigned char>& data)
    {
        Drop();
        size_t pages = (data.size() + page_ - 1) / page_ + 1;
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, pages * page_, MEM_COMMIT | MEM_RESERVE,
                                                         PAGE_READWRITE));
        if (!base_)
            abort();
        DWORD old;
        VirtualProtect(base_ + (pages - 1) * page_, page_, PAGE_NOACCESS, &old);
        unsigned char* at = base_ + (pages - 1) * page_ - data.size();
        if (!data.empty())
            memcpy(at, data.data(), data.size());
        return at;
    }

private:
    void Drop()
    {
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
        base_ = nullptr;
    }
    size_t page_ = 4096;
    unsigned char* base_ = nullptr;
};

size_t RowBytes(int w, int mode)
{
    switch (mode) {
    case 3: return (size_t)((w + 1) & ~1);
    case 6:
    case 7: return 2 * (size_t)w;
    case 4: return 3 * (size_t)((w + 1) & ~1);
    case 8: return 4 * (size_t)w;
    default: return (size_t)w;
    }
}


// Random packed records that end with the zero byte: whole records only, so the reader never needs to look past
// the end to find the terminator.
std::vector<unsigned char> Records(std::mt19937& rng, int unit, size_t roughly)
{
    std::vector<unsigned char> out;
    while (out.size() < roughly) {
        unsigned char c = (unsigned char)(rng() % 255 + 1);
        out.push_back(c);
        size_t n = (c & 0x80) ? (size_t)(c & 0x7F) * unit : (size_t)unit;
        for (size_t i = 0; i < n; i++)
            out.push_back((unsigned char)rng());
    }
    out.push_back(0);
    return out;
}

// A compressed block: sometimes taken from an image the bank itself encoded, then spoiled a little; its size
// word never claims more than the data hold.
std::vector<unsigned char> Block(std::mt19937& rng, cApplication* app, int w, int h, int mode)
{
    std::vector<unsigned char> pixels(RowBytes(w, mode) * h);
    for (auto& b : pixels)
        b = rng() % 2 ? 0 : (unsigned char)rng();
    std::vector<unsigned char> block;
    unsigned long id = AddImage(app, w, h, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, pixels.data(), nullptr);
    const ImageItem* image = reinterpret_cast<const ImageItem*>(GetBankItem(app, 0, id));
    if (image && (image->flags & IMAGE_ITEM_COMPRESSED)) {
        const unsigned char* data = reinterpret_cast<const unsigned char*>(image) + image->item.headerSize;
        block.assign(data, data + image->item.dataSize);
    } else {
        block.resize(12 + rng() % 64);
    }
    ReleaseImage(app, id);
    int spoil = (int)(rng() % 4);
    for (int i = 0; i < spoil && !block.empty(); i++)
        block[rng() % block.size()] = (unsigned char)rng();
    if (rng() % 8 == 0)
        block.resize(rng() % (block.size() + 1));
    if (block.size() >= 4) {
        uint32_t total;
        memcpy(&total, block.data(), 4);
        if (total > block.size()) {
            total = (uint32_t)block.size();
            memcpy(block.data(), &total, 4);
        }
    } else {
        block.assign(4, 0);
    }
    return block;
}

// Reads everything an image offers back, the way hosts do.
bool g_trace = false;
#define STEP(name) \
    if (g_trace) \
    fprintf(stderr, "  %s heap %d\n", name, _heapchk())
void ReadBack(cApplication* app, unsigned long id, std::mt19937& rng)
{
    STEP("pixels");
    int method = (int)(rng() % 8);
    std::vector<unsigned char> buffer(GetImagePixels(app, id, method, nullptr));
    if (!buffer.empty() && GetImagePixels(app, id, method, buffer.data()) != buffer.size())
        abort();
    STEP("dib");
    unsigned long size = ImageToDib(app, id, 0, nullptr);
    if (size && size < (1u << 24)) {
        std::vector<unsigned char> dib(size);
        ImageToDib(app, id, 0, reinterpret_cast<BITMAPINFOHEADER*>(dib.data()));
    }
    STEP("blank");
    IsImageBlank(app, id);
    STEP("blit");
    cCanvas canvas, target;
    cCanvas* prototype = nullptr;
    GetPrototype(&prototype, 32, 0, 0);
    if (CreateFromBankImage(app, id, &canvas, (int)(rng() % 2)) && target.CreateLike(80, 80, prototype)) {
        int x = (int)(rng() % 100) - 40, y = (int)(rng() % 100) - 40;
        canvas.Blit(&target, x, y, 0, 0, canvas.GetWidth(), canvas.GetHeight(), (int)(rng() % 2), (int)(rng() % 13),
                    (unsigned long)rng(), 0);
    }
    STEP("scale");
    std::vector<unsigned char> scaled(4 * 17 * 9 + 64);
    ScaleImageInto(app, id, 17, 9, scaled.data());
}

}  // namespace

int main(int argc, char** argv)
{
    long runs = argc > 1 ? atol(argv[1]) : 100000;
    unsigned seed = argc > 2 ? (unsigned)atol(argv[2]) : 1;
    InitLibrary();
    std::mt19937 rng(seed);
    Fenced host;
    static const int kModes[] = {3, 4, 6, 7, 8};
    long stored = 0;
    bool trace = argc > 3;
    g_trace = trace;
    for (long run = 0; run < runs; run++) {
        cApplication* app = CreateApplication(GetModuleHandleA(nullptr), nullptr);
        SetApplicationMode(app, kModes[rng() % 5]);
        for (int k = 0; k < 8; k++, run++) {
            int w = 1 + (int)(rng() % 40), h = 1 + (int)(rng() % 20);
            unsigned long flags = rng() & 0x57FF;
            static const unsigned kSourceModes[] = {0, 2, 3, 4, 5, 6, 7, 8};
            if (rng() % 4)
                flags = (flags & ~15ul) | kSourceModes[rng() % 8];
            if (rng() % 2)
                flags &= ~0x700ul;  // unpacked sources half of the time
            int S = (int)(flags & 15);
            if (S == 0)
                S = app->displayMode & 15;
            int M = (int)((flags >> 8) & 7);
            std::vector<unsigned char> data;
            if (flags & IMAGE_SOURCE_COMPRESSED) {
                data = Block(rng, app, w, h, S >= 3 && S != 5 && S <= 8 ? S : 3);
                if (M && data.size() >= 12) {
                    // Packed blocks keep their size word, row table and control bytes; the pixel bytes go as literal
                    // records (the last unit padded), closed by the zero byte.
                    uint32_t at;
                    memcpy(&at, data.data() + 8, 4);
                    size_t head = (size_t)at + 4 < data.size() ? (size_t)at + 4 : data.size();
                    int unit = (M & 4) ? 3 : (M & 2) ? 2 : 1;
                    std::vector<unsigned char> packed(data.begin(), data.begin() + head);
                    for (size_t i = head; i < data.size();) {
                        size_t n = (data.size() - i + unit - 1) / unit;
                        n = n > 127 ? 127 : n;
                        packed.push_back((unsigned char)(0x80 | n));
                        for (size_t k = 0; k < n * unit; k++, i++)
                            packed.push_back(i < data.size() ? data[i] : 0);
                    }
                    packed.push_back(0);
                    data = packed;
                }
            } else if (M) {
                data = Records(rng, (M & 4) ? 3 : (M & 2) ? 2 : 1, RowBytes(w, S) * h / 2 + 1);
            } else {
                size_t n = S == 2 ? ((w + 3) & ~3) / 2 * (size_t)h * 2 : S == 5 ? ((w + 15) & ~15) / 2 * (size_t)h + ((w + 15) & ~15) / 8 * (size_t)h
                                  : RowBytes(w, S) * h;
                n += (flags & IMAGE_ALPHA_PLANE) ? (size_t)((w + 3) & ~3) * h : 0;
                data.resize(n);
                for (auto& b : data)
                    b = rng() % 3 ? 0 : (unsigned char)rng();
            }
            const unsigned char* source = rng() % 16 ? host.Hold(data) : nullptr;
            std::vector<unsigned char> table(1028);
            for (auto& b : table)
                b = (unsigned char)rng();
            if (rng() % 2) {
                table[0] = 0;
                table[1] = 3;
                table[2] = 0;
                table[3] = 1;
            }
            const void* tablePtr = rng() % 4 == 0 ? table.data() : nullptr;
            if (trace)
                fprintf(stderr, "run %ld mode %d %dx%d flags %lx bytes %u table %d\n", run, app->displayMode, w, h,
                        flags, (unsigned)data.size(), tablePtr != nullptr);
            unsigned long id = AddImage(app, w, h, (int)(rng() % 64) - 32, 0, 0, 0, (COLORREF)(rng() % 3 ? 0 : rng()),
                                        flags, source, tablePtr);
            STEP("added");
            if (id) {
                stored++;
                ReadBack(app, id, rng);
            }
        }
        // A bitmap header with random fields around a valid one.
        std::vector<unsigned char> dib(40 + 1024 + 4 * 40 * 20 + 800);
        for (auto& b : dib)
            b = (unsigned char)rng();
        BITMAPINFOHEADER header = {40, 1 + (LONG)(rng() % 40), 1 + (LONG)(rng() % 20), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        if (rng() % 2)
            header.biBitCount = (WORD)(rng() % 40);
        if (rng() % 4 == 0)
            header.biClrUsed = rng();
        if (rng() % 4 == 0)
            header.biHeight = -header.biHeight;
        memcpy(dib.data(), &header, sizeof header);
        unsigned long id = AddImageFromDib(app, nullptr, reinterpret_cast<BITMAPINFOHEADER*>(host.Hold(dib)), 0,
                                           rng() % 2 ? IMAGE_ALPHA_PLANE : 0);
        if (id)
            ReadBack(app, id, rng);
        DestroyApplication(app);
        if (run % 4096 < 9 && _heapchk() != _HEAPOK) {
            printf("heap damaged after run %ld (seed %u)\n", run, seed);
            return 1;
        }
    }
    printf("bank_images_stress: %ld calls, %ld images stored, seed %u, no fault\n", runs, stored, seed);
    return 0;
}
