#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

//==============================================================================
/**
    The most a serial MIDI driver's own buffer can still hold, worked out from what the
    driver was seen to take: that buffer cannot be asked, and closing the device discards
    it, so the end of a transfer waits until this bound says it is empty.

    The bound holds whatever the sender did meanwhile. It is carried from one look to the
    next: what it held at the last look, less what the wire has sent since (never below
    empty: an idle wire sends nothing), plus what the driver has taken since; never more
    than the buffer's capacity, and exactly that whenever the driver is found full. So a
    sender held up for longer than the buffer lasts (the buffer empties and the wire idles)
    does not count the idle time as sent, as an estimate from the first write would.

    The wire's pace is what the driver took between the first and the last time it was found
    full (its buffer full at both ends, it took what the wire sent); before the driver has
    been full for a second, a slow line's. The bound's wire sends at that pace less a fifth,
    the room the pace may vary by.
*/
class DriverBufferBound final
{
public:
    using Clock = std::chrono::steady_clock;

    explicit DriverBufferBound (double capacityBytes) : capacity (capacityBytes) {}

    /** A look at the driver: it has taken totalTaken bytes since the start, and when full,
        it had no room left for more. */
    void observe (juce::uint64 totalTaken, bool full, Clock::time_point when);

    /** Forgets every look: the buffer is empty, and the next look starts a new count. */
    void reset() noexcept;

    /** The bytes per second the wire showed, or a slow line's before it showed any. */
    double getBytesPerSecond() const noexcept;

    /** The most the driver's buffer can hold at when. */
    double getMostHeldAt (Clock::time_point when) const noexcept;

    /** How long from when until the driver's buffer is certainly empty. */
    int getDrainTimeMsAt (Clock::time_point when) const noexcept
    {
        return drainTimeMs (getMostHeldAt (when), getBytesPerSecond());
    }

    /** How long a buffer holding bytesInIt takes to empty at bytesPerSecond, with room for
        the pace to vary: a fifth slower, and a quarter of a second. */
    static int drainTimeMs (double bytesInIt, double bytesPerSecond) noexcept;

    static constexpr double slowLineBytesPerSecond = 2000.0;

private:
    double getSlowestBytesPerSecond() const noexcept { return getBytesPerSecond() / 1.25; }

    const double capacity;

    bool seen = false;
    Clock::time_point lastSeen;
    juce::uint64 takenWhenLastSeen = 0;
    double mostHeld = 0.0; // at lastSeen

    bool everFull = false;
    Clock::time_point firstFull, lastFull;
    juce::uint64 takenWhenFirstFull = 0, takenWhenLastFull = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriverBufferBound)
};
