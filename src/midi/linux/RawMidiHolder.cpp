/*
 * Explains a busy raw MIDI output by gathering two clues, the Owner PID in the card's /proc raw
 * MIDI text and the sequencer connections into the matching port, and then choosing one message.
 * The order of checks is a PipeWire owner, then a PipeWire connection, then any connections with
 * the aconnect commands that remove them, then an owner whose process name can be read, and
 * otherwise the generic busy text. Both clues come through Source, so /proc reads and sequencer
 * queries can be replaced; getSystem's default opens its own sequencer handle for each query.
 */
#include "RawMidiHolder.h"
#include "AlsaErrors.h"

#include <alsa/asoundlib.h>

namespace
{
    // Must match the split in AlsaRawMidiDevice::deviceOfPort and subdeviceOfPort: device 1,
    // subdevice 2 is port 1 × 32 + 2 = 34.
    constexpr int portsPerRawMidiDevice = 32; // as snd-seq-midi numbers a card's ports

    //==============================================================================
    /** The sequencer client of a kernel card, and the port of its device and subdevice. */
    std::optional<snd_seq_addr_t> findCardPort (snd_seq_t* sequencer, int card, int port)
    {
        snd_seq_client_info_t* client = nullptr;
        snd_seq_client_info_alloca (&client);
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_port_info_alloca (&portInfo);
        // A client of -1 makes snd_seq_query_next_client start from the first client, so the loop
        // visits every client in turn.
        snd_seq_client_info_set_client (client, -1);

        while (snd_seq_query_next_client (sequencer, client) >= 0)
        {
            if (snd_seq_client_info_get_card (client) != card)
                continue;

            const auto id = snd_seq_client_info_get_client (client);

            // The first client of the card that has this port number wins; a card with no such
            // port yields nothing.
            if (snd_seq_get_any_port_info (sequencer, id, port, portInfo) >= 0)
                return snd_seq_addr_t { (unsigned char) id, (unsigned char) port };
        }

        return std::nullopt;
    }

    RawMidiHolder::Connection describeSender (snd_seq_t* sequencer, const snd_seq_addr_t& from, const snd_seq_addr_t& to)
    {
        RawMidiHolder::Connection connection;
        connection.fromClient = from.client;
        connection.fromPort = from.port;
        connection.toClient = to.client;
        connection.toPort = to.port;

        snd_seq_client_info_t* client = nullptr;
        snd_seq_client_info_alloca (&client);

        // When the sender's client cannot be read, its names stay empty and pid stays -1; only
        // user clients have a process, so kernel clients keep -1 as well.
        if (snd_seq_get_any_client_info (sequencer, from.client, client) >= 0)
        {
            connection.clientName = juce::String::fromUTF8 (snd_seq_client_info_get_name (client)).trim();

            if (snd_seq_client_info_get_type (client) == SND_SEQ_USER_CLIENT)
                connection.pid = snd_seq_client_info_get_pid (client);
        }

        snd_seq_port_info_t* port = nullptr;
        snd_seq_port_info_alloca (&port);

        if (snd_seq_get_any_port_info (sequencer, from.client, from.port, port) >= 0)
            connection.portName = juce::String::fromUTF8 (snd_seq_port_info_get_name (port)).trim();

        return connection;
    }

    //==============================================================================
    class SystemSource final : public RawMidiHolder::Source
    {
    public:
        std::optional<juce::String> readText (const juce::String& path) override
        {
            const juce::File file (path);
            juce::FileInputStream stream (file);

            // A file that is missing or unreadable gives nothing, which is kept apart from a file
            // that is readable but empty.
            if (!stream.openedOk())
                return std::nullopt;

            return stream.readEntireStreamAsString();
        }

        std::vector<RawMidiHolder::Connection> connectionsInto (int card, int device, int subdevice) override
        {
            std::vector<RawMidiHolder::Connection> connections;
            snd_seq_t* sequencer = nullptr;

            // If the sequencer cannot be opened, the result is no connections, and describeBusy
            // falls back on the owner or the generic text.
            if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
                return connections;

            if (const auto port = findCardPort (sequencer, card, device * portsPerRawMidiDevice + subdevice))
            {
                snd_seq_query_subscribe_t* query = nullptr;
                snd_seq_query_subscribe_alloca (&query);
                snd_seq_query_subscribe_set_root (query, &*port);
                snd_seq_query_subscribe_set_type (query, SND_SEQ_QUERY_SUBS_WRITE); // the senders into it
                // Subscribers are listed by index from 0 upwards until the query fails, which is
                // what ends the loop.
                snd_seq_query_subscribe_set_index (query, 0);

                while (snd_seq_query_port_subscribers (sequencer, query) >= 0)
                {
                    connections.push_back (describeSender (sequencer, *snd_seq_query_subscribe_get_addr (query), *port));
                    snd_seq_query_subscribe_set_index (query, snd_seq_query_subscribe_get_index (query) + 1);
                }
            }

            snd_seq_close (sequencer);
            return connections;
        }
    };

    //==============================================================================
    juce::String address (int client, int port)
    {
        return juce::String (client) + ":" + juce::String (port);
    }

