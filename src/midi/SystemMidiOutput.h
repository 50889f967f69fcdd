#pragma once

#include "MidiPortProvider.h"

//==============================================================================
/**
    Opens the system's MIDI output ports, the way each platform needs them sent to; one
    implementation per platform (linux/, windows/, mac/), chosen by the build.
*/
class SystemMidiOutput final
{
public:
    /** Opens the port without waiting for it; nullptr when it cannot be opened, with the
        reason in words for the user in whyNot. */
    static std::unique_ptr<MidiOutputPort> open (const juce::MidiDeviceInfo& device, juce::String& whyNot);

    /** Readies the platform's MIDI system before its ports are first listed (Linux: ALSA's
        own error printing goes nowhere, so no failed look at the ports reaches standard error). */
    static void prepare();

    /** Why the system lists no output port at all when the reason is the machine's and not
        the ports' (no MIDI system, or one this user may not use); empty otherwise. */
    static juce::String whyNoPorts();

    /** Why a port could not be opened when the system says nothing more. */
    static constexpr const char* cannotOpen = "the MIDI output could not be opened";

    SystemMidiOutput() = delete;
};
