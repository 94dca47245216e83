// Presentation pacing against a stub clock and beam: Wine's beam is derived from the clock and its vertical-blank
// wait returns at once, so the logic is driven here with readings chosen per case.
#include <gtest/gtest.h>

#include <vector>

#include "windows/present.h"

using namespace kx;

namespace {

// Now() is moved only by Sleep, so total sleeping equals the time that passes, and the final stamp
// can be checked against now.
class StubClock : public PaceClock {
public:
    DWORD now = 1000;
    std::vector<int> lines;  // the beam's readings in order; -1 is a failed read
    size_t next = 0;
    std::vector<DWORD> sleeps;
    int blankWaits = 0;
    int reads = 0;

    DWORD Now() override { return now; }
    void Sleep(DWORD ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }
    bool ScanLine(int* line) override
    {
        reads++;
        // Once the readings run out, the last one repeats, so a single reading stands for a beam
        // that never moves. A negative reading is still written out, but it reports failure.
        int v = next < lines.size() ? lines[next++] : lines.back();
        *line = v;
        return v >= 0;
    }
    // It only counts the call and returns at once, so the wait itself costs no time.
    void WaitVerticalBlank() override { blankWaits++; }
};

TEST(PresentPacing, Table)
{
    struct Case {
        const char* what;
        DWORD sinceLast;
        std::vector<int> lines;
        int target;
        DWORD firstSleep;  // 0 = none before polling
        int reads, blankWaits;
    };
    // In the first case, 2 ms since the last presentation plus the expected 3 ms sleep gives a 5
    // ms gap. In the wrap case, 20 after 350 counts as the beam having passed. The last case
    // supplies 46 readings but expects only 41 reads.
    const Case cases[] = {
        {"2 ms after the last: 3 ms first, then the beam is already below", 2, {500}, 400, 3, 1, 0},
        {"long ago: no waiting at all", 50, {10}, 400, 0, 0, 0},
        {"beam above the window: polled until it passes", 10, {100, 200, 300, 450}, 400, 0, 4, 0},
        {"beam wraps round to the top: it has passed", 10, {300, 350, 20}, 400, 0, 3, 0},
        {"beam stands still: wait for the blank", 10, {100, 100}, 400, 0, 2, 1},
        {"the line cannot be read: wait for the blank", 10, {-1}, 400, 0, 1, 1},
        {"in the blank (32000): below any window", 6, {32000}, 700, 0, 1, 0},
        {"never passes: 40 polls at most", 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                                35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45},
         400, 0, 41, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        StubClock clock;
        clock.lines = k.lines;
        // now starts at 1000 and sinceLast is at most 50, so this unsigned subtraction never
        // wraps.
        DWORD last = clock.now - k.sinceLast;
        PacePresentation(&last, k.target, clock);
        EXPECT_EQ(clock.reads, k.reads);
        EXPECT_EQ(clock.blankWaits, k.blankWaits);
        if (k.firstSleep) {
            ASSERT_FALSE(clock.sleeps.empty());
            EXPECT_EQ(clock.sleeps.front(), k.firstSleep);
        }
        DWORD waited = 0;
        for (DWORD s : clock.sleeps)
            waited += s;
        // This sums every sleep, not just the first.
        EXPECT_LE(waited, 45u) << "pacing never waits longer than about 45 ms";
        EXPECT_EQ(last, clock.now) << "the presentation is stamped when it happens";
    }
}

}  // namespace
