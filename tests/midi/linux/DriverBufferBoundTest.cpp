#include <gtest/gtest.h>

#include "midi/linux/DriverBufferBound.h"

namespace
{
    using Clock = DriverBufferBound::Clock;

    constexpr double capacity = 32768.0;

    Clock::time_point at (double seconds)
    {
        return Clock::time_point() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    }

    /** A serial driver: a buffer of its own that its wire empties at a steady pace, and that
        takes what it has room for whenever it is prompted. */
    struct SerialDriver
    {
        double bytesPerSecond, held = 0.0, lastTime = 0.0;

        void runUntil (double time)
        {
            held = std::max (0.0, held - bytesPerSecond * (time - lastTime));
            lastTime = time;
        }
    };

    /** Feeds size bytes to driver as the port does, a prompt every 250 ms, held up for the
        span given (nothing prompts it then), and tells bound of each look. Returns when the
        driver has taken the last byte. */
    double feed (SerialDriver& driver, DriverBufferBound& bound, double size, double holdFrom, double holdFor)
    {
        double time = 0.0, taken = 0.0;

        while (taken < size)
        {
            if (time >= holdFrom && time < holdFrom + holdFor)
                time = holdFrom + holdFor;

            driver.runUntil (time);
            const auto room = capacity - driver.held;
            const auto take = std::min (room, size - taken);
            driver.held += take;
            taken += take;
            const auto full = take < size - (taken - take);
            bound.observe ((juce::uint64) taken, full, at (time));
            EXPECT_GE (bound.getMostHeldAt (at (time)), driver.held) << "at " << time << " s";
            time += 0.25;
        }

        return time - 0.25;
    }
} // namespace

TEST (DriverBufferBound, TheEndWaitsForEveryByteTheDriverHoldsWhateverTheSenderDid)
{
    struct Case
    {
        const char* what;
        double wireBytesPerSecond, size, holdFrom, holdFor;
    };

    // A held sender: the driver's buffer empties during the hold and its wire idles, which
    // is no byte sent. Held while the rest of the image still fills the buffer again, or
    // held so late that the rest no longer does.
    const Case cases[] = {
        { "steady", 3125.0, 200000.0, 0.0, 0.0 },
        { "held 15 s in the middle", 3125.0, 243212.0, 38.0, 15.0 },
        { "held 15 s before the last 5 KB", 3125.0, 100000.0, 20.0, 15.0 },
        { "a slow wire, held", 2300.0, 100000.0, 20.0, 15.0 },
        { "a small image that never fills it", 3125.0, 10000.0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SerialDriver driver {c.wireBytesPerSecond};
        DriverBufferBound bound (capacity);

        const auto end = feed (driver, bound, c.size, c.holdFrom, c.holdFor);
        driver.runUntil (end);
        ASSERT_GT (driver.held, 0.0);

        const auto waitMs = bound.getDrainTimeMsAt (at (end));
        const auto neededMs = driver.held / c.wireBytesPerSecond * 1000.0;
        EXPECT_GE (waitMs, neededMs);
        // With the pace known, no longer than a full buffer at a fifth below the pace.
        EXPECT_LE (waitMs, capacity / std::min (c.wireBytesPerSecond, DriverBufferBound::slowLineBytesPerSecond) * 1250.0 + 250.0);

        driver.runUntil (end + waitMs / 1000.0);
        EXPECT_EQ (driver.held, 0.0);
        EXPECT_EQ (bound.getMostHeldAt (at (end + waitMs / 1000.0)), 0.0);
    }
}

TEST (DriverBufferBound, ThePaceIsWhatTheDriverTookWhileFullAndNeverLessThanOneByte)
{
    DriverBufferBound bound (capacity);
    EXPECT_EQ (bound.getBytesPerSecond(), DriverBufferBound::slowLineBytesPerSecond) << "nothing seen yet";

    bound.observe (32768, true, at (0.0));
    bound.observe (32768 + 3125, true, at (0.5));
    EXPECT_EQ (bound.getBytesPerSecond(), DriverBufferBound::slowLineBytesPerSecond) << "full for less than a second";

    bound.observe (32768 + 6250, true, at (2.0));
    EXPECT_DOUBLE_EQ (bound.getBytesPerSecond(), 3125.0);

    bound.reset();
    EXPECT_EQ (bound.getMostHeldAt (at (2.0)), 0.0);
    EXPECT_EQ (bound.getBytesPerSecond(), DriverBufferBound::slowLineBytesPerSecond);
}

TEST (DriverBufferBound, ABufferIsWaitedForWithRoomForItsPaceToVary)
{
    // 32 KiB at MIDI's 3125 bytes a second: 10.5 s, waited 13.4 s.
    EXPECT_EQ (DriverBufferBound::drainTimeMs (32768.0, 3125.0), 13108 + 250);
    EXPECT_EQ (DriverBufferBound::drainTimeMs (0.0, 3125.0), 0);
    EXPECT_EQ (DriverBufferBound::drainTimeMs (-500.0, 3125.0), 0) << "a buffer found empty already";
}
