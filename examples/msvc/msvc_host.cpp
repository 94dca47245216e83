// A host built in the MSVC ABI (clang --target=i686-pc-windows-msvc, lld-link) from the SDK headers and
// Kalvex2.lib only: the library's classes are made with `new` and on the stack, copied through their copy
// constructors, called directly (no function pointers) and destroyed as an MSVC program does. It prints one line
// per check and exits with the number of failed checks.
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include "kalvex2/canvas.h"
#include "kalvex2/compress.h"
#include "kalvex2/filters.h"
#include "kalvex2/image_file.h"
#include "kalvex2/image_filter.h"
#include "kalvex2/streams.h"

namespace {

// Counts failed checks; main returns it as the exit code.
int failures = 0;

void Check(bool ok, const char* what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        failures++;
}

// The same four-character ID that raw_filter.cpp reports for its KXRW format.
const unsigned long kPng = KX_FILTER_ID('P', 'N', 'G', ' ');
const unsigned long kRaw = KX_FILTER_ID('K', 'X', 'R', 'W');
const int kInkXor = 3;  // the ink effect code of xor

// A picture no two pixels of which are alike in a row, so that a copy that drops or moves pixels shows.
COLORREF Pattern(int x, int y) { return RGB(x * 16 + 3, y * 16 + 5, (x ^ y) * 8 + 7); }

// p and q start unequal, so a GetPixel that reports success without writing leaves them apart; any
// failing read also answers false.
bool SamePixels(cCanvas& a, cCanvas& b, int width, int height)
{
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            COLORREF p = 1, q = 2;
            if (!a.GetPixel(x, y, &p) || !b.GetPixel(x, y, &q) || p != q)
                return false;
        }
    return true;
}

void Canvases()
{
    cCanvas* prototype = 0;
    // GetPrototype answers 1 on success, and the pointer must be set as well.
    Check(GetPrototype(&prototype, 32, 0, 0) == 1 && prototype, "the 32-bit memory prototype");
    // `new` uses the object the constructor hands back.
    cCanvas* source = new cCanvas;
    cCanvas target;
    Check(source->CreateLike(16, 16, prototype) && target.CreateLike(16, 16, prototype), "two 16 x 16 canvases");
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            source->SetPixel(x, y, Pattern(x, y));
    target.FillRect(0, 0, 16, 16, RGB(0x5A, 0xA5, 0x3C));
    // Xor ink combines source and destination bytes: at (0, 0) RGB(3, 5, 7) with RGB(0x5A, 0xA5,
    // 0x3C) gives RGB(0x59, 0xA0, 0x3B), the value checked below.
    Check(source->Blit(&target, 0, 0, 0, 0, 16, 16, BLIT_OPAQUE, kInkXor, 0, 0) == 1, "a blit with the xor ink");
    bool xored = true;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            COLORREF p = 0;
            xored = xored && target.GetPixel(x, y, &p) && p == (Pattern(x, y) ^ RGB(0x5A, 0xA5, 0x3C));
        }
    Check(xored, "every pixel is the xor of source and destination");

    // Made with new and later freed with delete, so both the library's copy constructor and its
    // destructor run under this ABI.
    cCanvas* copy = new cCanvas(target);
    int width = 0, height = 0, depth = 0;
    copy->GetInfo(&width, &height, &depth);
    Check(width == 16 && height == 16 && depth == 32 && SamePixels(*copy, target, 16, 16),
          "the copy constructor copies the canvas");
    // target is on the stack and is destroyed on return.
    delete copy;
    delete source;
}

