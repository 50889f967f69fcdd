/*
 * Linux entry point: when Startup::runWithoutWindow returns a status, the program ends with it.
 * Otherwise a display problem is printed to standard error and the program exits with noDisplay
 * before the framework's runner starts.
 */
#include "DisplayCheck.h"
#include "app/Application.h"
#include "app/Startup.h"
#include "common/CommandLineOptions.h"

#include <iostream>
#include <juce_events/juce_events.h>

extern "C" JUCE_MAIN_FUNCTION
{
    const auto commandLine = CommandLineOptions::fromArguments (argc, argv);

    if (const auto status = Startup::runWithoutWindow (commandLine, std::cout, std::cerr))
        return *status;

    if (const auto problem = DisplayCheck::findProblem(); problem.isNotEmpty())
    {
        std::cerr << problem.toStdString() << std::endl;
        return Application::noDisplay;
    }

    Startup::prepareApplication (commandLine);
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
