/*
 * Handles the options that end the program before any window exists, and stores the command line
 * that the framework's factory later hands to Application.
 */
#include "Startup.h"
#include "Application.h"
#include "CommandLineHelp.h"
#include "FirmwareCheck.h"
#include "OutputLister.h"
#include "common/CommandLineOptions.h"
#include "common/UpdateHistory.h"
#include "common/UpdateRecord.h"

namespace
{
    juce::String applicationCommandLine;

    // The framework calls this factory to make the application. It reads applicationCommandLine,
    // so prepareApplication must run first.
    juce::JUCEApplicationBase* createApplication()
    {
        return new Application (applicationCommandLine);
    }
} // namespace

std::optional<int> Startup::runWithoutWindow (const juce::String& commandLine, std::ostream& out, std::ostream& err)
{
    const auto options = CommandLineOptions::parse (commandLine);

    // Help takes precedence over version when both are given. Every branch below returns 0 except
    // the check, whose status comes from FirmwareCheck::run.
    if (options.help || options.version)
    {
        out << (options.help ? CommandLineHelp::usage() : CommandLineHelp::version()).toStdString();
        out.flush();
        return 0;
    }

    if (options.history)
    {
        const auto& record = UpdateRecord::getCurrent();
        UpdateHistory::write (out, record.getOldFile(), record.getFile());
        return 0;
    }

    if (options.listOutputs)
    {
        OutputLister::write (out);
        return 0;
    }

    if (options.check)
        return FirmwareCheck::run (options.fileName, options.hasFile, out, err);

    // No window-free option was given: the caller goes on to start the windowed application.
    return std::nullopt;
}

void Startup::prepareApplication (juce::String commandLine)
{
    applicationCommandLine = std::move (commandLine);
    juce::JUCEApplicationBase::createInstance = &createApplication;
}
