/*
 * Builds the texts that --help and --version print. Both include the built-in image's version and
 * revision, which are read afresh from a default-constructed firmware image on each call.
 */
#include "CommandLineHelp.h"
#include "firmware/FirmwareImage.h"

namespace
{
    // Constructing the image with no path gives the one built into the program. The result is its
    // version, " - R" and its revision; for example, version text V with revision 7 gives "V -
    // R7".
    juce::String builtInVersion()
    {
        const FirmwareImage builtIn;
        return builtIn.getVersion() + " - R" + juce::String (builtIn.getRevision());
    }
} // namespace

juce::String CommandLineHelp::usage()
{
    // One string joined from literal pieces around builtInVersion(), so the built-in version sits
    // inside the sentence about opening without options. The exit status numbers listed at the end
    // are the values of Application::ExitStatus (0, 1, 2, 3), so the two must be changed together.
    // fileNotLoaded shares 1 with updateFailed.
    return "Usage: Firmhold [OPTION]... [--file PATH]\n"
           "Installs firmware into the Corvane Chorus guitar pedal over MIDI. Without options the\n"
           "window opens with the built-in firmware (" +
           builtInVersion() + ").\n"
                              "\n"
                              "  --file PATH      install the SysEx image in PATH instead of the built-in one;\n"
                              "                   everything after --file is the path, so it comes last\n"
                              "  --autoupdate     select the output and start the update at once, ask nothing\n"
                              "                   and quit when it has ended\n"
                              "  --output NAME    with --autoupdate: the MIDI output named NAME (any case), or\n"
                              "                   else the only one whose name contains NAME\n"
                              "  --outputid N     with --autoupdate: the N-th MIDI output (1 is the first);\n"
                              "                   without --output or --outputid, the first\n"
                              "  --list-outputs   print the MIDI outputs, \"N<TAB>name\" a line, and exit\n"
                              "  --check          check the image (--file's, or the built-in one) as an update\n"
                              "                   would, print what it is and exit; no window, no port opened\n"
                              "  --history        print the record of every update (oldest first) and exit\n"
                              "  -h, --help       print this help and exit\n"
                              "  -V, --version    print the version and exit\n"
                              "\n"
                              "Options ignore case and may come in any order, --file last.\n"
                              "With --autoupdate and standard error a terminal, the progress is shown there.\n"
                              "\n"
                              "Exit status: 0 the update completed (or the window was closed, or an option above\n"
                              "printed what it was asked); 1 the update failed or could not start, or --check\n"
                              "refused the image (the reason is on standard error); 2 Firmhold ended before the\n"
                              "update completed; 3 no graphical display.\n";
}

// Two lines, each ending in '\n': the first is the application's name and version as the build
// defines them, and the second is the built-in firmware's version and revision from
// builtInVersion().
juce::String CommandLineHelp::version()
{
    return juce::String (JUCE_APPLICATION_NAME_STRING) + " " + JUCE_APPLICATION_VERSION_STRING + "\n" + "built-in firmware: Corvane Chorus " + builtInVersion() + "\n";
}
