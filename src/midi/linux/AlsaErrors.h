#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** What a failed ALSA call means to the user whose transfer it ended. */
namespace AlsaErrors
{
    /** A short reason for a negative error code from ALSA ("the device was disconnected"). */
    juce::String describe (int errorCode);

    /** How every refusal of a busy port begins, whoever holds it: people and scripts match it. */
    constexpr const char* inUse = "the MIDI output is in use by another program";

    /** A busy port whose holder is not known. */
    juce::String describeBusy();

    /** A device (a raw MIDI device, the sequencer) this user may not open: says so, which
        device it is, and how Linux grants access. */
    juce::String describeForbidden (const juce::String& what, const juce::String& devicePath);

    /** Makes the library's error handler ours, which prints nothing: a failure reaches the
        user once, in words, where it ends something (alsa-lib would otherwise write each
        failed call to standard error, "ALSA lib seq_hw.c:466:(snd_seq_hw_open) ..."). */
    void silenceLibraryMessages();
} // namespace AlsaErrors
