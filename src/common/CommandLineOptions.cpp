#include "CommandLineOptions.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>

int CommandLineOptions::indexOfWholeWord (const juce::String& text, const juce::String& option)
{
    auto touches = [&text] (int index)
    {
        return index >= 0 && index < text.length()
               && juce::CharacterFunctions::isLetterOrDigit (text[index]);
    };

    for (int start = text.indexOfIgnoreCase (option); start >= 0;
         start = text.indexOfIgnoreCase (start + 1, option))
    {
        if (! touches (start - 1) && ! touches (start + option.length()))
            return start;
    }

    return -1;
}

bool CommandLineOptions::containsWholeWord (const juce::String& text, const juce::String& option)
{
    return indexOfWholeWord (text, option) >= 0;
}

bool CommandLineOptions::containsArgument (const juce::String& text, const juce::String& option)
{
    auto isBlankAt = [&text] (int index)
    {
        return index < 0 || index >= text.length() || juce::CharacterFunctions::isWhitespace (text[index]);
    };

    for (int start = text.indexOfIgnoreCase (option); start >= 0;
         start = text.indexOfIgnoreCase (start + 1, option))
    {
        if (isBlankAt (start - 1) && isBlankAt (start + option.length()))
            return true;
    }

    return false;
}

juce::Range<int> CommandLineOptions::findArgument (const juce::String& text, int from)
{
    auto start = juce::jmax (0, from);

    while (start < text.length() && juce::CharacterFunctions::isWhitespace (text[start]))
        ++start;

    if (text[start] == '"')
    {
        const auto closing = text.indexOfChar (start + 1, '"');
        return { start, closing > start ? closing + 1 : text.length() };
    }

    const auto blank = text.indexOfAnyOf (" \t\r\n", start);
    return { start, blank >= 0 ? blank : text.length() };
}

juce::String CommandLineOptions::readArgument (const juce::String& text)
{
    const auto span = findArgument (text, 0);
    const auto argument = text.substring (span.getStart(), span.getEnd());

    if (! argument.startsWithChar ('"'))
        return argument;

    return argument.endsWithChar ('"') && argument.length() > 1 ? argument.substring (1, argument.length() - 1)
                                                                : argument.substring (1);
}

long CommandLineOptions::readLeadingInteger (const juce::String& text)
{
    // The wide-character conversion of the C runtime, including its leading-blank and sign
    // rules; errno is not consulted: an out-of-range value saturates and is clamped below.
    const std::wstring wide = text.toWideCharPointer();
    return std::wcstol (wide.c_str(), nullptr, 10);
}

CommandLineOptions CommandLineOptions::parse (const juce::String& commandLine)
{
    CommandLineOptions options;

    const juce::String fileOption ("--file");
    options.hasFile = containsWholeWord (commandLine, fileOption);

    // What follows --file is its path, whatever it looks like: the newer options are read
    // from the text before it only.
    auto beforeFile = commandLine;

    if (options.hasFile)
    {
        const auto fileIndex = commandLine.indexOfIgnoreCase (fileOption);
        options.fileName = withoutEnclosingQuotes (commandLine.substring (fileIndex + fileOption.length()).trim());
        beforeFile = commandLine.substring (0, fileIndex);
    }

    // --output's name is a port's, never an option: a port called "Pedal -V" asks for no
    // version. Blanked out, it is no part of the text the other options are looked for in.
    const juce::String nameOption ("--output");
    const auto nameIndex = indexOfWholeWord (beforeFile, nameOption);
    const auto afterName = nameIndex + nameOption.length();
    const auto nameSpan = nameIndex >= 0 && juce::CharacterFunctions::isWhitespace (beforeFile[afterName])
                              ? findArgument (beforeFile, afterName)
                              : juce::Range<int>();
    const auto nameText = beforeFile.substring (nameSpan.getStart(), nameSpan.getEnd());
    const auto isName = nameSpan.getLength() > 0 && ! readArgument (nameText).startsWith ("--");
    const auto optionText = isName ? beforeFile.replaceSection (nameSpan.getStart(), nameSpan.getLength(),
                                                                juce::String::repeatedString (" ", nameSpan.getLength()))
                                   : beforeFile;

    options.help = containsWholeWord (optionText, "--help") || containsArgument (optionText, "-h");
    options.version = containsWholeWord (optionText, "--version") || containsArgument (optionText, "-V");
    options.check = containsWholeWord (optionText, "--check");
    options.history = containsWholeWord (optionText, "--history");

    options.autoUpdate = containsWholeWord (commandLine, "--autoupdate");
    options.listOutputs = containsWholeWord (commandLine, "--list-outputs");


    if (options.autoUpdate)
    {
        const juce::String outputOption ("--outputid ");
        const auto index = commandLine.indexOfIgnoreCase (outputOption);

        if (index >= 0)
        {
            const auto value = readLeadingInteger (commandLine.substring (index + outputOption.length()));
            options.outputId = (int) juce::jlimit (1L, (long) INT_MAX, value);
            options.outputIdValid = value >= 1;
        }

        // "--outputid=4", "--outputid2", "--outputid" at the end, "--outputid 0" or
        // "--outputid x" read as 1 and would send the firmware to whatever port comes first.
        if (index < 0 && commandLine.containsIgnoreCase ("--outputid"))
            options.outputIdValid = false;

        options.hasOutputId = index >= 0 || commandLine.containsIgnoreCase ("--outputid");

        // Whole-word, so "--outputid" is never taken for it. The name is the next argument;
        // one with blanks comes quoted (fromArguments quotes it). "--output=NAME" is not read
        // as a name: the name follows a blank. Nor is the next option: "--output --file x.syx"
        // names no port.
        options.hasOutputName = nameIndex >= 0;

        if (isName)
            options.outputName = readArgument (nameText);
    }

    return options;
}

