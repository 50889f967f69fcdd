/*
 * Standard error counts as a terminal when isatty says its descriptor is one.
 */
#include "app/TerminalCheck.h"

#include <unistd.h>

bool TerminalCheck::standardErrorIsTerminal()
{
    return isatty (STDERR_FILENO) == 1;
}
