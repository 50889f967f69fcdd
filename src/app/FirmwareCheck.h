#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

//==============================================================================
/**
    What --check does: reads and checks a firmware image exactly as an update would (the
    same file reading, the same refusals) and says what it is, without a window and
    without opening a port.
*/
class FirmwareCheck final
{
public:
    /** path empty: the built-in image. Writes the image's name, size, number of messages
        and SHA-256 to out and returns 0 for the pedal's firmware; writes "Check failed: "
        and the refusal to err and returns 1 otherwise. No message box is shown. */
    static int run (const juce::String& path, bool hasFile, std::ostream& out, std::ostream& err);

private:
    FirmwareCheck() = delete;
};
