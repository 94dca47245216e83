// Bank images: blits straight from the compressed form against our plain transparent copy of the same picture and
// against SDL2's run-length encoded colour-key blit (SDL_RLEACCEL), and the cost of adding a large image.
//
// Cases, at 8, 16 and 32 bits: sprites (1000 blits of a 64x64 image with half of its pixels transparent, at
// random places, onto 640x480) and one 1920x1080 image with large transparent areas. The images are made the way
// hosts make them (AddImage with IMAGE_STORE_COMPRESSED, which runs the encoder), and the kernels are called as
// the generic blit calls them, after clipping. Contenders run interleaved; figures are medians, as speed relative
// to memcpy of the same destination bytes (higher is faster).
//
// AddImage: a 1920x1080 24-bit picture into a 32-bit application with conversion, compression and the duplicate
// search (ten images already in the row), against one plain conversion blit of the same picture.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "bench_common.h"
#include "banks/bank_rows.h"
#include "banks/image_surface.h"
#include "kalvex2/frame.h"
#include "kernels/kernel_set.h"

#ifdef KX_BENCH_SDL2
#include <SDL.h>
#endif

using namespace kx;
using bench::Now;

namespace {

const unsigned long kAllFeatures = CPU_MMX | CPU_SSE | CPU_SSE2;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Pixels of an image in the bank layout: transparent (0) where `clear` says so, random colours elsewhere.
std::vector<unsigned char> Picture(int w, int h, int mode, std::mt19937& rng,
                                   const std::function<bool(int, int)>& clear)
{
    size_t row = mode == DISPLAY_MODE_256 ? (size_t)((w + 1) & ~1) : mode == DISPLAY_MODE_HI16 ? 2 * (size_t)w : 4 * (size_t)w;
    int bpp = mode == DISPLAY_MODE_256 ? 1 : mode == DISPLAY_MODE_HI16 ? 2 : 4;
    std::vector<unsigned char> p(row * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (!clear(x, y)) {
                uint32_t v = (rng() | 1) & (bpp == 4 ? 0xFFFFFF : 0xFFFFFFFF);
                memcpy(&p[y * row + (size_t)x * bpp], &v, bpp);
            }
    return p;
}

struct Case {
    const char* name;
    int w, h, count;
    std::function<bool(int, int)> clear;
};

void RunCase(const Case& c, int mode, int rounds, std::mt19937& rng)
{
    cApplication* app = CreateApplication(GetModuleHandleA(nullptr), nullptr);
    SetApplicationMode(app, mode);
    std::vector<unsigned char> pixels = Picture(c.w, c.h, mode, rng, c.clear);
    unsigned long plainId = AddImage(app, c.w, c.h, 0, 0, 0, 0, 0, 0, pixels.data(), nullptr);
    unsigned long packedId = AddImage(app, c.w, c.h, 0, 0, 0, 0, 0, IMAGE_STORE_COMPRESSED, pixels.data(), nullptr);
    cImageSurface* plain = NewImageSurface(app, ImageAt(app, plainId));
    cImageSurface* packed = NewImageSurface(app, ImageAt(app, packedId));
    cSurfaceBackend* dst = plain->MakeInstance(c.count > 1 ? 640 : c.w, c.count > 1 ? 480 : c.h);
    if (!plain || !packed || !dst || !packed->IsCompressed()) {
        printf("| %-9s | %5d | the images could not be made |\n", c.name, plain ? plain->d.depth : 0);
        return;
    }
    std::mt19937 place(7);
    std::vector<std::pair<int, int>> at;
    for (int i = 0; i < c.count; i++)
        at.push_back(c.count > 1 ? std::make_pair((int)(place() % (640 - c.w + 1)), (int)(place() % (480 - c.h + 1)))
                                 : std::make_pair(0, 0));
    int bpp = dst->d.bytesPerPixel;
    dst->d.flags = kAllFeatures;
    const BlitKernelSet* standard = plain->d.kernels;
    const BlitKernelSet* compressed = packed->d.kernels;
    auto memcpyRun = [&] {
        for (auto [x, y] : at)
            for (int j = 0; j < c.h; j++)
                memcpy(dst->d.rowZero + (size_t)(y + j) * dst->d.pitch + (size_t)x * bpp,
                       plain->d.rowZero + (size_t)j * plain->d.pitch, (size_t)c.w * bpp);
    };
    struct Contender {
        std::string name;
        std::function<void()> run;
        std::vector<double> times;
    };
    std::vector<Contender> cs;
    cs.push_back({"compressed", [&] {
                      for (auto [x, y] : at)
                          compressed->copyTransparent(&dst->d, x, y, &packed->d, 0, 0, c.w, c.h);
                  }, {}});
    cs.push_back({"plain key", [&] {
                      for (auto [x, y] : at)
                          standard->copyTransparent(&dst->d, x, y, &plain->d, 0, 0, c.w, c.h);
                  }, {}});
#ifdef KX_BENCH_SDL2
    static const Uint32 kFormats[] = {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB888};
    Uint32 format = kFormats[bpp == 1 ? 0 : bpp == 2 ? 1 : 2];
    int depth = bpp * 8;
    SDL_Surface* sdlSrc =
        SDL_CreateRGBSurfaceWithFormatFrom(plain->d.rowZero, c.w, c.h, depth, plain->d.pitch, format);
    SDL_Surface* sdlDst =
        SDL_CreateRGBSurfaceWithFormatFrom(dst->d.rowZero, dst->d.width, dst->d.height, depth, dst->d.pitch, format);
    if (sdlSrc && sdlDst) {
        SDL_SetColorKey(sdlSrc, SDL_TRUE, 0);
        SDL_SetSurfaceRLE(sdlSrc, 1);
        cs.push_back({"SDL2 RLE key", [&] {
                          for (auto [x, y] : at) {
                              SDL_Rect s{0, 0, c.w, c.h}, d{x, y, c.w, c.h};
                              SDL_BlitSurface(sdlSrc, &s, sdlDst, &d);
                          }
                      }, {}});
    }
#endif
    memcpyRun();
    for (auto& k : cs)
        k.run();  // warm up; SDL encodes its runs on the first blit
    std::vector<double> memcpyTimes;
    for (int r = 0; r < rounds; r++) {
        double t0 = Now();
        memcpyRun();
        memcpyTimes.push_back(Now() - t0);
        for (auto& k : cs) {
            t0 = Now();
            k.run();
            k.times.push_back(Now() - t0);
        }
    }
    double base = Median(memcpyTimes);
    double speed[3] = {0, 0, 0};
    for (size_t i = 0; i < cs.size(); i++)
        speed[i] = base / Median(cs[i].times);
    char sdl[16] = "-", vsSdl[24] = "-";
    if (speed[2] > 0) {
        snprintf(sdl, sizeof sdl, "%.2f", speed[2]);
        snprintf(vsSdl, sizeof vsSdl, "%.2f%s", speed[0] / speed[2], speed[0] / speed[2] >= 1.25 ? "" : " MISSED");
    }
    printf("| %-9s | %5d | %8.3f | %10.2f | %9.2f | %6s | %13s | %15s |\n", c.name, dst->d.depth, base, speed[0],
           speed[1], sdl, vsSdl, speed[0] > speed[1] ? "yes" : "no MISSED");
    fflush(stdout);
#ifdef KX_BENCH_SDL2
    if (sdlSrc)
        SDL_FreeSurface(sdlSrc);
    if (sdlDst)
        SDL_FreeSurface(sdlDst);
#endif
    dst->Destroy(1);
    plain->Destroy(1);
    packed->Destroy(1);
    DestroyApplication(app);
}

void TimeAddImage(int rounds, std::mt19937& rng)
{
    const int w = 1920, h = 1080;
    cApplication* app = CreateApplication(GetModuleHandleA(nullptr), nullptr);
    SetApplicationMode(app, DISPLAY_MODE_32);
    // A 24-bit picture with large transparent areas (rows of 6 x ((w + 1) / 2) bytes).
    std::vector<unsigned char> source((size_t)6 * ((w + 1) / 2) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (((x / 240) + (y / 180)) % 2)
                for (int k = 0; k < 3; k++)
                    source[(size_t)y * 3 * w + 3 * x + k] = (unsigned char)(rng() | 1);
    for (int i = 0; i < 10; i++)
        AddImage(app, 64, 64, i, 0, 0, 0, 0, 0, nullptr, nullptr);
    std::vector<double> add, blit;
    cImageSurface from, to;
    std::vector<unsigned char> target((size_t)4 * w * h);
    from.View(source.data(), w, h, 24, nullptr, 0, false);
    to.View(target.data(), w, h, 32, nullptr, 0, false);
    to.d.flags = kAllFeatures;
    size_t compressedBytes = 0;
    for (int r = 0; r < rounds; r++) {
        double t0 = Now();
        from.Blit(&to, 0, 0, 0, 0, w, h, 0, 0, 0, 0);
        blit.push_back(Now() - t0);
        t0 = Now();
        unsigned long id = AddImage(app, w, h, 0, 0, 0, 0, 0,
                                    unsigned(DISPLAY_MODE_24) | IMAGE_STORE_COMPRESSED | BANK_SHARE_DUPLICATES, source.data(),
                                    nullptr);
        add.push_back(Now() - t0);
        if (ImageItem* image = ImageAt(app, id))
            compressedBytes = image->item.dataSize;
        ReleaseImage(app, id);
    }
    double ratio = Median(add) / Median(blit);
    printf("\nAddImage 1920x1080, 24 -> 32 bits, compressed (%zu bytes), with the duplicate search: %.2f ms; one "
           "conversion blit: %.2f ms; ratio %.2f (target < 2)%s\n",
           compressedBytes, Median(add), Median(blit), ratio, ratio < 2 ? "" : " MISSED");
    DestroyApplication(app);
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 11;
    InitLibrary();
    std::mt19937 rng(42);
    printf("Medians of %d interleaved rounds; speeds are memcpy time / contender time (higher is faster).\n", rounds);
    printf("compressed = our blit from the compressed form, plain key = our transparent copy of the plain image,\n");
    printf("SDL2 RLE key = SDL_BlitSurface with a colour key and SDL_RLEACCEL.\n\n");
    printf("| case      | depth | memcpy ms | compressed | plain key | SDL2   | compressed/SDL2 | faster than plain |\n");
    printf("|---|---|---|---|---|---|---|---|\n");
    std::mt19937 half(3);
    std::vector<bool> mask(64 * 64);
    for (size_t i = 0; i < mask.size(); i++)
        mask[i] = half() % 2;
    Case cases[] = {
        {"sprites", 64, 64, 1000, [&mask](int x, int y) { return (bool)mask[(size_t)y * 64 + x]; }},
        {"1920x1080", 1920, 1080, 1,
         [](int x, int y) {
             double dx = (x % 480) - 240, dy = (y % 360) - 180;
             return dx * dx + dy * dy > 160.0 * 160.0;
         }},
    };
    for (const Case& c : cases)
        for (int mode : {DISPLAY_MODE_256, DISPLAY_MODE_HI16, DISPLAY_MODE_32})
            RunCase(c, mode, c.count > 1 ? 3 * rounds : rounds, rng);
    TimeAddImage(rounds, rng);
    return 0;
}
