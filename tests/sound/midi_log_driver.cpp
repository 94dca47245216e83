// The music tests' MIDI-out driver. Wine has no MIDI output here, so the MCI sequencer would wait forever at
// position 0; installed as the MIDI mapper (tools/wine-session.sh copies it to the prefix's system directory as
// midimap.dll, and the music tests ask for it with WINEDLLOVERRIDES midimap=n), this driver takes every message,
// which lets the sequencer run in real time, and appends each one with its time to the file named by the process's
// KX_MIDI_LOG variable: "<timeGetTime ms> <status> <data1> <data2>" in hexadecimal, or "<ms> long <n>" for a
// system-exclusive block and "<ms> reset".
#include <windows.h>
#include <mmsystem.h>
#include <mmddk.h>
#include <stdio.h>
#include <string.h>

extern "C" BOOL WINAPI DriverCallback(DWORD_PTR callback, DWORD flags, HDRVR device, DWORD message, DWORD_PTR user,
                                      DWORD_PTR param1, DWORD_PTR param2);

namespace {

struct Client {
    MIDIOPENDESC desc;
    DWORD flags;
    bool open;
};
Client g_client;

void Log(const char* text)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("KX_MIDI_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    char line[96];
    int len = snprintf(line, sizeof(line), "%lu %s\n", (unsigned long)timeGetTime(), text);
    DWORD put = 0;
    WriteFile(f, line, (DWORD)len, &put, nullptr);
    CloseHandle(f);
}

void Notify(DWORD message, DWORD_PTR param)
{
    if (g_client.open)
        DriverCallback(g_client.desc.dwCallback, HIWORD(g_client.flags), (HDRVR)g_client.desc.hMidi, message,
                       g_client.desc.dwInstance, param, 0);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT WINAPI DriverProc(DWORD_PTR, HDRVR driver, UINT message, LPARAM p1,
                                                           LPARAM p2)
{
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return 1;
    case DRV_QUERYCONFIGURE:
        return 0;
    case DRV_INSTALL:
    case DRV_REMOVE:
        return DRVCNF_OK;
    default:
        return DefDriverProc(0, driver, message, p1, p2);
    }
}

extern "C" __declspec(dllexport) DWORD WINAPI modMessage(UINT, UINT message, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2)
{
    char text[64];
    switch (message) {
    case DRVM_INIT:
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE:
        return MMSYSERR_NOERROR;
    case MODM_GETNUMDEVS:
        return 1;
    case MODM_GETDEVCAPS: {
        MIDIOUTCAPSW caps = {};
        caps.wMid = 0xFF;
        caps.wPid = 1;
        caps.vDriverVersion = 0x100;
        wcscpy(caps.szPname, L"Kalvex MIDI log");
        caps.wTechnology = MOD_MIDIPORT;
        caps.wChannelMask = 0xFFFF;
        memcpy(reinterpret_cast<void*>(p1), &caps, p2 < sizeof(caps) ? p2 : sizeof(caps));
        return MMSYSERR_NOERROR;
    }
    case MODM_OPEN:
        if (g_client.open)
            return MMSYSERR_ALLOCATED;
        g_client.desc = *reinterpret_cast<MIDIOPENDESC*>(p1);
        g_client.flags = (DWORD)p2;
        g_client.open = true;
        Log("open");
        Notify(MOM_OPEN, 0);
        return MMSYSERR_NOERROR;
    case MODM_CLOSE:
        Log("close");
        Notify(MOM_CLOSE, 0);
        g_client.open = false;
        return MMSYSERR_NOERROR;
    case MODM_DATA:
        snprintf(text, sizeof(text), "%02x %02x %02x", (unsigned)(p1 & 0xFF), (unsigned)((p1 >> 8) & 0xFF),
                 (unsigned)((p1 >> 16) & 0xFF));
        Log(text);
        return MMSYSERR_NOERROR;
    case MODM_LONGDATA: {
        MIDIHDR* header = reinterpret_cast<MIDIHDR*>(p1);
        snprintf(text, sizeof(text), "long %lu", (unsigned long)header->dwBufferLength);
        Log(text);
        header->dwFlags |= MHDR_DONE;
        header->dwFlags &= ~MHDR_INQUEUE;
        Notify(MOM_DONE, p1);
        return MMSYSERR_NOERROR;
    }
    case MODM_RESET:
        Log("reset");
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
