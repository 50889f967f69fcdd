#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Finds the output port that a name given on the command line (--output NAME) stands for.

    A port number moves when a device is plugged in or leaves; a name stays with its device.
    The port whose name is the name, ignoring case, is taken; failing that, the only port
    whose name contains it. Anything else (no such port, several) is refused with the
    ports there are, or the ones that matched, so the user can name one better.
*/
class OutputNameMatcher final
{
public:
    struct Match
    {
        int outputId = 0;     ///< 1-based, as the selector and --list-outputs number the ports; 0 on failure
        juce::String failure; ///< why no port was chosen, for "Update failed: "; empty on success
    };

    /** portNames: the output ports in the selector's order. */
    static Match find (const juce::StringArray& portNames, const juce::String& wanted);

private:
    static juce::String describe (const juce::StringArray& portNames, const juce::Array<int>& indices);

    OutputNameMatcher() = delete;
};
