#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** A single-instance key of this test alone: test processes run side by side, and beside
    a Firmhold the developer may have open. */
inline juce::String uniqueInstanceKey()
{
    return "Firmhold tests " + juce::String (juce::Time::getHighResolutionTicks()) + " "
           + juce::String (juce::Random::getSystemRandom().nextInt64());
}
