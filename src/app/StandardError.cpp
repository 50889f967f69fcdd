/*
 * Returns the installed StandardError if there is one, else a function-local object that wraps the
 * process's std::cerr.
 */
#include "StandardError.h"
#include "TerminalCheck.h"

#include <iostream>

namespace
{
    struct ProcessStandardError final : public StandardError
    {
        bool isTerminal() override { return TerminalCheck::standardErrorIsTerminal(); }
        std::ostream& getStream() override { return std::cerr; }
    };

    StandardError* installed = nullptr;
} // namespace

StandardError& StandardError::getCurrent()
{
    static ProcessStandardError processStandardError;
    // Null means nothing is installed, so setCurrent (nullptr) brings back the process's own.
    return installed != nullptr ? *installed : processStandardError;
}

void StandardError::setCurrent (StandardError* newStandardError)
{
    installed = newStandardError;
}
