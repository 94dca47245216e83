// Constructors and destructors called the way a host built by another compiler calls them: bound by ordinal, the
// object in ECX, the result read from EAX. MSVC-built code takes the object a constructor returns as the object
// itself, and hosts built against the published layouts read an object after its destructor has run.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <fstream>
#include <map>
#include <string>

#include "kalvex2/canvas.h"
#include "kalvex2/image_filter.h"
#include "kalvex2/memory.h"
#include "kalvex2/streams.h"

#include "../core/temp_file.h"

namespace {

typedef void* (KX_THISCALL* Member0)(void* self);
typedef void* (KX_THISCALL* Member1)(void* self, const void* argument);
typedef void* (KX_THISCALL* Member2)(void* self, const void* first, const void* second);
typedef int(KX_CDECL* GetPrototypeFn)(cCanvas** out, int depth, int, int);
typedef int(KX_THISCALL* CreateLikeFn)(void* self, int width, int height, cCanvas* prototype);
typedef int(KX_THISCALL* IntMemberFn)(void* self, int value);
typedef int(KX_THISCALL* PathMemberFn)(void* self, const char* path);

class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        dll = GetModuleHandleA("Kalvex2.dll");
        ASSERT_NE(dll, nullptr);
    }
    template <class Fn>
    Fn Bind(int ordinal)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))));
    }
    HMODULE dll = nullptr;
};

// Room for any exported object, filled with a pattern so that a constructor that leaves EAX alone is not saved by
// a lucky register value.
struct alignas(16) Storage {
    unsigned char bytes[1024];
    Storage() { memset(bytes, 0xA5, sizeof bytes); }
};

// Constructor and destructor entries of the built part of the ordinal table: their import-library names (the
// C++ names hosts link by) with their ordinals.
std::map<std::string, int> LifetimeEntries()
{
    std::map<std::string, int> entries;
    std::ifstream def(KX_DEF_FILE);
    std::string line;
    while (std::getline(def, line)) {
        if (line.find("==== NOT BUILT YET") != std::string::npos)
            break;
        size_t start = line.find_first_not_of(' ');
        size_t at = line.find('@');
        if (start == std::string::npos || line[start] == ';' || at == std::string::npos ||
            line.compare(start, 3, "_ZN") != 0)
            continue;
        std::string name = line.substr(start, line.find_first_of(" =", start) - start);
        entries[name] = atoi(line.c_str() + at + 1);
    }
    return entries;
}

// Splits _ZN<len><id>...C1E<arguments> into the class part and what follows it.
bool SplitName(const std::string& name, std::string* owner, std::string* rest)
{
    size_t i = 3;
    while (i < name.size() && isdigit((unsigned char)name[i])) {
        size_t j = i;
        while (j < name.size() && isdigit((unsigned char)name[j]))
            j++;
        i = j + atoi(name.c_str() + i);
    }
    if (i > name.size())
        return false;
    *owner = name.substr(0, i);
    *rest = name.substr(i);
    return true;
}

// How many arguments a mangled argument list holds when every one is a pointer to a named type
// (P<length><name>...), else -1.
int PointerArguments(const std::string& arguments)
{
    int count = 0;
    size_t i = 0;
    while (i < arguments.size()) {
        if (arguments[i] != 'P' || i + 1 >= arguments.size() || !isdigit((unsigned char)arguments[i + 1]))
            return -1;
        size_t j = i + 1;
        while (j < arguments.size() && isdigit((unsigned char)arguments[j]))
            j++;
        i = j + atoi(arguments.c_str() + i + 1);
        count++;
    }
    return i == arguments.size() ? count : -1;
}

// Runs the constructor bound to `ordinal` with null for every pointer argument; what it returned.
void* ConstructWithNulls(Member0 construct0, void* object, int pointers)
{
    switch (pointers) {
    case 0: return construct0(object);
    case 1: return reinterpret_cast<Member1>(construct0)(object, nullptr);
    case 2: return reinterpret_cast<Member2>(construct0)(object, nullptr, nullptr);
    default: return nullptr;
    }
}

