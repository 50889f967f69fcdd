/*
 * Keeps a running upper bound on how much a driver's buffer holds: each observe carries the bound
 * forward, draining it at the slowest likely wire pace and adding what the driver newly took,
 * while the first and last full looks give the pace that getBytesPerSecond reports and drainTimeMs
 * turns into a wait.
 */
#include "DriverBufferBound.h"

#include <cmath>

namespace
{
    double secondsOf (DriverBufferBound::Clock::duration d) { return std::chrono::duration<double> (d).count(); }
} // namespace

void DriverBufferBound::observe (juce::uint64 totalTaken, bool full, Clock::time_point when)
{
    // Held before, less what the wire sent since (at the pace known so far), plus what
    // came in since.
    const auto held = getMostHeldAt (when) + (double) (totalTaken - takenWhenLastSeen);
    // A full driver pins the bound at capacity whatever the estimate said, so an estimate that has
    // run low is corrected at each full look.
    mostHeld = full ? capacity : juce::jmin (capacity, held);
    seen = true;
    lastSeen = when;
    takenWhenLastSeen = totalTaken;

    if (! full)
        return;

    if (! everFull)
    {
        everFull = true;
        firstFull = when;
        takenWhenFirstFull = totalTaken;
    }

    lastFull = when;
    takenWhenLastFull = totalTaken;
}

void DriverBufferBound::reset() noexcept
{
    seen = everFull = false;
    takenWhenLastSeen = takenWhenFirstFull = takenWhenLastFull = 0;
    mostHeld = 0.0;
}

double DriverBufferBound::getBytesPerSecond() const noexcept
{
    const auto fullFor = everFull ? secondsOf (lastFull - firstFull) : 0.0;

    // Under a second of full looks, too few bytes have been timed to trust, so a slow line is
    // assumed; with 6250 bytes taken over 2 s of full looks the pace is 3125 bytes/s, and jmax
    // keeps it positive when nothing was taken.
    if (fullFor < 1.0)
        return slowLineBytesPerSecond;

    return juce::jmax (1.0, (double) (takenWhenLastFull - takenWhenFirstFull) / fullFor);
}

double DriverBufferBound::getMostHeldAt (Clock::time_point when) const noexcept
{
    if (! seen)
        return 0.0;

    const auto sent = getSlowestBytesPerSecond() * juce::jmax (0.0, secondsOf (when - lastSeen));
    return juce::jmax (0.0, mostHeld - sent);
}

int DriverBufferBound::drainTimeMs (double bytesInIt, double bytesPerSecond) noexcept
{
    if (bytesInIt <= 0.0 || bytesPerSecond <= 0.0)
        return 0;

    // Scaling by 1250 instead of 1000 adds the fifth-slower margin: 1000 bytes at 2000 bytes/s
    // gives 625 + 250 = 875 ms.
    return (int) std::ceil (bytesInIt / bytesPerSecond * 1250.0) + 250;
}
