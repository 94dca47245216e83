// The presentation demo of the sample host: the ink sampler scrolling in a window, first through a DIB section and
// then through DirectDraw, with frames per second for each path and a screenshot read back from the screen.
#pragma once

#include <windows.h>

struct cImageFilterSet;

// Shows the picture in `sampler` (a bitmap file) scrolling for `seconds` per path and saves the window as read back
// from the screen at `screenshot` through the image filter set's PNG plug-in (set may be null: no screenshot).
// Returns 0 when both paths presented, the number of paths that failed otherwise, -1 when the library lacks an
// export it needs.
int RunPresentDemo(HMODULE dll, const char* sampler, cImageFilterSet* set, const char* screenshot, double seconds);
