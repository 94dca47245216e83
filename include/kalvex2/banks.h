/* Kalvex2 SDK: the resource banks of an application - images, sounds, collision masks and fonts.
 *
 * An application keeps six bank rows (cApplication::banks): 0 images, 1 sounds, 2 and 3 collision masks (one per
 * mask kind, at the ids of the images they come from), 4 unused, 5 fonts. Items are addressed by 1-based ids, are
 * reference-counted and carry a checksum; adding an item identical to an existing one may hand back the existing
 * id instead (BANK_SHARE_DUPLICATES). Hosts that keep an id take a reference and drop it again. */
#ifndef KALVEX2_BANKS_H
#define KALVEX2_BANKS_H

#include <windows.h>
#include "base.h"

class cApplication;
class cCanvas;

enum {
    BANK_ROW_IMAGES = 0,
    BANK_ROW_SOUNDS = 1,
    BANK_ROW_MASKS = 2,        /* kind 0; kind 1 masks are in row 3 */
    BANK_ROW_TOP_MASKS = 3,
    BANK_ROW_FONTS = 5,
    BANK_ROW_COUNT = 6
};

/* The common header of every bank item (16 bytes); row-specific fields and the data follow. */
struct BankItem {
    unsigned long headerSize;  /* offset of the data from the start of the item */
    unsigned long dataSize;
    long references;
    unsigned long checksum;    /* 16-bit sum in the low half */
};

/* An image item (row 0): header of 56 bytes, then the pixel rows (top row first), then the alpha plane. */
struct ImageItem {
    BankItem item;
    long width;
    long height;
    unsigned long displayMode; /* DisplayMode of the pixel data */
    unsigned long flags;       /* IMAGE_ITEM_ALPHA, IMAGE_ITEM_COMPRESSED */
    long hotX;
    long hotY;
    long actionX;
    long actionY;
    COLORREF transparentColour;
    unsigned long reserved;
};
enum { IMAGE_ITEM_ALPHA = 0x10, IMAGE_ITEM_COMPRESSED = 0x40 };

/* A 1-bit mask of an image or surface: eleven words, then the bits (rows 16-bit aligned, lowest bit first). */
struct MaskRecord {
    long bitsOffset;           /* 44 */
    long width;
    long height;
    long rowBytes;
    long hotX;
    long hotY;
    long reserved[5];
};

/* What the image functions exchange with hosts (32 bytes). */
struct ImageInfo {
    long checksum;
    long references;
    long dataSize;
    short width;
    short height;
    unsigned char displayMode;
    unsigned char flags;
    unsigned char unused[2];
    short hotX;
    short hotY;
    short actionX;
    short actionY;
    COLORREF transparentColour;
};

/* A font of the font row (72 bytes). */
struct FontInfo {
    long checksum;
    long references;
    long dataSize;
    LOGFONTA font;
};

/* The logical font of 16-bit Windows (50 bytes): five 16-bit numbers, then the LOGFONT's byte fields and name. */
#pragma pack(push, 1)
struct LogFont16 {
    short height;
    short width;
    short escapement;
    short orientation;
    short weight;
    unsigned char italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    char faceName[32];
};
#pragma pack(pop)

/* AddImage flags. The low four bits give the source's display mode (0: the application's). */
enum {
    IMAGE_MASK_PLANE = 0x10,        /* a 4-bit source (modes 2 and 5) is followed by a mask plane */
    BANK_SHARE_DUPLICATES = 0x20,   /* AddImage: return an identical image instead of a new one */
    IMAGE_STORE_COMPRESSED = 0x80,  /* store in the compressed image form (not with an alpha plane) */
    IMAGE_PACKED_BYTES = 0x100,     /* the source is run-length packed in units of 1, 2 or 3 bytes */
    IMAGE_PACKED_WORDS = 0x200,
    IMAGE_PACKED_TRIPLES = 0x400,
    IMAGE_ALPHA_PLANE = 0x1000,     /* the source's pixels are followed by an alpha plane; the image keeps one */
    IMAGE_SOURCE_COMPRESSED = 0x4000 /* the source is a block in the compressed image form */
};
/* AddFont shares identical fonts with this flag. */
enum { BANK_FONT_SHARE_DUPLICATES = 0x100 };
/* Packing methods of GetImagePixels and of the packed sources. */
enum { PACK_BYTES = 1, PACK_WORDS = 2, PACK_TRIPLES = 4 };

