// cImageFilter: the defaults of the image filter interface and the pixel conversion every plug-in shares. The
// filter objects themselves live in plug-ins; the image file object (image_file.cpp) drives them.
#include <string.h>

#include "core/symbol_alias.h"
#include "filters/filter_util.h"
#include "filters/line_conversion.h"
#include "kalvex2/image_filter.h"

KX_EXPORT_VTABLE(cImageFilter, _ZTV12cImageFilter);

using kx::PaletteCount;

// PrepareConversion fills the cache with CELL_NOT_COMPUTED, so the two markers must agree for
// those cells to read as not computed under the other name.
static_assert((int)kx::IMAGE_CELL_NOT_COMPUTED == (int)CELL_NOT_COMPUTED);

namespace {

// A block of the library's allocator holding a copy of `size` bytes of source, or null.
template <typename T>
T* Duplicate(const T* source, size_t size)
{
    if (!source)
        return nullptr;
    void* block = nullptr;
    // Returns null both for a null source and when the allocation fails; callers tell the two
    // apart by checking the source.
    if (!AllocRetry(size, &block))
        return nullptr;
    memcpy(block, source, size);
    return static_cast<T*>(block);
}

template <typename T>
void Free(T*& block)
{
    // The caller's pointer is nulled, so a later Free, the destructor or a null test on the table
    // sees that it is gone.
    void* p = block;
    FreeAndNull(&p);
    block = nullptr;
}

size_t RemapSourceBytes(const LOGPALETTE* p)
{
    // Four bytes of header and four per entry, plus four spare; BuildRemap allocates the same
    // count * 4 + 8, so a copy of remapSource matches its block. For 16 colours this is 72 bytes.
    return PaletteCount(p) * 4 + 8;
}

bool SameColours(const LOGPALETTE* a, const LOGPALETTE* b, int count)
{
    // Only red, green and blue are compared; peFlags is ignored. Both palettes must hold at least
    // count entries.
    for (int i = 0; i < count; ++i) {
        const PALETTEENTRY& x = a->palPalEntry[i];
        const PALETTEENTRY& y = b->palPalEntry[i];
        if (x.peRed != y.peRed || x.peGreen != y.peGreen || x.peBlue != y.peBlue)
            return false;
    }
    return true;
}

const kx::PaletteEntryBytes* EntriesOf(const LOGPALETTE* palette)
{
    return palette ? reinterpret_cast<const kx::PaletteEntryBytes*>(palette->palPalEntry) : nullptr;
}

}  // namespace

cImageFilter::cImageFilter()
    : width(0), height(0), depth(0), lineBytes(0), pitch(0), bytesPerPixel(0), hasAlpha(0), frameCount(1),
      frameValue(0), animValue(0), palette(nullptr), needsConversion(0), targetChanged(0), targetPalette(nullptr),
      remapSource(nullptr), indexMap(nullptr), inverseCache(nullptr)
{
    user[0] = user[1] = user[2] = 0;
}

// The table pointers are nulled first, so that the Free calls in operator= act on null rather than
// on uninitialised pointers.
cImageFilter::cImageFilter(const cImageFilter& other) : palette(nullptr), targetPalette(nullptr),
    remapSource(nullptr), indexMap(nullptr), inverseCache(nullptr)
{
    *this = other;
}

cImageFilter::~cImageFilter()
{
    Free(palette);
    Free(targetPalette);
    Free(remapSource);
    Free(indexMap);
    Free(inverseCache);
}

