#pragma once

#include "midi/MidiPortProvider.h"

#include <optional>

class WinMmApi;

//==============================================================================
/**
    A MIDI output port sent to through WinMM itself.

    Each message is copied into a buffer of the port's own and goes whole in one header,
    queued with midiOutLongMsg; the send returns once the driver has marked the header done
    (the port signals an event; nothing polls the header at 1 ms). The wait is bounded: it
    gives way within pollSliceMs to an exit request of the sending juce::Thread, and it ends
    when the port has taken nothing for stallTimeoutMs beyond the time the message needs at
    MIDI's wire rate. A header that is not done is taken back with midiOutReset before it is
    unprepared. Every WinMM error becomes one reason in words for the user.

    The header and its buffer belong to the port, never to the caller's data: a driver that
    will not give a header back (its unprepare keeps failing) may still read it, so the port
    counts as dead from then on, refuses every send, and keeps both until its destructor
    has reset and closed the device; and beyond: such a header, and the event of a device
    whose close failed, are never freed, as the driver may still write to them.

    The framework's own send waits for the driver without a bound, does not hear an exit
    request and drops every error, so it is not used.
*/
class WinMmOutputPort final : public MidiOutputPort
{
public:
    /** Opens the port listed as device without waiting or retrying; nullptr, with the
        reason in whyNot, when it is held by another program or has gone. */
    static std::unique_ptr<WinMmOutputPort> open (const juce::MidiDeviceInfo& device, juce::String& whyNot);

    /** Opens WinMM device deviceNumber through winMm, which must outlive the port. */
    static std::unique_ptr<WinMmOutputPort> openDevice (unsigned int deviceNumber, juce::String& whyNot, WinMmApi& winMm);

    /** The WinMM device number of the port listed as device now, found the way the
        framework names its ports (the device interface, or the name, numbered when it
        repeats); nothing when it is not there. */
    static std::optional<unsigned int> findDeviceNumber (const juce::MidiDeviceInfo& device);

    ~WinMmOutputPort() override;

    juce::Result sendMessage (const juce::uint8* data, int numBytes) override;

    /** How long the port may take nothing at all before it counts as stopped. */
    static constexpr int stallTimeoutMs = 4000;

    /** How often a wait looks at an exit request while the port says nothing. */
    static constexpr int pollSliceMs = 20;

    /** How often the port asks for a header back before it gives the port up. */
    static constexpr int unprepareAttempts = 50;

    /** The reason for the user behind a WinMM error code. */
    static juce::String describe (unsigned int errorCode);

private:
    struct Native;
    explicit WinMmOutputPort (std::unique_ptr<Native> nativeToUse);

    enum class Wait
    {
        done,
        stopped,
        stalled
    };

    Wait waitForHeader (int numBytes);
    bool takeHeaderBack();

    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WinMmOutputPort)
};
