/*
 * Answers whether standard error is a terminal by asking whether it reaches a console.
 */
#include "ParentConsole.h"
#include "app/TerminalCheck.h"

bool TerminalCheck::standardErrorIsTerminal()
{
    return ParentConsole::standardErrorIsConsole();
}