    /** The name of a process, nothing when it has gone or is not ours to read. */
    std::optional<juce::String> processName (RawMidiHolder::Source& source, int pid)
    {
        // A pid of -1 (a kernel client) or 0 has no process to look up.
        if (pid <= 0)
            return std::nullopt;

        // Linux ends /proc/PID/comm with a newline, hence the trims.
        const auto comm = source.readText ("/proc/" + juce::String (pid) + "/comm");

        if (! comm.has_value() || comm->trim().isEmpty())
            return std::nullopt;

        return comm->trim();
    }

    bool isPipeWire (RawMidiHolder::Source& source, int pid)
    {
        // An unknown process gives an empty optional, which compares unequal, so it is never taken
        // for PipeWire.
        return processName (source, pid) == juce::String ("pipewire");
    }

    juce::String describePipeWire (int pid)
    {
        const auto who = pid > 0 ? "PipeWire (process id " + juce::String (pid) + ")" : juce::String ("PipeWire");

        return juce::String (AlsaErrors::inUse) + ": " + who
               + " holds it because a MIDI connection is active in PipeWire (a synthesizer, a DAW, a patchbay); "
                 "remove those MIDI connections or close those programs, then try again";
    }

    juce::String describeConnections (const std::vector<RawMidiHolder::Connection>& connections)
    {
        juce::StringArray ports, removals;

        for (const auto& c : connections)
        {
            ports.add ("\"" + c.portName + "\" of \"" + c.clientName + "\" (" + address (c.fromClient, c.fromPort) + ")");
            removals.add ("aconnect -d " + address (c.fromClient, c.fromPort) + " " + address (c.toClient, c.toPort));
        }

        // With one connection from 128:0 into 20:0, the text is singular and its removal reads
        // "aconnect -d 128:0 20:0".
        const auto one = connections.size() == 1;
        juce::String text (AlsaErrors::inUse);
        text << ": " << (one ? "the port " : "the ports ") << ports.joinIntoString (", ") << (one ? " is" : " are")
             << " connected to it; removing " << (one ? "that connection" : "those connections")
             << " frees it (in the patchbay that made " << (one ? "it" : "them") << ", or " << removals.joinIntoString ("; ")
             << "), then try again";
        return text;
    }
} // namespace

//==============================================================================
RawMidiHolder::Source& RawMidiHolder::Source::getSystem()
{
    // Built on the first call and shared by every call that uses the default source.
    static SystemSource system;
    return system;
}

std::optional<int> RawMidiHolder::findOwner (const juce::String& procText, int subdevice)
{
    // "Output 0", then its indented fields ("  Owner PID    : 812") while it is open.
    const auto lines = juce::StringArray::fromLines (procText);
    const juce::String heading ("Output " + juce::String (subdevice));

    // When the heading is absent, indexOf gives -1, so i starts at 0 and the i > 0 test ends the
    // loop at once; otherwise the loop reads the indented lines under the heading and stops at the
    // first line that does not begin with a space.
    for (int i = lines.indexOf (heading) + 1; i > 0 && i < lines.size() && lines[i].startsWithChar (' '); ++i)
    {
        const auto field = lines[i].trim();

        if (field.upToFirstOccurrenceOf (":", false, false).trim() == "Owner PID")
        {
            const auto value = field.fromFirstOccurrenceOf (":", false, false).trim();
            // An empty or non-numeric value gives nothing rather than getIntValue's 0; "812" gives
            // 812.
            return value.containsOnly ("0123456789") && value.isNotEmpty() ? std::optional<int> (value.getIntValue()) : std::nullopt;
        }
    }

    return std::nullopt;
}

juce::String RawMidiHolder::describeBusy (int card, int device, int subdevice, Source& source)
{
    const auto procText = source.readText ("/proc/asound/card" + juce::String (card) + "/midi" + juce::String (device));
    const auto owner = procText.has_value() ? findOwner (*procText, subdevice) : std::nullopt;
    // Connections are read even when an owner is known, because one of them may be PipeWire's
    // bridge, which gets its own advice.
    const auto connections = source.connectionsInto (card, device, subdevice);

    // PipeWire's bridge connects to every port while any MIDI link exists in PipeWire; the
    // way out is in PipeWire, not at the pedal.
    if (owner.has_value() && isPipeWire (source, *owner))
        return describePipeWire (*owner);

    // A client whose name starts with PipeWire counts even when its pid is unknown, and the
    // message then leaves out the process id.
    for (const auto& c : connections)
        if (isPipeWire (source, c.pid) || c.clientName.startsWith ("PipeWire"))
            return describePipeWire (c.pid);

    // The owner of a connection's opening is whoever made it (aconnect, a patchbay), often
    // gone since: the connection itself is what holds the port.
    if (! connections.empty())
        return describeConnections (connections);

    // An owner whose name cannot be read, because it has gone or is not ours to read, falls
    // through to the generic text.
    if (owner.has_value())
        if (const auto name = processName (source, *owner))
            return juce::String (AlsaErrors::inUse) + ": " + *name + " (process id " + juce::String (*owner)
                   + ") holds it; quit that program and try again";

    // Another user's process, or one that let go meanwhile.
    return AlsaErrors::describeBusy();
}