// Every member is copied, but the tables are duplicated: two filters never free the same block. A table that
// cannot be duplicated is left out and targetChanged makes the next conversion set-up rebuild it.
cImageFilter& cImageFilter::operator=(const cImageFilter& other)
{
    // Without this check the Free calls below would release the very tables about to be copied.
    if (this == &other)
        return *this;
    Free(palette);
    Free(targetPalette);
    Free(remapSource);
    Free(indexMap);
    Free(inverseCache);
    width = other.width;
    height = other.height;
    depth = other.depth;
    lineBytes = other.lineBytes;
    pitch = other.pitch;
    bytesPerPixel = other.bytesPerPixel;
    hasAlpha = other.hasAlpha;
    user[0] = other.user[0], user[1] = other.user[1], user[2] = other.user[2];
    frameCount = other.frameCount;
    currentFrame = other.currentFrame;
    frameValue = other.frameValue;
    animValue = other.animValue;
    needsConversion = other.needsConversion;
    targetChanged = other.targetChanged;
    outDepth = other.outDepth;
    outBytesPerPixel = other.outBytesPerPixel;
    // Both palettes are always copied as full IMAGE_PALETTE_BYTES blocks, whatever their entry
    // count.
    palette = Duplicate(other.palette, IMAGE_PALETTE_BYTES);
    targetPalette = Duplicate(other.targetPalette, IMAGE_PALETTE_BYTES);
    if (other.remapSource)
        remapSource = Duplicate(other.remapSource, RemapSourceBytes(other.remapSource));
    indexMap = Duplicate(other.indexMap, 256);
    inverseCache = Duplicate(other.inverseCache, kx::IMAGE_INVERSE_CACHE_BYTES);
    if ((other.remapSource && !remapSource) || (other.indexMap && !indexMap) ||
        (other.inverseCache && !inverseCache)) {
        // remapSource and indexMap are dropped together, so that neither remains without the
        // other.
        Free(remapSource);
        Free(indexMap);
        targetChanged = 1;
    }
    return *this;
}

// ---- defaults of the optional slots ----

void cImageFilter::Setup(long, long) {}
unsigned long cImageFilter::GetWriteDepths() { return DEPTH_BITS_ALL; }
int cImageFilter::IsUsable() { return 1; }
void cImageFilter::SetOption(long) {}
int cImageFilter::CanReadImages() { return 0; }
int cImageFilter::CanReadAnimations() { return 0; }
int cImageFilter::CanWriteImages() { return 0; }
int cImageFilter::CanWriteAnimations() { return 0; }
int cImageFilter::WriteImage(cOutStream*, const unsigned char*, int, int, int, int, LOGPALETTE*,
                             const unsigned char*, int)
{
    return IMGERR_NOT_SUPPORTED;
}
void cImageFilter::EndRead(cInStream*) {}
void cImageFilter::EndWrite(cOutStream*) {}
int cImageFilter::GetWidth() { return width; }
int cImageFilter::GetHeight() { return height; }
int cImageFilter::GetPitch() { return pitch; }
int cImageFilter::GetImageSize() { return pitch * height; }
LOGPALETTE* cImageFilter::GetPalette() { return palette; }
int cImageFilter::GetTransparentColor(COLORREF*) { return 0; }
int cImageFilter::HasAlpha() { return hasAlpha; }
int cImageFilter::IsAnimation() { return 0; }
int cImageFilter::GetFrameCount() { return frameCount; }
void cImageFilter::GetFrameRect(RECT* rect)
{
    rect->left = 0;
    rect->top = 0;
    rect->right = width;
    rect->bottom = height;
}
long cImageFilter::GetAnimOptionA() { return 0; }
long cImageFilter::GetAnimOptionB() { return 0; }
long cImageFilter::GetAnimValue() { return animValue; }
long cImageFilter::GetFrameValue(int) { return frameValue; }
long cImageFilter::GetAnimOptionC() { return 1; }
long cImageFilter::GetAnimOptionD() { return 0; }
int cImageFilter::BeginWrite(cOutStream*, int, int, int, long, long, long, long, long, long)
{
    return IMGERR_NOT_SUPPORTED;
}
int cImageFilter::WriteFrame(cOutStream*, const unsigned char*, const unsigned char*, int, int, int, int,
                             LOGPALETTE*, long, long, long, long, long)
{
    return IMGERR_NOT_SUPPORTED;
}
void cImageFilter::FinishWrite(cOutStream*, long) {}

// ---- description of the image ----

