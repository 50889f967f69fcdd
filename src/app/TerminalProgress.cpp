/*
 * Polls the protocol's transfer on the message thread every pollIntervalMs and feeds the bytes
 * sent to a TerminalProgressLine. Once the protocol reports an outcome, the polling stops and the
 * last line is written.
 */
#include "TerminalProgress.h"
#include "protocol/BasicSysexProtocolClass.h"

#include <cmath>

TerminalProgress::TerminalProgress (BasicSysexProtocolClass& protocolToWatch, juce::int64 total, std::ostream& out,
                                    TerminalProgressLine::Clock clock)
    : protocol (protocolToWatch),
      totalBytes (total),
      line (out, std::move (clock))
{
    startTimer (pollIntervalMs);
}

TerminalProgress::~TerminalProgress()
{
    stopTimer();
}

juce::int64 TerminalProgress::getBytesSent() const
{
    // Progress is a fraction of totalBytes, for example 0.42 of 243212 rounds to 102149 bytes.
    return (juce::int64) std::llround (protocol.getTransferProgress() * (double) totalBytes);
}

void TerminalProgress::timerCallback()
{
    // Latches: once the transfer has been seen running, started stays true after it stops.
    started = started || protocol.isTransferRunning();

    if (protocol.getOutcome() != ProtocolBaseClass::Outcome::none)
    {
        finish();
        return;
    }

    if (started)
        line.show (getBytesSent(), totalBytes);
}

void TerminalProgress::finish()
{
    // Stopping first keeps a later tick from writing after the last line.
    stopTimer();

    // A run that failed before it sent anything (no such port) has no progress to end.
    const auto completed = protocol.getOutcome() == ProtocolBaseClass::Outcome::completed;

    if (started || completed)
        line.finish (getBytesSent(), totalBytes, completed ? "Update completed" : "");
}
