#include "common/UpdateRecord.h"

juce::File UpdateRecord::defaultFolder()
{
    // The XDG base directories: a relative XDG_STATE_HOME is to be ignored.
    const auto stateHome = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});

    if (juce::File::isAbsolutePath (stateHome))
        return juce::File (stateHome).getChildFile ("firmhold");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state/firmhold");
}
