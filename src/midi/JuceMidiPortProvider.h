/*
 * Offers the system's MIDI ports through the framework: port lists, input opening and the no-port
 * reason are taken under one mutex shared by message and protocol threads, while output ports come
 * from SystemMidiOutput.
 */
#pragma once

#include "MidiPortProvider.h"

//==============================================================================
/** The system's MIDI ports, as the framework offers them. */
class JuceMidiPortProvider final : public MidiPortProvider
{
public:
    JuceMidiPortProvider();

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override;
    juce::String whyNoOutputs() override;
    // Unlike the list reads, this takes no list lock; both the port and whyNot come from
    // SystemMidiOutput::open.
    std::unique_ptr<MidiOutputPort> openOutputPort (const juce::MidiDeviceInfo& device, juce::String& whyNot) override;
    std::unique_ptr<MidiInputPort> openInputPort (const juce::MidiDeviceInfo& device,
                                                  juce::MidiInputCallback& callback) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiPortProvider)
};
