#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

//==============================================================================
/**
    Who holds a kernel MIDI port whose raw output refused to open because it is busy, in
    words for the user: the holder and the way out.

    Linux tells it in two places: the raw device's substream lists the process that opened
    it ("Owner PID" in /proc/asound/cardC/midiD), and the port's sequencer subscriptions list
    every connection into it (the kernel's sequencer opens the raw device for them, in the
    name of the process that made the connection, which may since have ended). PipeWire's
    MIDI bridge is one such connection, held for as long as any MIDI link in PipeWire exists.
*/
class RawMidiHolder final
{
public:
    /** A sequencer connection into the port: the sending port as the system lists it. */
    struct Connection
    {
        int fromClient = 0, fromPort = 0;
        juce::String clientName, portName;
        int pid = -1; // the sending client's process; -1 for a client of the kernel
        int toClient = 0, toPort = 0;
    };

    /** Where the holder is read from; the default reads /proc and asks the ALSA sequencer. */
    class Source
    {
    public:
        virtual ~Source() = default;

        /** A text file's contents, nothing when it cannot be read (gone, or not ours to read). */
        virtual std::optional<juce::String> readText (const juce::String& path) = 0;

        /** The connections into the sequencer port of the card's raw MIDI device and subdevice. */
        virtual std::vector<Connection> connectionsInto (int card, int device, int subdevice) = 0;

        /** The system's own. */
        static Source& getSystem();
    };

    /** Why hw:card,device,subdevice is busy: always begins with AlsaErrors::inUse. */
    static juce::String describeBusy (int card, int device, int subdevice, Source& source = Source::getSystem());

    /** The process that opened the output subdevice, as the card's raw MIDI /proc text lists it. */
    static std::optional<int> findOwner (const juce::String& procText, int subdevice);

    RawMidiHolder() = delete;
};
