/*
 * Forwards each WinMmApi call straight to the matching WinMM function, adding sizeof (MIDIHDR) for
 * header calls, and gives out one shared instance.
 */
#include "WinMmApi.h"

namespace
{
    struct SystemWinMm final : WinMmApi
    {
        MMRESULT open (HMIDIOUT* handle, UINT deviceNumber, HANDLE doneEvent) override
        {
            // CALLBACK_EVENT has the driver signal doneEvent instead of calling back.
            return midiOutOpen (handle, deviceNumber, (DWORD_PTR) doneEvent, 0, CALLBACK_EVENT);
        }

        MMRESULT prepareHeader (HMIDIOUT handle, MIDIHDR* header) override { return midiOutPrepareHeader (handle, header, sizeof (MIDIHDR)); }
        MMRESULT longMsg (HMIDIOUT handle, MIDIHDR* header) override { return midiOutLongMsg (handle, header, sizeof (MIDIHDR)); }
        MMRESULT reset (HMIDIOUT handle) override { return midiOutReset (handle); }
        MMRESULT unprepareHeader (HMIDIOUT handle, MIDIHDR* header) override { return midiOutUnprepareHeader (handle, header, sizeof (MIDIHDR)); }
        MMRESULT close (HMIDIOUT handle) override { return midiOutClose (handle); }
    };
} // namespace

WinMmApi& WinMmApi::system()
{
    // Built once on first call and kept until program exit, so returned references stay valid.
    static SystemWinMm winMm;
    return winMm;
}
