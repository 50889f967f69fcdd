#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    What the command line asks for. Options are found by searching the whole text,
    ignoring case, never by splitting it into arguments; nothing is ever rejected.

        --file PATH        the rest of the line is the firmware file (so it comes last)
        --autoupdate       select the output and start the update without the user
        --outputid N       1-based output port, read only together with --autoupdate
        --inputid N        accepted, without effect
        --list-outputs     print the output ports with their numbers and quit
        --output NAME      with --autoupdate: the output port of that name (a quoted
                           NAME may hold blanks)
        --check            check the firmware image (--file's, or the built-in one) and quit
        --help, -h         print the usage and quit
        --version, -V      print the program's and the built-in firmware's versions and quit
        --history          print the record of updates and quit

    The newer options (--output, --check, --history, --help, --version) are looked for only
    in the text before --file: what follows --file is a path, and a file or folder called
    --help is read as one.
*/
class CommandLineOptions final
{
public:
    bool hasFile = false;
    juce::String fileName;
    bool autoUpdate = false;
    int outputId = 1;
    bool outputIdValid = true; // false: --outputid given without a number from 1 up
    bool listOutputs = false;
    bool history = false;

    bool hasOutputId = false;      // --outputid given in any form (with --autoupdate)
    bool hasOutputName = false;    // --output given (with --autoupdate)
    juce::String outputName;       // empty when --output came without a name
    bool check = false;
    bool help = false;
    bool version = false;

    static CommandLineOptions parse (const juce::String& commandLine);

    /** The command line as the program's arguments give it (argv[0] is left out): each
        argument decoded as UTF-8, one containing a blank put in double quotes unless it
        already is, all joined by single blanks. An argument that is not valid UTF-8 is
        taken one byte per character, so that what the user typed still shows. */
    static juce::String fromArguments (int argc, const char* const* argv);

    /** True if text (NUL-terminated) is well-formed UTF-8: no overlong forms, no
        surrogates, nothing above U+10FFFF, no cut sequence. */
    static bool isWellFormedUtf8 (const char* text);

    /** The same test on the size bytes at text, which need no terminating NUL (a NUL among
        them is the character U+0000, well-formed as such). */
    static bool isWellFormedUtf8 (const char* text, size_t size);

    /** Where option first occurs with no letter or digit touching it on either side; -1
        when it does not. */
    static int indexOfWholeWord (const juce::String& text, const juce::String& option);

    /** True if option occurs with no letter or digit touching it on either side. */
    static bool containsWholeWord (const juce::String& text, const juce::String& option);

    /** True if option stands in text as an argument of its own: only blanks or the ends of
        the text on either side (for the short options, which whole-word search would find
        in "--h" or "a -h-b"). Case is ignored. */
    static bool containsArgument (const juce::String& text, const juce::String& option);

    /** Where the argument that begins at from (after any blanks) stands in text: up to the
        next blank, or one quoted string with its quotes. Empty when there is none. */
    static juce::Range<int> findArgument (const juce::String& text, int from);

    /** The argument at the start of text (after any blanks): up to the next blank, or one
        quoted string without its quotes. Empty when there is none. */
    static juce::String readArgument (const juce::String& text);

    /** Reads text the way wcstol does (leading blanks, a sign, decimal digits); 0 without digits. */
    static long readLeadingInteger (const juce::String& text);

    /** text without its enclosing double quotes when it is exactly one quoted string
        ("..." with no quote inside); otherwise text unchanged. */
    static juce::String withoutEnclosingQuotes (const juce::String& text);
};