void ImageFiles(const char* folder)
{
    char plugins[MAX_PATH], path[MAX_PATH];
    // The folder from main keeps its trailing backslash, so appending gives the plugins subfolder.
    sprintf(plugins, "%splugins", folder);
    cImageFilterSet set;
    set.ScanImageFilters(plugins, 0);
    Check(set.FindID(FILTER_ID_BMP) >= 0 && set.FindID(kPng) >= 0 && set.FindID(kRaw) >= 0,
          "the set finds the BMP, PNG and MSVC-built plug-ins");

    cCanvas* prototype = 0;
    GetPrototype(&prototype, 24, 0, 0);
    cCanvas picture;
    // Thirteen pixels of 24 bits make 39-byte rows, not a multiple of 4, so a plug-in that
    // mishandles row padding shows in the comparison.
    picture.CreateLike(13, 7, prototype);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 13; x++)
            picture.SetPixel(x, y, Pattern(x, y));
    struct {
        unsigned long id;
        const char* name;
    } formats[] = {{FILTER_ID_BMP, "bmp"}, {kPng, "png"}, {kRaw, "kxrw"}};
    for (int i = 0; i < 3; i++) {
        char what[128];
        GetTempPathA(MAX_PATH, path);
        // The process ID in the name keeps concurrent runs from writing the same file.
        sprintf(path + strlen(path), "kx_msvc_host_%lu.%s", GetCurrentProcessId(), formats[i].name);
        cCanvas loaded;
        unsigned long found = 0;
        bool saved = SaveImageFile(&set, path, &picture, formats[i].id) == 1;
        // A read is tried only after a successful save, and found must equal the written ID, so
        // detection picked the right plug-in.
        bool read = saved && LoadImageFile(&set, path, &loaded, &found, 0) == 1;
        sprintf(what, "a %s file written and read back through its plug-in", formats[i].name);
        Check(read && found == formats[i].id && loaded.GetWidth() == 13 && loaded.GetHeight() == 7 &&
                  SamePixels(loaded, picture, 13, 7),
              what);
        // Removed whether or not the check passed.
        DeleteFileA(path);
    }
    set.UnloadAll();
}

void StreamsAndZlib()
{
    // (i % 251) ^ (i / 97) gives bytes that neither repeat every 251 nor stay constant, so the
    // compressors get real work.
    static unsigned char data[3000];
    for (int i = 0; i < (int)sizeof data; i++)
        data[i] = (unsigned char)(i % 251 ^ i / 97);

    cMemInStream input;
    input.Open(data, sizeof data);
    cMemOutStream packed;
    Check(DeflateStream(&packed, &input, sizeof data, 9) == STATUS_OK, "DeflateStream into a memory stream");
    cInStream& asStream = input;
    // Read through the base class, so the virtual call lands in the memory stream's own Tell,
    // which must sit at the end after deflating.
    Check(asStream.Tell() == (int)sizeof data, "the input stream read to its end (through the virtual table)");

    cMemInStream compressed;
    cOutStream& packedStream = packed;
    compressed.Open(packed.GetData(), packedStream.GetSize());
    cMemOutStream unpacked;
    cOutStream& unpackedStream = unpacked;
    Check(InflateStream(&unpacked, &compressed, -1) == STATUS_OK && unpackedStream.GetSize() == (int)sizeof data &&
              memcmp(unpacked.GetData(), data, sizeof data) == 0,
          "InflateStream gives the bytes back");

    Check(strcmp(zlibVersion(), "1.1.3") == 0, "zlibVersion answers 1.1.3");
    Check(crc32(0, (const Bytef*)"123456789", 9) == 0xCBF43926UL, "crc32 of the check string");
    Check(adler32(1, (const Bytef*)"Wikipedia", 9) == 0x11E60398UL, "adler32 of the check string");

    // 4000 bytes leave room for the compressed data in one Z_FINISH call; back is exactly the
    // original size.
    static unsigned char zipped[4000], back[3000];
    z_stream z;
    memset(&z, 0, sizeof z);
    bool ok = deflateInit(&z, 6) == Z_OK;
    z.next_in = data;
    z.avail_in = sizeof data;
    z.next_out = zipped;
    z.avail_out = sizeof zipped;
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    unsigned long zippedSize = z.total_out;
    // The end call is placed first in the expression so it runs even after a failure.
    ok = deflateEnd(&z) == Z_OK && ok;
    memset(&z, 0, sizeof z);
    ok = ok && inflateInit(&z) == Z_OK;
    z.next_in = zipped;
    z.avail_in = zippedSize;
    z.next_out = back;
    z.avail_out = sizeof back;
    ok = ok && inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == sizeof data;
    ok = inflateEnd(&z) == Z_OK && ok;
    Check(ok && memcmp(back, data, sizeof data) == 0, "zlib's deflate and inflate by ordinal");
}

}  // namespace

int main()
{
    char folder[MAX_PATH];
    GetModuleFileNameA(0, folder, MAX_PATH);
    *(strrchr(folder, '\\') + 1) = 0;
    Canvases();
    ImageFiles(folder);
    StreamsAndZlib();
    printf("%d failed\n", failures);
    return failures;
}

// The entry point in place of a C runtime start-up: main runs and its failure count becomes the
// process exit code.
extern "C" void __cdecl mainCRTStartup() { ExitProcess(main()); }
