/*
 * Checks the pure rules used to reach a sequencer port's raw MIDI subdevice. These cover reading a
 * "client-port" identifier and splitting a port number into device and subdevice. They also cover
 * deciding from a card's driver name whether the card is virtual, needs feeding, or is drained
 * after each message.
 */
#include <gtest/gtest.h>

#include "midi/linux/AlsaDrainedMidiOutputPort.h"
#include "midi/linux/AlsaFedMidiOutputPort.h"
#include "midi/linux/AlsaRawMidiDevice.h"
#include "midi/linux/AlsaSequencerOutputPort.h"

TEST (AlsaRawMidiDevice, FindsTheRawSubdeviceOfASequencerPortByItsIdentifier)
{
    struct Case
    {
        const char* identifier;
        bool parses;
        int client, port, device, subdevice;
    };

    // The framework's identifier is "client-port"; snd-seq-midi numbers a card's ports
    // device x 32 + subdevice.
    const Case cases[] = {
        { "24-0", true, 24, 0, 0, 0 },
        { "28-1", true, 28, 1, 0, 1 },
        { "28-33", true, 28, 33, 1, 1 },
        { "130-255", true, 130, 255, 7, 31 },
        { "Midi Through", false, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        const auto address = AlsaSequencerOutputPort::parseIdentifier (c.identifier);
        ASSERT_EQ (address.has_value(), c.parses);

        // A name that is not in client-port form gives no address, so there is nothing more to
        // check for it.
        if (! c.parses)
            continue;

        EXPECT_EQ (address->client, c.client);
        EXPECT_EQ (address->port, c.port);
        // Port 33 is device 1, subdevice 1 (1 × 32 + 1), and port 255 is device 7, subdevice 31 (7
        // × 32 + 31).
        EXPECT_EQ (AlsaRawMidiDevice::deviceOfPort (address->port), c.device);
        EXPECT_EQ (AlsaRawMidiDevice::subdeviceOfPort (address->port), c.subdevice);
    }
}

TEST (AlsaRawMidiDevice, EveryKernelCardButAVirtualOneIsSentToRawEachThroughThePortItsDriverNeeds)
{
    struct Case
    {
        const char* driver;
        bool virtualCard, fed, drainedEachMessage;
    };

    // Card drivers as /proc/asound/cards names them. Only USB has packets of its own in
    // flight once the buffer is empty; the others send straight from it.
    const Case cases[] = {
        { "USB-Audio", false, false, true },
        { "Serial", false, true, false },
        { "VirMIDI", true, false, false },
        { "MPU-401 UART", false, false, false },
    };

    // Each driver is checked against all three predicates, so each row also asserts which of them
    // are false. In this table only the serial driver is fed, and only USB is drained after each
    // message.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.driver);
        EXPECT_EQ (AlsaRawMidiDevice::isVirtualRawMidiDriver (c.driver), c.virtualCard);
        EXPECT_EQ (AlsaFedMidiOutputPort::driverTakesOnlyWhenWritten (c.driver), c.fed);
        EXPECT_EQ (AlsaDrainedMidiOutputPort::driverDrainsItsPackets (c.driver), c.drainedEachMessage);
    }
}
