#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    What --help and --version print: the usage of every option, and the program's version
    with the built-in firmware's.
*/
class CommandLineHelp final
{
public:
    /** The usage, lines ending in '\n'. */
    static juce::String usage();

    /** "Firmhold by Quillon 1.0" and the built-in firmware's version and revision. */
    static juce::String version();

private:
    CommandLineHelp() = delete;
};
