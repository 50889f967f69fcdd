#include "AlsaDrainedMidiOutputPort.h"
#include "AlsaErrors.h"

#include <chrono>
#include <thread>

namespace
{
    // Ready to write means all but one byte taken (the most ALSA allows): a poll wakes as
    // the buffer empties, and the last byte is looked for from there.
    size_t availMinFor (size_t bufferSize) noexcept { return bufferSize - 1; }
} // namespace

//==============================================================================
std::unique_ptr<AlsaDrainedMidiOutputPort> AlsaDrainedMidiOutputPort::open (const AlsaRawMidiDevice::Address& address,
                                                                            juce::String& whyNot)
{
    // Written blocking, which costs nothing: each write goes into an empty buffer that holds it.
    auto device = AlsaRawMidiDevice::open (address.name, true, defaultBufferSize, availMinFor (defaultBufferSize), whyNot);

    if (device == nullptr)
        return nullptr;

    return std::unique_ptr<AlsaDrainedMidiOutputPort> (
        new AlsaDrainedMidiOutputPort (std::move (device), driverDrainsItsPackets (address.driver)));
}

AlsaDrainedMidiOutputPort::AlsaDrainedMidiOutputPort (std::unique_ptr<AlsaRawMidiDevice> d, bool drainEach)
    : device (std::move (d)), drainEachMessage (drainEach)
{
}

size_t AlsaDrainedMidiOutputPort::bufferSizeFor (size_t messageSize) noexcept
{
    const auto pages = (messageSize + defaultBufferSize - 1) / defaultBufferSize;
    return juce::jlimit (defaultBufferSize, largestBuffer, pages * defaultBufferSize);
}

bool AlsaDrainedMidiOutputPort::setBufferSize (size_t newSize)
{
    return device->setBuffer (newSize, availMinFor (newSize));
}

//==============================================================================
juce::Result AlsaDrainedMidiOutputPort::sendMessage (const juce::uint8* data, int numBytes)
{
    const auto size = (size_t) numBytes;

    for (size_t offset = 0; offset < size;)
    {
        // Every write goes into an idle buffer, so what went before is taken first. Idle is
        // also the one moment the buffer may grow; a message beyond the kernel's ceiling
        // goes in parts, and an exit request is heard between them.
        if (offset > 0 && juce::Thread::currentThreadShouldExit())
            return juce::Result::fail ("the transfer was stopped");

        auto result = waitUntilTaken (false);

        if (result.wasOk())
        {
            const auto left = size - offset;
            const auto bufferSize = device->getBufferSize();

            if (left > bufferSize && bufferSize < largestBuffer)
                setBufferSize (bufferSizeFor (left));

            const auto part = partSize (left, device->getBufferSize());
            result = write (data + offset, part);
            offset += part;
        }

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result AlsaDrainedMidiOutputPort::waitUntilSent()
{
    return waitUntilTaken (true);
}

juce::Result AlsaDrainedMidiOutputPort::write (const juce::uint8* data, size_t numBytes)
{
    pending = true;

    for (size_t written = 0; written < numBytes;)
    {
        const auto result = device->write (data + written, numBytes - written);

        if (result < 0)
        {
            if (result == -EINTR)
                continue;

            return juce::Result::fail (AlsaErrors::describe ((int) result));
        }

        written += (size_t) result;
    }

    // The driver often takes a short message while it is being written. A pedal that
    // restarts the moment it has its last one can be gone before the wait for it looks, and
    // the port then tells nothing more: look now.
    takenRightAfterWrite = device->isEmpty();
    return juce::Result::ok();
}

juce::Result AlsaDrainedMidiOutputPort::waitUntilTaken (bool endOfTransfer)
{
    if (! pending)
        return juce::Result::ok();

    if (auto emptied = waitUntilBufferEmpty(); emptied.failed())
    {
        // Its buffer had emptied before the device left: the restart of a pedal that has its
        // whole image, as below.
        if (! (endOfTransfer && takenRightAfterWrite && device->isGone()))
            return emptied;

        pending = false;
        return juce::Result::ok();
    }

    if (! (drainEachMessage || endOfTransfer))
    {
        pending = false;
        return juce::Result::ok();
    }

    // The buffer is empty; the driver's last packets may still be on their way. The
    // kernel's drain waits for those (a few milliseconds at most, its wait for the buffer
    // itself is already over).
    const auto drained = device->drain();
    pending = false;

    // A pedal restarts once it has its whole image, and leaves the bus at once: its buffer
    // had emptied, so that is a completed transfer, not a lost device.
    if (drained < 0 && ! (endOfTransfer && device->isGone()))
        return juce::Result::fail (AlsaErrors::describe (drained));

    return juce::Result::ok();
}

juce::Result AlsaDrainedMidiOutputPort::waitUntilBufferEmpty()
{
    auto descriptors = device->getPollDescriptors();
    size_t lastAvail = 0;
    auto lastProgress = std::chrono::steady_clock::now();

    for (;;)
    {
        size_t avail = 0;

        if (auto result = device->readAvail (avail); result.failed())
            return result;

        const auto bufferSize = device->getBufferSize();

        if (avail >= bufferSize)
            return juce::Result::ok();

        if (juce::Thread::currentThreadShouldExit())
            return juce::Result::fail ("the transfer was stopped");

        // Only a device that takes nothing at all has stopped; a slow one (a USB-to-DIN
        // cable at MIDI's own rate) still takes a few bytes every millisecond.
        const auto now = std::chrono::steady_clock::now();

        if (avail != lastAvail)
        {
            lastAvail = avail;
            lastProgress = now;
        }
        else if (now - lastProgress > std::chrono::milliseconds (stallTimeoutMs))
        {
            return juce::Result::fail ("the device stopped taking data");
        }

        // A poll wakes once all but the last byte are taken (it reports ready from then on),
        // and that byte goes within a millisecond or so.
        if (descriptors.empty() || avail + 1 >= bufferSize)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        else
            poll (descriptors.data(), (nfds_t) descriptors.size(), pollSliceMs);
    }
}