juce::String CommandLineOptions::withoutEnclosingQuotes (const juce::String& text)
{
    // A launcher or script hands a path with blanks over as one argument, and the command
    // line then carries it in quotes. Anything less plain than one quoted string is left
    // alone, so an unquoted path reads exactly as it always did.
    const auto length = text.length();

    if (length >= 2 && text[0] == '"' && text[length - 1] == '"'
        && ! text.substring (1, length - 1).containsChar ('"'))
        return text.substring (1, length - 1);

    return text;
}

bool CommandLineOptions::isWellFormedUtf8 (const char* text)
{
    return isWellFormedUtf8 (text, std::strlen (text));
}

bool CommandLineOptions::isWellFormedUtf8 (const char* text, size_t size)
{
    // RFC 3629's form, stricter than the framework's own test: that one lets overlong forms
    // (C0 80 for U+0000) and surrogates through, and the framework's strings then measure
    // and copy such text differently (a write past the end of their storage).
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    const auto* const end = bytes + size;

    while (bytes != end)
    {
        const auto lead = *bytes++;

        if (lead < 0x80)
            continue;

        int extra = 0;

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3;
        else
            return false;

        // A sequence cut by the end of the text.
        if (end - bytes < extra)
            return false;

        // The first continuation byte's range is narrower after these four leads: no overlong
        // form, no surrogate, nothing above U+10FFFF.
        const unsigned char low = lead == 0xe0 ? 0xa0 : (lead == 0xf0 ? 0x90 : 0x80);
        const unsigned char high = lead == 0xed ? 0x9f : (lead == 0xf4 ? 0x8f : 0xbf);

        for (int i = 0; i < extra; ++i, ++bytes)
        {
            const auto first = i == 0;

            if (*bytes < (first ? low : 0x80) || *bytes > (first ? high : 0xbf))
                return false;
        }
    }

    return true;
}

juce::String CommandLineOptions::fromArguments (int argc, const char* const* argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
    {
        const char* const raw = argv[i];
        juce::String argument;

        if (isWellFormedUtf8 (raw))
        {
            argument = juce::String::fromUTF8 (raw);
        }
        else
        {
            for (auto* byte = raw; *byte != 0; ++byte)
                argument += juce::String::charToString ((juce::juce_wchar) (unsigned char) *byte);
        }

        // The same form the framework builds, so --file's quote rule holds everywhere.
        if (argument.containsChar (' ') && ! argument.isQuotedString())
            argument = argument.quoted ('"');

        arguments.add (argument);
    }

    return arguments.joinIntoString (" ").trim();
}
