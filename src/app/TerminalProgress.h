#pragma once

#include "TerminalProgressLine.h"

#include <juce_events/juce_events.h>

class BasicSysexProtocolClass;

//==============================================================================
/**
    Keeps a TerminalProgressLine up to date with an unattended update's transfer: it looks
    at the transfer pollIntervalMs apart, on the message thread, so the sending thread never
    waits for the terminal.
*/
class TerminalProgress final : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 100;

    /** The protocol must outlive this. */
    TerminalProgress (BasicSysexProtocolClass& protocol, juce::int64 totalBytes, std::ostream& out,
                      TerminalProgressLine::Clock clock = {});
    ~TerminalProgress() override;

    /** Writes the last line, once a transfer has started: before a failure's own line, and
        when the program ends. Nothing more is written after it. */
    void finish();

private:
    void timerCallback() override;
    juce::int64 getBytesSent() const;

    BasicSysexProtocolClass& protocol;
    const juce::int64 totalBytes;
    TerminalProgressLine line;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TerminalProgress)
};
