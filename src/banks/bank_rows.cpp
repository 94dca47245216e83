// Bank rows: the tables of numbered items an application keeps, and the exported row functions. Items are C heap
// blocks; a table is a locked global block, held locked from its creation to its release.
#include <windows.h>
#include <string.h>

#include "bank_rows.h"
#include "kalvex2/memory.h"

namespace kx {

namespace {

// Nothing a 32-bit process can hold is larger; every item and table size is checked against it in 64 bits.
constexpr uint64_t kMaxBlock = 0x7FFFFFF0u;

// Counted in 64 bits so that no capacity can wrap. On the 32-bit layout, 256 slots of 4-byte
// pointers give 16 + 1024 = 1040 bytes.
uint64_t TableBytes(uint64_t capacity) { return offsetof(BankRow, items) + capacity * sizeof(BankItem*); }

// The application's bank entry for the row is itself the table pointer, so assigning through the
// returned reference replaces the row's table; callers check the row first.
BankRow*& RowSlot(cApplication* app, int row) { return reinterpret_cast<BankRow*&>(app->banks[row]); }

// Valid rows run from 0 to BANK_ROW_COUNT - 1, and a null application is never valid.
bool ValidRow(cApplication* app, int row) { return app && row >= 0 && row < BANK_ROW_COUNT; }

// Zero-init leaves highest, flags and every slot at 0 or null, so a new table reads as empty. The
// block stays locked for its whole life, and only the locked pointer is kept.
BankRow* NewTable(uint64_t capacity)
{
    uint64_t bytes = TableBytes(capacity);
    if (bytes > kMaxBlock)
        return nullptr;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, (SIZE_T)bytes);
    if (!handle)
        return nullptr;
    BankRow* table = static_cast<BankRow*>(GlobalLock(handle));
    if (!table) {
        GlobalFree(handle);
        return nullptr;
    }
    table->capacity = (unsigned long)capacity;
    return table;
}

void FreeTable(BankRow* table)
{
    // The handle is recovered from the locked pointer, so the table stores none. The unlock
    // balances the lock taken in NewTable.
    HGLOBAL handle = GlobalHandle(table);
    if (!handle)
        return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// For example 1 gives 256, 256 stays 256, and 257 gives 512.
uint64_t RoundUpToStep(uint64_t n) { return (n + BANK_ROW_STEP - 1) / BANK_ROW_STEP * BANK_ROW_STEP; }

// Makes the row hold at least `needed` slots: a first table, or a larger copy of the old one. On failure the row
// stays as it was.
BankRow* EnsureCapacity(cApplication* app, int row, uint64_t needed)
{
    BankRow*& slot = RowSlot(app, row);
    if (slot && slot->capacity >= needed)
        return slot;
    // A first table always gets at least one full step; needing 300 slots gives 512.
    uint64_t capacity = RoundUpToStep(needed < (uint64_t)BANK_ROW_STEP ? (uint64_t)BANK_ROW_STEP : needed);
    BankRow* table = NewTable(capacity);
    if (!table)
        return nullptr;
    // Only the slots up to highest are copied, and the new zeroed table keeps null above them. The
    // old table is freed only after the copy, and it is left untouched when the allocation above
    // fails.
    if (slot) {
        table->highest = slot->highest;
        table->flags = slot->flags;
        memcpy(table->items, slot->items, slot->highest * sizeof(BankItem*));
        FreeTable(slot);
    }
    slot = table;
    return table;
}

// Headers smaller than the BankItem fields that FillItem writes are refused. The size is header +
// data + 8, rounded up to 8: 56 + 100 + 8 = 164 becomes 168, which leaves at least 8 spare bytes
// after the data.
BankItem* NewItem(unsigned long headerSize, unsigned long dataSize, unsigned long flags)
{
    if (headerSize < sizeof(BankItem))
        return nullptr;
    uint64_t bytes = ((uint64_t)headerSize + dataSize + 8 + 7) & ~(uint64_t)7;
    if (bytes > kMaxBlock)
        return nullptr;
    void* block = nullptr;
    int ok = (flags & BANK_ZERO_FILL) ? CallocRetry((size_t)bytes, &block) : AllocRetry((size_t)bytes, &block);
    return ok ? static_cast<BankItem*>(block) : nullptr;
}

void FillItem(BankItem* item, unsigned long headerSize, unsigned long dataSize, unsigned long flags,
              const void* source, long references)
{
    // With a source the header bytes are copied as well, and the size and count fields below then
    // overwrite them. With neither a source nor zero-fill, only the header is cleared and the data
    // keeps whatever the allocation held.
    if (source)
        memcpy(item, source, (size_t)headerSize + dataSize);
    else if (!(flags & BANK_ZERO_FILL))
        memset(item, 0, headerSize);
    item->headerSize = headerSize;
    item->dataSize = dataSize;
    item->references = references;
}

void FreeItem(BankItem* item)
{
    void* block = item;
    FreeAndNull(&block);
}

}  // namespace

BankRow* GetRow(cApplication* app, int row) { return ValidRow(app, row) ? RowSlot(app, row) : nullptr; }

// Ids are 1-based: id n lives in slot n - 1. Ids above highest are refused even when the capacity
// covers them.
BankItem* ItemAt(cApplication* app, int row, unsigned long id)
{
    BankRow* table = GetRow(app, row);
    if (!table || id == 0 || id > table->highest)
        return nullptr;
    return table->items[id - 1];
}

unsigned long BankAdd(cApplication* app, int row, unsigned long headerSize, unsigned long dataSize,
                      unsigned long flags, const void* source)
{
    if (!ValidRow(app, row))
        return 0;
    // The item is made before the row grows and is freed again if growth fails, so neither failure
    // changes the row.
    BankItem* item = NewItem(headerSize, dataSize, flags);
    if (!item)
        return 0;
    BankRow* table = RowSlot(app, row);
    uint64_t slot = 0;
    // Takes the lowest empty slot. When every slot is full, slot equals capacity and the row
    // grows: a full 256-slot row hands out id 257 in a 512-slot table.
    if (table) {
        while (slot < table->capacity && table->items[slot])
            slot++;
    }
    table = EnsureCapacity(app, row, slot + 1);
    if (!table) {
        FreeItem(item);
        return 0;
    }
    FillItem(item, headerSize, dataSize, flags, source, 1);
    table->items[slot] = item;
    unsigned long id = (unsigned long)slot + 1;
    // Filling a hole below highest leaves highest unchanged.
    if (id > table->highest)
        table->highest = id;
    return id;
}

unsigned long BankSetAt(cApplication* app, int row, unsigned long id, unsigned long headerSize,
                        unsigned long dataSize, unsigned long flags, const void* source)
{
    if (!ValidRow(app, row) || id == 0)
        return 0;
    BankItem* item = NewItem(headerSize, dataSize, flags);
    if (!item)
        return 0;
    // The row grows to the id itself, so an id far above highest leaves null slots in between.
    BankRow* table = EnsureCapacity(app, row, id);
    if (!table) {
        FreeItem(item);
        return 0;
    }
    // A new item in an empty slot starts with 0 references; a replaced item hands its count to the
    // new one before it is freed.
    long references = 0;
    if (BankItem* old = table->items[id - 1]) {
        references = old->references;
        FreeItem(old);
    }
    FillItem(item, headerSize, dataSize, flags, source, references);
    table->items[id - 1] = item;
    if (id > table->highest)
        table->highest = id;
    return id;
}

long BankRelease(cApplication* app, int row, unsigned long id)
{
    BankRow* table = GetRow(app, row);
    if (!table || id == 0 || id > table->highest)
        return -1;
    BankItem* item = table->items[id - 1];
    if (!item)
        return 0;
    // A count already at 0 is not decremented, so such an item goes on its first release. A count
    // of 2 returns 1; a count of 1 frees the item and returns 0.
    if (item->references > 0)
        item->references--;
    if (item->references == 0) {
        FreeItem(item);
        // Nulling the slot lets BankAdd reuse it; highest is never lowered.
        table->items[id - 1] = nullptr;
        return 0;
    }
    return item->references;
}

long BankAddRef(cApplication* app, int row, unsigned long id)
{
    BankItem* item = ItemAt(app, row, id);
    return item ? ++item->references : 0;
}

unsigned long BankChecksum(const BankItem* item)
{
    // One byte after the other: each step depends on the last, so the loop is kept to a 16-bit add and rotate.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(item);
    const unsigned char* end = bytes + item->headerSize + item->dataSize;
    uint16_t sum = 0;
    // The skipped first bytes hold the checksum field itself, so storing the sum does not change
    // it. Bytes 1 then 2 give 1, rotated to 2, then 2 + 2 = 4, rotated to 8.
    for (const unsigned char* p = bytes + sizeof(BankItem); p < end; p++) {
        sum = (uint16_t)(sum + *p);
        sum = (uint16_t)((sum << 1) | (sum >> 15));
    }
    return sum;
}

unsigned long BankFindDuplicate(cApplication* app, int row, const BankItem* item)
{
    BankRow* table = GetRow(app, row);
    if (!table || !item)
        return 0;
    // The header size must match too, so this byte range is the same length in both items.
    size_t compared = (size_t)item->headerSize + item->dataSize - sizeof(BankItem);
    // Scans ids 1 to highest, and the lowest matching id wins.
    for (unsigned long i = 0; i < table->highest; i++) {
        const BankItem* other = table->items[i];
        // Checksums and sizes first: the byte comparison runs only for likely twins.
        if (!other || other == item || other->checksum != item->checksum || other->dataSize != item->dataSize ||
            other->headerSize != item->headerSize)
            continue;
        if (memcmp(other + 1, item + 1, compared) == 0)
            return i + 1;
    }
    return 0;
}

unsigned long ChecksumAndShare(cApplication* app, int row, unsigned long id, bool share)
{
    BankItem* item = ItemAt(app, row, id);
    if (!item)
        return 0;
    // The checksum is stored before the search because BankFindDuplicate compares the stored
    // checksums of both items.
    StoreChecksum(item);
    if (share) {
        if (unsigned long twin = BankFindDuplicate(app, row, item)) {
            // The twin gains its reference first. Releasing id then frees the new item when it
            // held the only reference, so callers must use the returned id.
            BankAddRef(app, row, twin);
            BankRelease(app, row, id);
            return twin;
        }
    }
    return id;
}

unsigned long IdOfItem(cApplication* app, int row, const BankItem* item)
{
    BankRow* table = GetRow(app, row);
    if (!table || !item)
        return 0;
    for (unsigned long i = 0; i < table->highest; i++)
        if (table->items[i] == item)
            return i + 1;
    return 0;
}

void FreeRow(cApplication* app, int row)
{
    BankRow* table = GetRow(app, row);
    if (!table)
        return;
    // Items are freed whatever their counts. The slot is nulled afterwards, so GetRow returns null
    // and the next add starts a fresh table.
    for (unsigned long i = 0; i < table->highest; i++)
        if (table->items[i])
            FreeItem(table->items[i]);
    FreeTable(table);
    RowSlot(app, row) = nullptr;
}

void FreeAllBankRows(cApplication* app)
{
    if (!app)
        return;
    for (int row = 0; row < BANK_ROW_COUNT; row++)
        FreeRow(app, row);
}

}  // namespace kx

using namespace kx;

BankItem* GetBankItem(cApplication* application, int row, unsigned long id) { return ItemAt(application, row, id); }

unsigned long GetBankCount(cApplication* application, int row)
{
    BankRow* table = GetRow(application, row);
    // Emptied slots below highest still count, so this is the highest id and not the number of
    // live items.
    return table ? table->highest : 0;
}

int FreeBankRow(cApplication* application, int row)
{
    FreeRow(application, row);
    return CompactHeap();
}

int LockBankRow(cApplication* application, int row)
{
    // Bit 0 is only a mark. HoldCompaction runs even when the row has no table.
    if (BankRow* table = GetRow(application, row))
        table->flags |= 1;
    HoldCompaction();
    return 0;
}

int UnlockBankRow(cApplication* application, int row)
{
    if (BankRow* table = GetRow(application, row))
        table->flags &= ~1ul;
    ReleaseCompaction();
    return 0;
}

// Both arguments are ignored and the result of CompactHeap is dropped.
int CompactBanks(cApplication*, int)
{
    CompactHeap();
    return 0;
}