TEST_F(Library, EveryConstructorOrdinalReturnsTheObject)
{
    std::map<std::string, int> entries = LifetimeEntries();
    int constructors = 0;
    for (const auto& [name, ordinal] : entries) {
        std::string owner, rest;
        if (!SplitName(name, &owner, &rest) || rest.compare(0, 3, "C1E") != 0)
            continue;
        constructors++;
        std::string arguments = rest.substr(3);
        auto destructorEntry = entries.find(owner + "D1Ev");
        ASSERT_NE(destructorEntry, entries.end()) << name << " has no exported destructor";
        auto destructor = Bind<Member0>(destructorEntry->second);
        ASSERT_NE(destructor, nullptr);
        Storage object;
        if (arguments == "v") {
            auto construct = Bind<Member0>(ordinal);
            EXPECT_EQ(construct(object.bytes), object.bytes) << name << " (ordinal " << ordinal << ")";
        } else if (arguments == "RKS_") {
            // A copy of a freshly made object of the same class, made by its other constructor (null pointers).
            int sourcePointers = -1, sourceOrdinal = 0;
            for (const auto& [other, otherOrdinal] : entries) {
                std::string otherOwner, otherRest;
                if (other != name && SplitName(other, &otherOwner, &otherRest) && otherOwner == owner &&
                    otherRest.compare(0, 3, "C1E") == 0) {
                    std::string otherArguments = otherRest.substr(3);
                    sourcePointers = otherArguments == "v" ? 0 : PointerArguments(otherArguments);
                    sourceOrdinal = otherOrdinal;
                }
            }
            ASSERT_GE(sourcePointers, 0) << name << ": no other constructor to make the source with";
            Storage source;
            ConstructWithNulls(Bind<Member0>(sourceOrdinal), source.bytes, sourcePointers);
            auto construct = Bind<Member1>(ordinal);
            EXPECT_EQ(construct(object.bytes, source.bytes), object.bytes) << name << " (ordinal " << ordinal << ")";
            destructor(source.bytes);
        } else if (PointerArguments(arguments) > 0) {
            // Pointer arguments only (a filter set, a device and a window, a player); null is accepted.
            EXPECT_EQ(ConstructWithNulls(Bind<Member0>(ordinal), object.bytes, PointerArguments(arguments)),
                      object.bytes)
                << name << " (ordinal " << ordinal << ")";
        } else {
            ADD_FAILURE() << "no arguments known for constructor " << name << "; add them to this test";
            continue;
        }
        destructor(object.bytes);
    }
    EXPECT_GE(constructors, 24) << "cannot read the constructors in " << KX_DEF_FILE;
}

// The pointer arrays' destructor is RemoveAll: afterwards the array is empty and can take elements again.
TEST_F(Library, PointerArrayDestructorsLeaveTheArrayEmpty)
{
    struct Case {
        int construct, add, destroy;
    } cases[] = {{254, 329, 280}, {228, 328, 265}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destroy);
        Storage storage;
        cPtrArray* array = reinterpret_cast<cPtrArray*>(storage.bytes);
        Bind<Member0>(c.construct)(array);
        auto add = Bind<Member1>(c.add);
        for (int i = 0; i < 20; i++)
            add(array, &storage);
        Bind<Member0>(c.destroy)(array);
        EXPECT_EQ(array->count, 0);
        EXPECT_EQ(array->items, nullptr);
        // Reused after its destructor, the array takes a block of its own instead of writing into the freed one.
        EXPECT_EQ((intptr_t)add(array, &storage), 0);
        EXPECT_NE(array->items, nullptr);
        Bind<Member0>(685)(array);
        EXPECT_EQ(array->items, nullptr);
    }
}

TEST_F(Library, SlotListDestructorFreesAndClearsTheList)
{
    Storage storage;
    cSlotList* list = reinterpret_cast<cSlotList*>(storage.bytes);
    Bind<Member0>(255)(list);
    auto addTail = Bind<Member1>(333);
    for (int i = 0; i < 40; i++)
        addTail(list, &storage);
    ASSERT_NE(list->nodes, nullptr);
    Bind<Member0>(281)(list);
    EXPECT_EQ(list->nodes, nullptr);
    EXPECT_EQ(list->capacity, 0);
    EXPECT_EQ(list->freeCount, 0);
    EXPECT_EQ(list->head, 0);
    EXPECT_EQ(list->tail, 0);
    Bind<Member0>(281)(list);  // nothing left to free
}

