/*
 * Checks that a message longer than AlsaDrainedMidiOutputPort's largest buffer is split into parts
 * the size of that buffer, followed by one remainder.
 */
#include <gtest/gtest.h>

#include "midi/linux/AlsaDrainedMidiOutputPort.h"

TEST (AlsaDrainedMidiOutputPort, AMessageBeyondTheLargestBufferGoesInWholeBufferParts)
{
    constexpr size_t largest = AlsaDrainedMidiOutputPort::largestBuffer;
    const size_t message = 2 * largest + 12345;

    // The buffer grows to the message, in whole pages, up to the kernel's ceiling.
    EXPECT_EQ (AlsaDrainedMidiOutputPort::bufferSizeFor (599), 4096u);
    // 20000 bytes round up to five pages of 4096 bytes, which is 20480.
    EXPECT_EQ (AlsaDrainedMidiOutputPort::bufferSizeFor (20000), 20480u);
    EXPECT_EQ (AlsaDrainedMidiOutputPort::bufferSizeFor (message), largest);

    std::vector<size_t> parts;

    // Each part is sized for the buffer chosen for the bytes still left, so the last 12345 bytes
    // go out as one whole part.
    for (size_t left = message; left > 0;)
    {
        parts.push_back (AlsaDrainedMidiOutputPort::partSize (left, AlsaDrainedMidiOutputPort::bufferSizeFor (left)));
        left -= parts.back();
    }

    EXPECT_EQ (parts, std::vector<size_t> ({largest, largest, 12345}));
}
