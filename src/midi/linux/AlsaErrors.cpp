#include "AlsaErrors.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace
{
    void ignoreLibraryMessage (const char*, int, const char*, int, const char*, ...) {}

    juce::String userName()
    {
        if (const auto* entry = getpwuid (getuid()); entry != nullptr && entry->pw_name != nullptr)
            return juce::String::fromUTF8 (entry->pw_name);

        return "USER";
    }
} // namespace

juce::String AlsaErrors::describe (int errorCode)
{
    switch (-errorCode)
    {
        case ENODEV:
        case ENXIO:
        case ENOENT:
            return "the device was disconnected";

        case EIO:
            // A drain that timed out: the device stopped taking bytes.
            return "the device stopped taking data";

        case EBUSY:
            return describeBusy();

        default:
            return "the MIDI output reported an error (" + juce::String (snd_strerror (errorCode)) + ")";
    }
}

juce::String AlsaErrors::describeBusy()
{
    return juce::String (inUse) + " (quit any MIDI application and try again)";
}

juce::String AlsaErrors::describeForbidden (const juce::String& what, const juce::String& devicePath)
{
    // Linux grants the sound devices to the user of the seat's desktop session (logind's
    // access lists) and to members of the audio group; a login over SSH, a second user or a
    // service has neither until the group is given.
    return "this user may not use " + what + " (permission denied on " + devicePath
           + "): Linux gives the user of the desktop session at this computer access to its MIDI devices; "
             "anyone else needs to be in the audio group (sudo usermod -aG audio "
           + userName() + ", then log in again)";
}

void AlsaErrors::silenceLibraryMessages()
{
    snd_lib_error_set_handler (ignoreLibraryMessage);
}