void cImageFilter::ComputeLineBytes()
{
    // For example, depth 15 or 16 gives 2 and depth 24 gives 3, while depths 1 and 4 give 0. Depth
    // 1 rounds the width up to 16 pixels (width 20 gives 4 bytes), and depth 4 rounds it up to 2
    // (width 5 gives 3 bytes). Any other depth counts one byte per pixel. pitch is not set here.
    bytesPerPixel = (depth + 1) / 8;
    switch (depth) {
    case 1: lineBytes = ((width + 15) & ~15) / 8; break;
    case 4: lineBytes = ((width + 1) & ~1) / 2; break;
    case 15:
    case 16: lineBytes = width * 2; break;
    case 24: lineBytes = width * 3; break;
    case 32: lineBytes = width * 4; break;
    default: lineBytes = width; break;
    }
}

int cImageFilter::SetPaletteCount(int count)
{
    // A new block comes zeroed from CallocRetry; an existing one has all 256 entries cleared, so
    // the caller always fills entries from black. The count is clamped, so 300 becomes 256 and -1
    // becomes 0. Returns 0 only when the allocation fails.
    if (!palette) {
        void* block = nullptr;
        if (!CallocRetry(IMAGE_PALETTE_BYTES, &block))
            return 0;
        palette = static_cast<LOGPALETTE*>(block);
        palette->palVersion = 0x300;
    } else {
        memset(palette->palPalEntry, 0, 256 * sizeof(PALETTEENTRY));
    }
    palette->palNumEntries = (WORD)(count < 0 ? 0 : count > 256 ? 256 : count);
    return 1;
}

int cImageFilter::SetHasAlpha(int value)
{
    hasAlpha = value;
    return value;
}

// ---- conversion set-up ----

int cImageFilter::NearestColor(const LOGPALETTE* palette, int red, int green, int blue)
{
    return kx::NearestImageColour(EntriesOf(palette), PaletteCount(palette), red, green, blue);
}

int cImageFilter::BuildRemap()
{
    // needsConversion is set before any check, so it stays 1 even when the remap cannot be built.
    needsConversion = 1;
    if (!palette || !targetPalette)
        return 0;
    int count = PaletteCount(palette);
    if (remapSource && PaletteCount(remapSource) != count)
        Free(remapSource);
    if (!remapSource) {
        void* block = nullptr;
        if (!AllocRetry(count * 4 + 8, &block))
            return 0;
        remapSource = static_cast<LOGPALETTE*>(block);
    }
    // remapSource is a snapshot of the source palette (header plus count entries), which lets
    // PrepareConversion tell later whether the palette has changed. indexMap[i] becomes the target
    // index nearest to source colour i.
    memcpy(remapSource, palette, count * 4 + 4);
    remapSource->palNumEntries = (WORD)count;
    if (!indexMap) {
        void* block = nullptr;
        if (!CallocRetry(256, &block)) {
            // The snapshot is dropped when indexMap cannot be had, so that PrepareConversion never
            // takes a snapshot without a map as reusable.
            Free(remapSource);
            return 0;
        }
        indexMap = static_cast<unsigned char*>(block);
    }
    for (int i = 0; i < count; ++i) {
        const PALETTEENTRY& e = palette->palPalEntry[i];
        indexMap[i] = (unsigned char)NearestColor(targetPalette, e.peRed, e.peGreen, e.peBlue);
    }
    return 1;
}

