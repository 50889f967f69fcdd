#include "AlsaFedMidiOutputPort.h"
#include "AlsaErrors.h"

#include <thread>

namespace
{
    constexpr size_t rawBufferSize = 4096;

    class RawDevice final : public AlsaFedMidiOutputPort::Device
    {
    public:
        explicit RawDevice (std::unique_ptr<AlsaRawMidiDevice> d) : device (std::move (d)) {}

        long write (const juce::uint8* data, size_t numBytes) override { return device->write (data, numBytes); }
        juce::Result readWaiting (size_t& waiting) override { return device->readWaiting (waiting); }
        size_t getBufferSize() const override { return device->getBufferSize(); }

    private:
        const std::unique_ptr<AlsaRawMidiDevice> device;
    };
} // namespace

//==============================================================================
std::unique_ptr<AlsaFedMidiOutputPort> AlsaFedMidiOutputPort::open (const AlsaRawMidiDevice::Address& address, juce::String& whyNot)
{
    // Only ever written what the raw buffer has room for, and a write must not wait for
    // room that only a write can make: non-blocking, and ready whenever there is room.
    auto device = AlsaRawMidiDevice::open (address.name, false, rawBufferSize, 1, whyNot);

    if (device == nullptr)
        return nullptr;

    return feeding (std::make_unique<RawDevice> (std::move (device)));
}

std::unique_ptr<AlsaFedMidiOutputPort> AlsaFedMidiOutputPort::feeding (std::unique_ptr<Device> device)
{
    return std::unique_ptr<AlsaFedMidiOutputPort> (new AlsaFedMidiOutputPort (std::move (device)));
}

AlsaFedMidiOutputPort::AlsaFedMidiOutputPort (std::unique_ptr<Device> d) : device (std::move (d))
{
}

void AlsaFedMidiOutputPort::beginTransfer()
{
    // A transfer that stopped between messages left the tail of its last message held
    // back, and counts of its own: its bytes must not go ahead of the new image, nor its
    // last "taken" time make the driver look stalled. What it wrote is still in the raw
    // buffer or the driver's: counted as this transfer's, it is waited for as well.
    heldBack.clear();
    size_t waiting = 0;

    if (device->readWaiting (waiting).failed())
        waiting = 0;

    bytesWritten = waiting;
    bytesTaken = 0;
    lastTaken = Clock::now();
    driverBuffer.reset();
}

//==============================================================================
juce::Result AlsaFedMidiOutputPort::sendMessage (const juce::uint8* data, int numBytes)
{
    // The latest bytes stay back until the next message or the end, where they prompt the
    // driver to take the rest.
    heldBack.insert (heldBack.end(), data, data + numBytes);

    if (heldBack.size() <= heldBackBytes)
        return juce::Result::ok();

    const auto toWrite = heldBack.size() - heldBackBytes;
    const auto fedResult = feed (heldBack.data(), toWrite);

    if (fedResult.wasOk())
        heldBack.erase (heldBack.begin(), heldBack.begin() + (std::ptrdiff_t) toWrite);

    return fedResult;
}

juce::Result AlsaFedMidiOutputPort::waitUntilSent()
{
    return finishFeeding();
}

juce::Result AlsaFedMidiOutputPort::look (size_t& waiting, bool rightAfterWrite)
{
    if (auto result = device->readWaiting (waiting); result.failed())
        return result;

    const auto now = Clock::now();

    if (const auto taken = bytesWritten - waiting; taken != bytesTaken)
    {
        bytesTaken = taken;
        lastTaken = now;
    }

    driverBuffer.observe (bytesTaken, rightAfterWrite && waiting > 0, now);
    return juce::Result::ok();
}

bool AlsaFedMidiOutputPort::hasStalled (size_t waiting) const
{
    return waiting > 0 && Clock::now() - lastTaken > std::chrono::milliseconds (stallTimeoutMs);
}

juce::Result AlsaFedMidiOutputPort::write (const juce::uint8* data, size_t numBytes)
{
    if (bytesWritten == 0)
        lastTaken = Clock::now();

    for (size_t written = 0; written < numBytes;)
    {
        const auto result = device->write (data + written, numBytes - written);

        // Only what the buffer has room for is written, so a full one means the driver
        // took nothing at all.
        if (result == -EAGAIN)
            return juce::Result::fail ("the device stopped taking data");

        if (result < 0 && result != -EINTR)
            return juce::Result::fail (AlsaErrors::describe ((int) result));

        if (result > 0)
        {
            written += (size_t) result;
            bytesWritten += (juce::uint64) result;
        }
    }

    // The write prompted the driver: what is still in the raw buffer did not fit its own,
    // which is full now.
    size_t waiting = 0;
    return look (waiting, true);
}

juce::Result AlsaFedMidiOutputPort::feed (const juce::uint8* data, size_t numBytes)
{
    for (size_t offset = 0; offset < numBytes;)
    {
        if (juce::Thread::currentThreadShouldExit())
            return juce::Result::fail ("the transfer was stopped");

        size_t waiting = 0;

        if (auto result = look (waiting, false); result.failed())
            return result;

        if (hasStalled (waiting))
            return juce::Result::fail ("the device stopped taking data");

        // While the driver takes everything, pieces follow one another; once its buffer is
        // full, a one-byte prompt after feedIntervalMs lets it take what has left its wire
        // meanwhile (its buffer holds seconds of it, so the wire never waits). Seldom, as
        // the driver logs each prompt that finds it full. The raw buffer never fills: a
        // write with no room would prompt nothing.
        auto piece = juce::jmin (feedPieceSize, numBytes - offset);

        if (waiting > 2 * feedPieceSize)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (feedIntervalMs));
            piece = 1;
        }

        if (waiting + piece >= device->getBufferSize())
            continue;

        if (auto result = write (data + offset, piece); result.failed())
            return result;

        offset += piece;
    }

    return juce::Result::ok();
}

juce::Result AlsaFedMidiOutputPort::finishFeeding()
{
    // The bytes held back prompt the driver, one at a time, until it has taken all that was
    // written before them; the rest go once it has, into the room it has made since.
    while (! heldBack.empty())
    {
        if (juce::Thread::currentThreadShouldExit())
            return juce::Result::fail ("the transfer was stopped");

        std::this_thread::sleep_for (std::chrono::milliseconds (finalPromptIntervalMs));
        size_t waiting = 0;

        if (auto result = look (waiting, false); result.failed())
            return result;

        if (hasStalled (waiting))
            return juce::Result::fail ("the device stopped taking data");

        const auto count = waiting == 0 ? heldBack.size() : (size_t) 1;

        if (auto result = write (heldBack.data(), count); result.failed())
            return result;

        heldBack.erase (heldBack.begin(), heldBack.begin() + (std::ptrdiff_t) count);
    }

    size_t waiting = 0;

    if (auto result = look (waiting, false); result.failed())
        return result;

    // Nothing is left to prompt it with: bytes it did not take now would never go.
    if (waiting > 0)
        return juce::Result::fail ("the device stopped taking data");

    return waitForDriverBuffer();
}

juce::Result AlsaFedMidiOutputPort::waitForDriverBuffer()
{
    const auto until = Clock::now() + std::chrono::milliseconds (driverBuffer.getDrainTimeMsAt (Clock::now()));

    while (Clock::now() < until)
    {
        if (juce::Thread::currentThreadShouldExit())
            return juce::Result::fail ("the transfer was stopped");

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    // Empty now: a transfer through the port still open starts the count afresh.
    bytesWritten = bytesTaken = 0;
    driverBuffer.reset();
    return juce::Result::ok();
}
