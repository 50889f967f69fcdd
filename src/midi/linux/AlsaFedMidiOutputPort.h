#pragma once

#include "AlsaRawMidiDevice.h"
#include "DriverBufferBound.h"
#include "midi/MidiPortProvider.h"

#include <vector>

//==============================================================================
/**
    The port of a serial MIDI interface (the 16550 UART driver), sent to through its raw
    MIDI device, fed.

    This driver takes bytes from the raw buffer only when the buffer is written to, into a
    buffer of its own (32 KiB) that neither the raw buffer's state nor the kernel's drain
    covers, and that closing the device discards. So it is fed: small writes, each also the
    prompt for the driver to take what it has room for, so that what it takes is what has
    left its wire; once it is full, a one-byte prompt now and then. The last bytes are held
    back to prompt it at the end, and the end then waits until DriverBufferBound says the
    driver's own buffer is empty.

    Nothing here waits unboundedly: the raw buffer is written only with the room it has, a
    driver that takes nothing for stallTimeoutMs has stopped, and every wait hears the
    sending thread's exit request.
*/
class AlsaFedMidiOutputPort final : public MidiOutputPort
{
public:
    /** Opens the raw MIDI device address for output without waiting for it; nullptr with
        the reason in whyNot when it cannot be opened (another program holds it, it has
        gone). */
    static std::unique_ptr<AlsaFedMidiOutputPort> open (const AlsaRawMidiDevice::Address& address, juce::String& whyNot);

    /** What the port needs of its raw MIDI device (AlsaRawMidiDevice's calls of the same
        names); a test gives it a device of its own. */
    class Device
    {
    public:
        virtual ~Device() = default;
        virtual long write (const juce::uint8* data, size_t numBytes) = 0;
        virtual juce::Result readWaiting (size_t& waiting) = 0;
        virtual size_t getBufferSize() const = 0;
    };

    /** A port fed through device. */
    static std::unique_ptr<AlsaFedMidiOutputPort> feeding (std::unique_ptr<Device> device);

    /** Whether a card's driver takes bytes only when written to, and must be fed. */
    static bool driverTakesOnlyWhenWritten (const juce::String& driver) { return driver == "Serial"; }

    juce::Result sendMessage (const juce::uint8* data, int numBytes) override;
    juce::Result waitUntilSent() override;
    void beginTransfer() override;

    /** The bytes of each write, the most held back for the end, and how often the driver is
        prompted while its own buffer is full. */
    static constexpr size_t feedPieceSize = 32;
    static constexpr size_t heldBackBytes = 16;
    static constexpr int feedIntervalMs = 250;
    static constexpr int finalPromptIntervalMs = 50;

    /** The driver's own buffer. */
    static constexpr double driverBufferBytes = 32768.0;

    /** How long the driver may take no byte at all before it counts as stopped. */
    static constexpr int stallTimeoutMs = 4000;

private:
    explicit AlsaFedMidiOutputPort (std::unique_ptr<Device> device);

    juce::Result feed (const juce::uint8* data, size_t numBytes);
    juce::Result write (const juce::uint8* data, size_t numBytes);
    juce::Result finishFeeding();
    juce::Result waitForDriverBuffer();

    /** Reads how many written bytes are still in the raw buffer, and so what the driver has
        taken; rightAfterWrite: any left there did not fit the driver's own buffer. */
    juce::Result look (size_t& waiting, bool rightAfterWrite);
    bool hasStalled (size_t waiting) const;

    using Clock = DriverBufferBound::Clock;

    const std::unique_ptr<Device> device;
    std::vector<juce::uint8> heldBack; // the latest bytes, not written yet
    juce::uint64 bytesWritten = 0;     // into the raw buffer, this transfer
    juce::uint64 bytesTaken = 0;       // by the driver, as last seen
    Clock::time_point lastTaken;
    DriverBufferBound driverBuffer {driverBufferBytes};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaFedMidiOutputPort)
};
