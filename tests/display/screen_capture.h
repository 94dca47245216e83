// Reading pixels back the way a person would see them: a window's client area (or any device context) copied into
// a 32-bit top-down DIB section through GDI.
#pragma once

#include <windows.h>

#include <vector>

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;  // 0x00RRGGBB

    COLORREF At(int x, int y) const
    {
        DWORD p = pixels[(size_t)y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

inline Capture CaptureDC(HDC source, int x, int y, int width, int height)
{
    Capture c;
    c.width = width;
    c.height = height;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Device coordinates, whatever window origin a positioned canvas gave the context.
    POINT origin;
    SetWindowOrgEx(source, 0, 0, &origin);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    SetWindowOrgEx(source, origin.x, origin.y, nullptr);
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    c.pixels.assign(p, p + (size_t)width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return c;
}

inline Capture CaptureWindow(HWND window, int width, int height)
{
    HDC dc = GetDC(window);
    Capture c = CaptureDC(dc, 0, 0, width, height);
    ReleaseDC(window, dc);
    return c;
}

// Lets the window process what showing it queued (its first paint, an erase) before a test draws into it.
inline void PumpWaiting()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
