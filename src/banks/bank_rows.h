// The row services every bank row is built on (images, sounds, masks, fonts): numbered, reference-counted items
// in a table per row. Other subsystems (the sound row, the masks of display objects) use these and nothing else
// to reach a row, so that the rules on ids, growth and teardown live in one place.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kalvex2/application.h"
#include "kalvex2/banks.h"

// The table of a row: a locked global block. Slot i holds the item with id i + 1.
struct BankRow {
    unsigned long highest;     // ids above it have never been used
    unsigned long capacity;    // item slots
    unsigned long flags;       // bit 0: LockBankRow's advisory mark
    unsigned long unused;
    BankItem* items[1];
};

#if KX_ABI32
static_assert(offsetof(BankRow, items) == 16);
static_assert(sizeof(BankItem) == 16);
static_assert(sizeof(ImageItem) == 56);
static_assert(sizeof(MaskRecord) == 44);
static_assert(sizeof(ImageInfo) == 32);
static_assert(sizeof(FontInfo) == 72);
#endif
static_assert(offsetof(ImageInfo, displayMode) == 16);
static_assert(offsetof(ImageInfo, hotX) == 20);
static_assert(offsetof(ImageInfo, transparentColour) == 28);
static_assert(sizeof(LogFont16) == 50);

namespace kx {

enum : unsigned long {
    BANK_ZERO_FILL = 0x40,             // Add/SetAt: the whole item starts zeroed
    BANK_ROW_STEP = 256,               // rows grow in steps of this many slots
    IMAGE_HEADER_SIZE = 56,
    FONT_HEADER_SIZE = 80,
    MASK_HEADER_SIZE = 60
};

// The row table of an application, or null (a missing row or a row outside 0-5).
BankRow* GetRow(cApplication* app, int row);
// The item with that id, or null for an invalid row, id 0, an id above the highest or an empty slot.
BankItem* ItemAt(cApplication* app, int row, unsigned long id);

// Adds an item to the first free slot and returns its id, or 0. With a source, headerSize + dataSize bytes are
// copied from it (header included); otherwise the header is zeroed (the whole item with BANK_ZERO_FILL). Then the
// header size, data size and reference count 1 are set.
unsigned long BankAdd(cApplication* app, int row, unsigned long headerSize, unsigned long dataSize,
                      unsigned long flags, const void* source);
// The same at a given id: an item already there is replaced and its reference count carried over.
unsigned long BankSetAt(cApplication* app, int row, unsigned long id, unsigned long headerSize,
                        unsigned long dataSize, unsigned long flags, const void* source);
// New reference count; 0 for an empty slot; -1 for an invalid row or id. The item is freed when it reaches 0.
long BankRelease(cApplication* app, int row, unsigned long id);
// New reference count, or 0 for an invalid row, id or empty slot.
long BankAddRef(cApplication* app, int row, unsigned long id);
// The first other item of the row with the same checksum, sizes and bytes from offset 16 on; 0 when none.
unsigned long BankFindDuplicate(cApplication* app, int row, const BankItem* item);

// The 16-bit checksum of an item's bytes from offset 16 to its end.
unsigned long BankChecksum(const BankItem* item);
inline void StoreChecksum(BankItem* item) { item->checksum = BankChecksum(item); }

// Checksums a finished item; with `share`, an identical item already in the row takes a reference instead and the
// new one goes. Returns the id that stands for the item.
unsigned long ChecksumAndShare(cApplication* app, int row, unsigned long id, bool share);

// The id of an item of the row, 0 when it is not there.
unsigned long IdOfItem(cApplication* app, int row, const BankItem* item);

// Frees every item and the table of a row (whatever the reference counts).
void FreeRow(cApplication* app, int row);
// Frees every row of an application: its teardown.
void FreeAllBankRows(cApplication* app);

inline ImageItem* ImageAt(cApplication* app, unsigned long id)
{
    return reinterpret_cast<ImageItem*>(ItemAt(app, BANK_ROW_IMAGES, id));
}
inline unsigned char* ItemData(BankItem* item) { return reinterpret_cast<unsigned char*>(item) + item->headerSize; }

}  // namespace kx
