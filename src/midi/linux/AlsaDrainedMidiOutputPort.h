#pragma once

#include "AlsaRawMidiDevice.h"
#include "midi/MidiPortProvider.h"

//==============================================================================
/**
    The port of a kernel MIDI device whose driver takes bytes from the raw MIDI buffer by
    itself (a USB-MIDI device, an MPU-401 or other card port: every kernel port but the
    serial one, see AlsaFedMidiOutputPort), sent to at the device's own pace.

    Each message is written whole, with one write, into an output buffer that holds it, and
    the device takes it before the next write. No pacing delay: the device's own flow
    control is the wait. That wait comes at the start of the next send, or in waitUntilSent
    at the end, so that the device takes a message while the sender reports its progress.

    The buffer and the wait are not only for pace. The kernel's raw MIDI write publishes
    its bytes before it copies them in; a driver transmitting at that moment on another
    CPU sends what the buffer held a buffer's length earlier. Writing only into an idle
    buffer, with no packet of the driver in flight, that takes the whole message in one
    copy leaves nothing transmitting while the copy runs. A USB driver still has packets in
    flight once the buffer is empty, and the kernel's drain waits for those after each
    message; a driver with no drain of its own sends straight from the buffer, and the
    kernel's drain would only sleep 50 ms for it, so such a port is drained once, at the end.

    The wait for the buffer to empty watches the buffer itself: it ends as soon as the
    device is gone, when the sending thread is asked to exit, or when the device has taken
    no byte for stallTimeoutMs.
*/
class AlsaDrainedMidiOutputPort final : public MidiOutputPort
{
public:
    /** Opens the raw MIDI device address for output without waiting for it; nullptr with
        the reason in whyNot when it cannot be opened (another program holds it, it has
        gone). */
    static std::unique_ptr<AlsaDrainedMidiOutputPort> open (const AlsaRawMidiDevice::Address& address, juce::String& whyNot);

    /** Whether a card's driver has packets in flight once the buffer is empty, and a drain
        of its own that waits for them. */
    static bool driverDrainsItsPackets (const juce::String& driver) { return driver == "USB-Audio"; }

    juce::Result sendMessage (const juce::uint8* data, int numBytes) override;
    juce::Result waitUntilSent() override;

    /** The kernel's ceiling for one raw MIDI buffer; a longer message is written in
        buffer-sized parts, each taken by the device before the next. */
    static constexpr size_t largestBuffer = 1024 * 1024;
    static constexpr size_t defaultBufferSize = 4096;

    /** How long the device may take no byte at all before it counts as stopped. */
    static constexpr int stallTimeoutMs = 4000;

    /** How often a wait looks at an exit request while the device takes nothing. */
    static constexpr int pollSliceMs = 20;

    /** Splits a message into the parts the port writes, each at most bufferSize bytes. */
    static size_t partSize (size_t bytesLeft, size_t bufferSize) noexcept { return juce::jmin (bufferSize, bytesLeft); }

    /** The buffer size for a message of this many bytes: whole 4 KiB pages, at least the
        default, at most largestBuffer. */
    static size_t bufferSizeFor (size_t messageSize) noexcept;

private:
    AlsaDrainedMidiOutputPort (std::unique_ptr<AlsaRawMidiDevice> device, bool drainEachMessage);

    bool setBufferSize (size_t newSize);
    juce::Result write (const juce::uint8* data, size_t numBytes);

    /** Waits until the device has taken everything written; endOfTransfer: where a device
        that leaves once its buffer is empty has taken it all. */
    juce::Result waitUntilTaken (bool endOfTransfer);
    juce::Result waitUntilBufferEmpty();

    const std::unique_ptr<AlsaRawMidiDevice> device;
    const bool drainEachMessage;
    bool pending = false;              // bytes written that the device may not have taken yet
    bool takenRightAfterWrite = false; // the buffer was empty straight after the last write

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaDrainedMidiOutputPort)
};
