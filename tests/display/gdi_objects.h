// How many GDI objects the process holds, for leak tests. GetGuiResources answers where the system counts them;
// Wine's answers 0, so there the highest handle slot in use stands in: handles reuse freed slots first, so a
// process that leaks objects pushes the slots of new ones up by about one per leaked object.
#pragma once

#include <windows.h>

inline DWORD GdiObjectsInUse()
{
    DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted)
        return counted;
    DWORD highest = 0;
    HGDIOBJ probes[16];
    for (HGDIOBJ& p : probes) {
        p = CreateRectRgn(0, 0, 1, 1);
        DWORD slot = LOWORD((ULONG_PTR)p);
        if (slot > highest)
            highest = slot;
    }
    for (HGDIOBJ p : probes)
        DeleteObject(p);
    return highest;
}

// A leak of one object in a few hundred calls shows; a system cache that keeps a few objects does not.
const DWORD kGdiSlack = 64;