int cImageFilter::PrepareConversion()
{
    // 8-bit output needs tables; any other output depth only records whether the depths differ.
    needsConversion = outDepth != depth;
    if (outDepth != 8)
        return 1;
    if (depth == 8) {
        if (!targetPalette || !palette)
            return 1;
        int count = PaletteCount(palette);
        // The old remap is reused when the target has not changed and the palette still matches
        // the snapshot. A changed count rebuilds at once.
        if (remapSource && !targetChanged) {
            if (PaletteCount(remapSource) != count)
                return BuildRemap();
            if (SameColours(palette, remapSource, count) && indexMap) {
                needsConversion = 1;
                return 1;
            }
        }
        targetChanged = 0;
        // A target identical to the source palette needs no remap: the tables are freed, and
        // needsConversion stays 0 because both depths are 8.
        if (PaletteCount(targetPalette) == count && SameColours(targetPalette, palette, count)) {
            Free(remapSource);
            Free(indexMap);
            return 1;
        }
        return BuildRemap();
    }
    if (!targetPalette)
        return 1;
    if (!inverseCache) {
        void* block = nullptr;
        if (!AllocRetry(kx::IMAGE_INVERSE_CACHE_BYTES, &block))
            return 0;
        inverseCache = static_cast<unsigned char*>(block);
        // A fresh cache holds nothing yet, so it is marked changed to force the fill below.
        targetChanged = 1;
    }
    if (targetChanged) {
        targetChanged = 0;
        // Every cell starts out not computed; then each exact target colour is entered. When two
        // entries share a key, the later index overwrites the earlier.
        memset(inverseCache, CELL_NOT_COMPUTED, kx::IMAGE_INVERSE_CACHE_BYTES);
        int count = PaletteCount(targetPalette);
        for (int i = 0; i < count; ++i) {
            const PALETTEENTRY& e = targetPalette->palPalEntry[i];
            inverseCache[kx::ImageCacheKey(e.peRed, e.peGreen, e.peBlue)] = (unsigned char)i;
        }
    }
    return 1;
}

int cImageFilter::SetOutputFormat(int wanted, LOGPALETTE* target)
{
    if (wanted == 8) {
        // outDepth is set before the target is checked, so a rejected target still leaves 8-bit
        // output recorded.
        outDepth = 8;
        outBytesPerPixel = 1;
        if (!target || target->palNumEntries > 256)
            return IMGERR_BAD_PARAM;
        // When the target is the very palette block of an 8-bit image, no conversion is needed,
        // and every conversion table is dropped.
        if (depth == 8 && target == palette) {
            Free(targetPalette);
            Free(remapSource);
            Free(indexMap);
            Free(inverseCache);
            needsConversion = 0;
            return IMGERR_OK;
        }
        // Four header bytes plus four per entry: 16 entries give 68 bytes. Differing contents mark
        // the target as changed, so PrepareConversion rebuilds.
        size_t bytes = (target->palNumEntries + 1) * 4;
        if (!targetPalette) {
            void* block = nullptr;
            if (!CallocRetry(IMAGE_PALETTE_BYTES, &block))
                return IMGERR_NO_MEMORY;
            targetPalette = static_cast<LOGPALETTE*>(block);
            targetChanged = 1;
        }
        if (targetChanged) {
            memcpy(targetPalette, target, bytes);
        } else if (memcmp(targetPalette, target, bytes) != 0) {
            targetChanged = 1;
            memcpy(targetPalette, target, bytes);
        }
        return PrepareConversion() ? IMGERR_OK : IMGERR_NO_MEMORY;
    }
    if (wanted == 15 || wanted == 16 || wanted == 24 || wanted == 32) {
        outDepth = wanted;
        // For example, 15 gives 2 bytes per pixel and 32 gives 4. The 8-bit target palette is
        // dropped, but the other tables are kept.
        outBytesPerPixel = (wanted + 1) / 8;
        Free(targetPalette);
        return PrepareConversion() ? IMGERR_OK : IMGERR_NO_MEMORY;
    }
    return IMGERR_BAD_PARAM;
}

// ---- row conversion ----

void cImageFilter::ConvertLine(unsigned char* out, const unsigned char* in, int count)
{
    // The current tables are gathered anew on each call, so a change made by SetOutputFormat takes
    // effect on the next row. Missing tables are passed as null.
    kx::LineConversion c;
    c.depth = depth;
    c.outDepth = outDepth;
    c.palette = EntriesOf(palette);
    c.target = EntriesOf(targetPalette);
    c.targetCount = PaletteCount(targetPalette);
    c.indexMap = indexMap;
    c.inverseCache = inverseCache;
    kx::ConvertImageLine(c, out, in, count);
}
