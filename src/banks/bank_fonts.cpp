// The font row (row 5): logical fonts kept by id, and the conversions between the 16-bit and 32-bit logical font
// records that older host data still carry.
#include <windows.h>
#include <string.h>

#include "bank_rows.h"

namespace kx {
namespace {

// A font item: the common header, a word never set, the logical font; no data.
struct FontItem {
    BankItem item;
    unsigned long unused;
    LOGFONTA font;
};
static_assert(sizeof(LOGFONTA) == 60);
static_assert(sizeof(FontItem) == FONT_HEADER_SIZE);

FontItem* FontAt(cApplication* app, unsigned long id)
{
    return reinterpret_cast<FontItem*>(ItemAt(app, BANK_ROW_FONTS, id));
}

}  // namespace
}  // namespace kx

using namespace kx;

unsigned short AddFont(cApplication* application, unsigned long flags, const FontInfo* font)
{
    if (!font)
        return 0;
    unsigned long id = BankAdd(application, BANK_ROW_FONTS, FONT_HEADER_SIZE, 0, BANK_ZERO_FILL, nullptr);
    FontItem* item = FontAt(application, id);
    if (!item)
        return 0;
    item->font = font->font;
    return (unsigned short)ChecksumAndShare(application, BANK_ROW_FONTS, id,
                                            (flags & BANK_FONT_SHARE_DUPLICATES) != 0);
}

long AddRefFont(cApplication* application, unsigned long id) { return BankAddRef(application, BANK_ROW_FONTS, id); }

long ReleaseFont(cApplication* application, unsigned long id) { return BankRelease(application, BANK_ROW_FONTS, id); }

int GetFontInfo(cApplication* application, unsigned long id, FontInfo* out)
{
    FontItem* item = FontAt(application, id);
    if (!item || !out)
        return 0;
    memset(out, 0, sizeof(*out));
    out->checksum = (long)(item->item.checksum & 0xFFFF);
    out->references = item->item.references;
    out->dataSize = (long)item->item.dataSize;
    out->font = item->font;
    return 1;
}

HFONT CreateBankFont(cApplication* application, unsigned long id)
{
    FontItem* item = FontAt(application, id);
    return item ? CreateFontIndirectA(&item->font) : nullptr;
}

void LogFont16To32(LOGFONTA* out, const LogFont16* in)
{
    if (!out || !in)
        return;
    out->lfHeight = in->height;
    out->lfWidth = in->width;
    out->lfEscapement = in->escapement;
    out->lfOrientation = in->orientation;
    out->lfWeight = in->weight;
    // The eight byte fields and the face name follow the numbers in both records.
    static_assert(sizeof(LOGFONTA) - offsetof(LOGFONTA, lfItalic) == 40);
    memcpy(&out->lfItalic, &in->italic, 40);
}

void LogFont32To16(LogFont16* out, const LOGFONTA* in)
{
    if (!out || !in)
        return;
    out->height = (short)in->lfHeight;
    out->width = (short)in->lfWidth;
    out->escapement = (short)in->lfEscapement;
    out->orientation = (short)in->lfOrientation;
    out->weight = (short)in->lfWeight;
    memcpy(&out->italic, &in->lfItalic, 40);
}

HFONT CreateFont16(const LogFont16* font)
{
    if (!font)
        return nullptr;
    LOGFONTA wide;
    LogFont16To32(&wide, font);
    return CreateFontIndirectA(&wide);
}
