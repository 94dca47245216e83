// The little that MSVC's own start-up library would give a program built in the MSVC ABI, for builds where no
// MSVC is installed: the C++ allocation operators (on the process heap) and the floating-point marker. The C
// runtime itself is msvcrt.dll. Each program supplies its entry point.
#include <windows.h>

extern "C" int _fltused = 0;

void* operator new(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
