#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <ostream>

//==============================================================================
/**
    The progress of an unattended update as one line on a terminal, written over in place:
    percent, bytes, and the time left once it can be told. A slow port (a serial MIDI
    interface takes about 80 s for the built-in image) otherwise shows nothing until the end.

    It writes at most once every minimumIntervalMs (a terminal redrawn faster only
    flickers), each time from the start of the line, blanking what a longer earlier line
    left; finish() writes the last state and ends the line, so what follows starts a line
    of its own.
*/
class TerminalProgressLine final
{
public:
    /** Milliseconds from any fixed point. */
    using Clock = std::function<double()>;

    static constexpr double minimumIntervalMs = 250.0;

    /** The time left is told once the transfer has run this long: the rate measured over
        less would jump about. */
    static constexpr double estimateAfterMs = 1000.0;

    explicit TerminalProgressLine (std::ostream& out, Clock clock = {});

    /** Shows bytesSent of totalBytes, unless the last line went out less than
        minimumIntervalMs ago or would read the same. */
    void show (juce::int64 bytesSent, juce::int64 totalBytes);

    /** The last line, ending in a newline; ending (empty, or "Update completed") follows
        the figures. Once only; nothing is shown after it. */
    void finish (juce::int64 bytesSent, juce::int64 totalBytes, const juce::String& ending);

    bool hasFinished() const noexcept { return finished; }

    /** "Update progress: 42% (102144 of 243212 bytes)", then ", 0:47 left" when msLeft is
        given. */
    static juce::String describe (juce::int64 bytesSent, juce::int64 totalBytes, std::optional<double> msLeft);

private:
    std::optional<double> estimateMsLeft (juce::int64 bytesSent, juce::int64 totalBytes, double now) const;
    void write (const juce::String& text, bool endLine);

    std::ostream& out;
    Clock clock;
    std::optional<double> startTime, lastWrite;
    juce::int64 bytesAtStart = 0;
    juce::String lastText;
    int longestWritten = 0;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TerminalProgressLine)
};
