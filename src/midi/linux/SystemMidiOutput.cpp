#include "midi/SystemMidiOutput.h"
#include "AlsaDrainedMidiOutputPort.h"
#include "AlsaFedMidiOutputPort.h"
#include "AlsaErrors.h"
#include "AlsaSequencerOutputPort.h"

#include <alsa/asoundlib.h>

#include <cerrno>

std::unique_ptr<MidiOutputPort> SystemMidiOutput::open (const juce::MidiDeviceInfo& device, juce::String& whyNot)
{
    // The framework's sequencer output is non-blocking and says nothing of what it drops, so
    // ALSA is used directly: a port of a kernel sound card through its raw MIDI device, for
    // this transfer alone and at the device's own pace (fed, for the serial driver that
    // takes bytes only when written to); any other port (a program's, a virtual raw MIDI
    // card's) through our own sequencer client, paced.
    const auto address = AlsaSequencerOutputPort::parseIdentifier (device.identifier);

    if (!address.has_value())
    {
        whyNot = cannotOpen;
        return nullptr;
    }

    // A raw device that cannot be opened (another program holds it) is not tried through
    // the sequencer: that would fail as well, or mix the other program's bytes into the
    // firmware.
    if (const auto raw = AlsaRawMidiDevice::findKernelDevice (address->client, address->port, device.name))
    {
        if (AlsaFedMidiOutputPort::driverTakesOnlyWhenWritten (raw->driver))
            return AlsaFedMidiOutputPort::open (*raw, whyNot);

        return AlsaDrainedMidiOutputPort::open (*raw, whyNot);
    }

    return AlsaSequencerOutputPort::open (*address, device.name, whyNot);
}

void SystemMidiOutput::prepare()
{
    AlsaErrors::silenceLibraryMessages();
}

juce::String SystemMidiOutput::whyNoPorts()
{
    // Every port is reached through the sequencer, the framework's list too.
    snd_seq_t* sequencer = nullptr;
    const auto opened = snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);

    if (opened >= 0)
    {
        snd_seq_close (sequencer);
        return {};
    }

    if (opened == -EACCES || opened == -EPERM)
        return AlsaErrors::describeForbidden ("the computer's MIDI system", "/dev/snd/seq");

    if (opened == -ENOENT || opened == -ENODEV || opened == -ENXIO)
        return "this computer has no MIDI system to send through (the ALSA sequencer, /dev/snd/seq, is missing)";

    return "the computer's MIDI system could not be opened (" + juce::String (snd_strerror (opened)) + ")";
}
