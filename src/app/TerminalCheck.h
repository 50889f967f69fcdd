#pragma once

//==============================================================================
/** Whether the process's standard error is a terminal, the way each platform tells. */
class TerminalCheck final
{
public:
    static bool standardErrorIsTerminal();

private:
    TerminalCheck() = delete;
};