/* ---- rows ---- */
KX_API BankItem* KX_CDECL GetBankItem(cApplication* application, int row, unsigned long id);
KX_API unsigned long KX_CDECL GetBankCount(cApplication* application, int row);      /* the highest id in use */
KX_API int KX_CDECL FreeBankRow(cApplication* application, int row);                 /* frees every item */
KX_API int KX_CDECL LockBankRow(cApplication* application, int row);
KX_API int KX_CDECL UnlockBankRow(cApplication* application, int row);
KX_API int KX_CDECL CompactBanks(cApplication* application, int row);

/* ---- fonts ---- */
KX_API unsigned short KX_CDECL AddFont(cApplication* application, unsigned long flags, const FontInfo* font);
KX_API long KX_CDECL AddRefFont(cApplication* application, unsigned long id);
KX_API long KX_CDECL ReleaseFont(cApplication* application, unsigned long id);
KX_API int KX_CDECL GetFontInfo(cApplication* application, unsigned long id, FontInfo* out);
KX_API HFONT KX_CDECL CreateBankFont(cApplication* application, unsigned long id);
KX_API void KX_CDECL LogFont16To32(LOGFONTA* out, const LogFont16* in);
KX_API void KX_CDECL LogFont32To16(LogFont16* out, const LOGFONTA* in);
KX_API HFONT KX_CDECL CreateFont16(const LogFont16* font);

/* ---- images: references and information ---- */
KX_API long KX_CDECL AddRefImage(cApplication* application, unsigned long id);
/* When the image goes (or was missing), its masks in rows 2 and 3 are released too. */
KX_API long KX_CDECL ReleaseImage(cApplication* application, unsigned long id);
KX_API long KX_CDECL ReleaseImageMasks(cApplication* application, unsigned long id);
KX_API int KX_CDECL GetImageInfo(cApplication* application, unsigned long id, ImageInfo* out);
/* The size and points of the image scaled by (scaleX, scaleY), then turned by angle degrees about its hot spot. */
KX_API int KX_CDECL GetImageInfoTransformed(cApplication* application, unsigned long id, int angle, float scaleX,
                                            float scaleY, ImageInfo* out);
/* Bytes of pixel data of an image in the display mode of flags' low four bits, plus its alpha plane with
 * IMAGE_ALPHA_PLANE; 0 for sizes no 32-bit process can hold. */
KX_API unsigned long KX_CDECL GetImageDataSize(int width, int height, unsigned long flags);
/* Writes (when out is given) the header and colour table of a bitmap for an image of that mode and size (high
 * colour gives 24 bits). Returns the total size in the low 32 bits and the colour table's size in the high 32. */
KX_API unsigned long long KX_CDECL MakeImageBitmapInfo(cApplication* application, int mode, int width, int height,
                                                       BITMAPINFOHEADER* out);

/* ---- images: adding and reading back ---- */
KX_API unsigned long KX_CDECL AddImage(cApplication* application, unsigned long width, unsigned long height,
                                       int hotX, int hotY, int actionX, int actionY, COLORREF transparentColour,
                                       unsigned long flags, const void* source, const void* table);
KX_API unsigned long KX_CDECL AddImageFromDib(cApplication* application, const ImageInfo* info,
                                              const BITMAPINFOHEADER* bitmap, COLORREF transparentColour,
                                              unsigned long flags);
KX_API unsigned long KX_CDECL AddSharedImageFromDib(cApplication* application, const ImageInfo* info,
                                                    const BITMAPINFOHEADER* bitmap);
/* The pixels (and alpha plane) of an image in the bank layout, packed with method (low 3 bits) unless the image
 * has an alpha plane; with a null destination only the byte count. */
KX_API unsigned long KX_CDECL GetImagePixels(cApplication* application, unsigned long id, int method,
                                             void* destination);
KX_API unsigned long KX_CDECL ImageToDib(cApplication* application, unsigned long id, int mode,
                                         BITMAPINFOHEADER* out);
KX_API void KX_CDECL ScaleImageInto(cApplication* application, unsigned long id, int width, int height,
                                    void* buffer);
KX_API int KX_CDECL IsImageBlank(cApplication* application, unsigned long id);

/* ---- bitmaps and palettes ---- */
KX_API void KX_CDECL FillDib(BITMAPINFOHEADER* header, COLORREF colour);
KX_API void KX_CDECL RemapDibToApplication(BITMAPINFOHEADER* header, cApplication* application,
                                           const unsigned char* map);
KX_API int KX_CDECL BuildIndexMap(unsigned char* map, const LOGPALETTE* target, const LOGPALETTE* source,
                                  unsigned short reserveZero);

/* A canvas over image `id` of the application's banks; a compressed image is uncompressed into a copy when
 * uncompress is 1, otherwise the canvas can only be a blit source. */
KX_API int KX_CDECL CreateFromBankImage(cApplication* application, unsigned long id, cCanvas* canvas,
                                        int uncompress);

#endif
