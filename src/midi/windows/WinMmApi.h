#pragma once

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

//==============================================================================
/**
    The WinMM calls that a WinMmOutputPort makes on its open port, one virtual each, so
    that a test can stand in for a driver that misbehaves. The system's own is the default.
*/
class WinMmApi
{
public:
    virtual ~WinMmApi() = default;

    virtual MMRESULT open (HMIDIOUT* handle, UINT deviceNumber, HANDLE doneEvent) = 0;
    virtual MMRESULT prepareHeader (HMIDIOUT handle, MIDIHDR* header) = 0;
    virtual MMRESULT longMsg (HMIDIOUT handle, MIDIHDR* header) = 0;
    virtual MMRESULT reset (HMIDIOUT handle) = 0;
    virtual MMRESULT unprepareHeader (HMIDIOUT handle, MIDIHDR* header) = 0;
    virtual MMRESULT close (HMIDIOUT handle) = 0;

    /** WinMM itself. */
    static WinMmApi& system();
};