// The canvas destructor is Release: the canvas is back on the empty backend, so a second release frees nothing.
TEST_F(Library, CanvasDestructorReleasesTheSurface)
{
    Storage fresh, storage;
    Bind<Member0>(264)(fresh.bytes);
    cCanvas* canvas = reinterpret_cast<cCanvas*>(storage.bytes);
    Bind<Member0>(264)(canvas);
    cCanvas* prototype = nullptr;
    ASSERT_EQ(Bind<GetPrototypeFn>(172)(&prototype, 16, 0, 0), 1);
    ASSERT_EQ(Bind<CreateLikeFn>(372)(canvas, 8, 8, prototype), 1);
    ASSERT_NE(canvas->backend, reinterpret_cast<cCanvas*>(fresh.bytes)->backend);
    Bind<Member0>(286)(canvas);
    EXPECT_EQ(canvas->backend, reinterpret_cast<cCanvas*>(fresh.bytes)->backend);
    Bind<Member0>(286)(canvas);
    Bind<Member0>(286)(fresh.bytes);
}

TEST_F(Library, StreamDestructorsLetGoOfTheirBuffersAndHandles)
{
    Storage out;
    cMemOutStream* writer = reinterpret_cast<cMemOutStream*>(out.bytes);
    Bind<Member0>(253)(writer);
    ASSERT_EQ(Bind<IntMemberFn>(369)(writer, 4096), STATUS_OK);
    ASSERT_NE(writer->data, nullptr);
    Bind<Member0>(279)(writer);
    EXPECT_EQ(writer->data, nullptr);
    EXPECT_EQ(writer->cursor, nullptr);

    TempFile file("lifetime.bin", Bytes(100, 7));
    Storage in;
    cFileInStream* reader = reinterpret_cast<cFileInStream*>(in.bytes);
    Bind<Member0>(245)(reader);
    ASSERT_EQ(Bind<PathMemberFn>(364)(reader, file.path.c_str()), STATUS_OK);
    unsigned char byte = 0;
    ASSERT_EQ(reader->ReadByte(&byte), STATUS_OK);
    ASSERT_NE(reader->buffer, nullptr);
    Bind<Member0>(274)(reader);
    EXPECT_EQ(reader->ownsHandle, 0);
    EXPECT_EQ(reader->buffer, nullptr);
    EXPECT_EQ(reader->fileName, nullptr);
    // The handle was closed: the file can be deleted now.
    EXPECT_TRUE(DeleteFileA(file.path.c_str()));
}

TEST_F(Library, ImageFilterDestructorFreesAndForgetsItsBlocks)
{
    Storage storage;
    cImageFilter* filter = reinterpret_cast<cImageFilter*>(storage.bytes);
    Bind<Member0>(237)(filter);
    ASSERT_EQ(Bind<IntMemberFn>(334)(filter, 16), 1);
    ASSERT_NE(filter->palette, nullptr);
    // The other four blocks as a derived filter may set them: from the library's allocator.
    void* blocks[4] = {};
    for (void*& block : blocks)
        ASSERT_TRUE(AllocRetry(64, &block));
    filter->targetPalette = static_cast<LOGPALETTE*>(blocks[0]);
    filter->remapSource = static_cast<LOGPALETTE*>(blocks[1]);
    filter->indexMap = static_cast<unsigned char*>(blocks[2]);
    filter->inverseCache = static_cast<unsigned char*>(blocks[3]);
    Bind<Member0>(270)(filter);
    EXPECT_EQ(filter->palette, nullptr);
    EXPECT_EQ(filter->targetPalette, nullptr);
    EXPECT_EQ(filter->remapSource, nullptr);
    EXPECT_EQ(filter->indexMap, nullptr);
    EXPECT_EQ(filter->inverseCache, nullptr);
}

}  // namespace
