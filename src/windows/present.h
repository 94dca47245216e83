// Presentation pacing, apart from the clock and the display it reads so that tests can drive it with a stub.
#pragma once

#include <windows.h>

namespace kx {

class PaceClock {
public:
    virtual DWORD Now() = 0;
    virtual void Sleep(DWORD milliseconds) = 0;
    // The beam's line; false when it cannot be read. A line inside the vertical blank reads as 32000.
    virtual bool ScanLine(int* line) = 0;
    virtual void WaitVerticalBlank() = 0;

protected:
    ~PaceClock() = default;
};

// Keeps at least 5 ms since *lastPresentation and, when that was less than 20 ms ago, waits (at most 40 polls of
// 1 ms) for the beam to pass targetLine so that the copy does not tear; then stamps *lastPresentation.
void PacePresentation(DWORD* lastPresentation, int targetLine, PaceClock& clock);

}  // namespace kx
