/*
 * Prints every MIDI output numbered from 1 in the provider's order, and explains an empty list on
 * the error stream.
 */
#include "OutputLister.h"
#include "midi/MidiPortProvider.h"

#include <iostream>

void OutputLister::write (std::ostream& out, std::ostream& errors)
{
    auto& provider = MidiPortProvider::getCurrent();
    int number = 0;

    for (const auto& device : provider.getOutputDevices())
        out << ++number << '\t' << device.name.toStdString() << '\n';

    out.flush();

    // A zero count means no line was printed. A reason is written only if the provider gives one.
    if (number == 0)
        if (const auto why = provider.whyNoOutputs(); why.isNotEmpty())
            errors << "No MIDI outputs: " << why.toStdString() << std::endl;
}

void OutputLister::write (std::ostream& out)
{
    write (out, std::cerr);
}
