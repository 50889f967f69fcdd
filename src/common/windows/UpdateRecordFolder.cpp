#include "common/UpdateRecord.h"

juce::File UpdateRecord::defaultFolder()
{
    // Local, not roaming: the record tells of this machine's updates.
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData).getChildFile ("Firmhold");
}
