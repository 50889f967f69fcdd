#include "TerminalProgressLine.h"

TerminalProgressLine::TerminalProgressLine (std::ostream& outToUse, Clock clockToUse)
    : out (outToUse),
      clock (clockToUse != nullptr ? std::move (clockToUse) : []
                 { return juce::Time::getMillisecondCounterHiRes(); })
{
}

void TerminalProgressLine::show (juce::int64 bytesSent, juce::int64 totalBytes)
{
    if (finished)
        return;

    const auto now = clock();

    // The rate is measured from the first figures seen, not from zero: the port may have
    // been opened a while before the first message went.
    if (! startTime.has_value())
    {
        startTime = now;
        bytesAtStart = bytesSent;
    }

    if (lastWrite.has_value() && now - *lastWrite < minimumIntervalMs)
        return;

    const auto text = describe (bytesSent, totalBytes, estimateMsLeft (bytesSent, totalBytes, now));

    if (text == lastText)
        return;

    lastWrite = now;
    write (text, false);
}

void TerminalProgressLine::finish (juce::int64 bytesSent, juce::int64 totalBytes, const juce::String& ending)
{
    if (finished)
        return;

    finished = true;
    auto text = describe (bytesSent, totalBytes, std::nullopt);

    if (ending.isNotEmpty())
        text << ", " << ending;

    write (text, true);
}

std::optional<double> TerminalProgressLine::estimateMsLeft (juce::int64 bytesSent, juce::int64 totalBytes, double now) const
{
    const auto elapsed = now - *startTime;
    const auto sentSinceStart = bytesSent - bytesAtStart;

    if (elapsed < estimateAfterMs || sentSinceStart <= 0 || bytesSent >= totalBytes)
        return std::nullopt;

    return (double) (totalBytes - bytesSent) * elapsed / (double) sentSinceStart;
}

juce::String TerminalProgressLine::describe (juce::int64 bytesSent, juce::int64 totalBytes, std::optional<double> msLeft)
{
    // Whole percent, rounded down: 100% only once every byte has gone.
    const auto percent = totalBytes > 0 ? bytesSent * 100 / totalBytes : 0;
    juce::String text;
    text << "Update progress: " << percent << "% (" << bytesSent << " of " << totalBytes << " bytes)";

    if (msLeft.has_value())
    {
        const auto seconds = (juce::int64) std::ceil (*msLeft / 1000.0);
        text << ", " << seconds / 60 << ":" << juce::String (seconds % 60).paddedLeft ('0', 2) << " left";
    }

    return text;
}

void TerminalProgressLine::write (const juce::String& text, bool endLine)
{
    // Back to the line's start; blanks over the rest of a longer line written before.
    const auto padding = juce::jmax (0, longestWritten - text.length());
    longestWritten = juce::jmax (longestWritten, text.length());
    out << '\r' << text.toStdString() << std::string ((size_t) padding, ' ');

    if (endLine)
        out << '\n';

    lastText = text;
    out.flush();
}
