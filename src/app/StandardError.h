#pragma once

#include <ostream>

//==============================================================================
/**
    Where an unattended update shows its progress: standard error, when that is a
    terminal. Lines for a log (a file, a pipe) stay as they are; a terminal also gets the
    progress line.

    The default is the process's own standard error; tests install their own, so that
    whether a run sees a terminal does not depend on how the tests were started.
*/
class StandardError
{
public:
    virtual ~StandardError() = default;

    /** Whether a person is watching: a terminal (on Windows, the console of the command
        prompt that started Firmhold). */
    virtual bool isTerminal() = 0;

    virtual std::ostream& getStream() = 0;

    /** The one in force: the one last installed, or the process's own. */
    static StandardError& getCurrent();

    /** Installs one (not owned); nullptr restores the process's own. Message thread only. */
    static void setCurrent (StandardError* newStandardError);
};
