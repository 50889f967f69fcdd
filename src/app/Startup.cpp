#include "Startup.h"
#include "Application.h"
#include "OutputLister.h"
#include "common/CommandLineOptions.h"
#include "common/UpdateHistory.h"
#include "common/UpdateRecord.h"

namespace
{
    juce::String applicationCommandLine;

    juce::JUCEApplicationBase* createApplication()
    {
        return new Application (applicationCommandLine);
    }
} // namespace

std::optional<int> Startup::runWithoutWindow (const juce::String& commandLine, std::ostream& out)
{
    if (CommandLineOptions::parse (commandLine).history)
    {
        const auto& record = UpdateRecord::getCurrent();
        UpdateHistory::write (out, record.getOldFile(), record.getFile());
        return 0;
    }

    if (CommandLineOptions::parse (commandLine).listOutputs)
    {
        OutputLister::write (out);
        return 0;
    }

    return std::nullopt;
}

void Startup::prepareApplication (juce::String commandLine)
{
    applicationCommandLine = std::move (commandLine);
    juce::JUCEApplicationBase::createInstance = &createApplication;
}
