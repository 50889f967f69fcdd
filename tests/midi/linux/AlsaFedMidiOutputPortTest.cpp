#include <gtest/gtest.h>

#include "midi/linux/AlsaFedMidiOutputPort.h"

#include <memory>
#include <vector>

namespace
{
    /** A serial driver with room for everything: each write is taken at once, and what
        reached it is recorded in order. */
    struct TakingDevice final : AlsaFedMidiOutputPort::Device
    {
        explicit TakingDevice (std::vector<juce::uint8>& r) : received (r) {}

        long write (const juce::uint8* data, size_t numBytes) override
        {
            received.insert (received.end(), data, data + numBytes);
            return (long) numBytes;
        }

        juce::Result readWaiting (size_t& waiting) override
        {
            waiting = 0;
            return juce::Result::ok();
        }

        size_t getBufferSize() const override { return 4096; }

        std::vector<juce::uint8>& received;
    };

    /** A SysEx message of size bytes, its body filled with fill. */
    std::vector<juce::uint8> message (size_t size, juce::uint8 fill)
    {
        std::vector<juce::uint8> bytes (size, fill);
        bytes.front() = 0xf0;
        bytes.back() = 0xf7;
        return bytes;
    }
} // namespace

TEST (AlsaFedMidiOutputPort, ATransferStoppedBetweenMessagesLeavesNothingOfItsOwnToTheNext)
{
    std::vector<juce::uint8> received;
    auto port = AlsaFedMidiOutputPort::feeding (std::make_unique<TakingDevice> (received));

    // The first transfer stops after a message, the port still open: the message's last
    // bytes are held back, waiting for the next message or the end that never come.
    const auto stopped = message (100, 0x11);
    ASSERT_TRUE (port->sendMessage (stopped.data(), (int) stopped.size()).wasOk());
    ASSERT_LT (received.size(), stopped.size()) << "nothing was held back: the case shows nothing";
    received.clear();

    port->beginTransfer();

    std::vector<juce::uint8> image;

    for (const auto& next : { message (60, 0x22), message (40, 0x33), message (8, 0x44) })
    {
        ASSERT_TRUE (port->sendMessage (next.data(), (int) next.size()).wasOk());
        image.insert (image.end(), next.begin(), next.end());
    }

    ASSERT_TRUE (port->waitUntilSent().wasOk());
    EXPECT_EQ (received, image) << "the device got other bytes than the new image's";
}
