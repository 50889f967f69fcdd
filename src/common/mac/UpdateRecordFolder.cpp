/*
 * Puts the user's record in a folder under Application Support.
 */
#include "common/UpdateRecord.h"

juce::File UpdateRecord::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Application Support/Firmhold");
}
