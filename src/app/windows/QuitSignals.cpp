#include "app/QuitSignals.h"
#include "protocol/SystemHold.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <mutex>
#include <windows.h>

namespace
{
    /** The handler runs on a thread the system starts for each event; what it reaches is
        guarded here, because the object may be going while an event arrives. */
    std::mutex handlerLock;
    std::function<void()>* installedCallback = nullptr;   // under handlerLock
    bool requestPending = false;                           // under handlerLock

    void deliverOnMessageThread()
    {
        std::function<void()> callback;

        {
            const std::lock_guard<std::mutex> lock (handlerLock);

            if (installedCallback == nullptr || ! requestPending)
                return;

            requestPending = false;
            callback = *installedCallback;
        }

        callback();
    }

    BOOL WINAPI onConsoleEvent (DWORD event)
    {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
            return FALSE;   // log-off and shut-down reach the windows as the system's quit

        {
            const std::lock_guard<std::mutex> lock (handlerLock);

            if (installedCallback == nullptr)
                return FALSE;

            if (! requestPending)
            {
                requestPending = true;
                juce::MessageManager::callAsync (deliverOnMessageThread);
            }
        }

        // The console is going: the system ends the process as soon as this returns (or
        // after its own grace of some seconds). Wait here instead, so that the program
        // finishes its quit and ends with its own exit status, which ends this thread too.
        if (event == CTRL_CLOSE_EVENT)
            ::Sleep (INFINITE);

        return TRUE;
    }

    //==============================================================================
    /**
        A session that wants to end (shutdown, restart for an update, logoff) asks every
        top-level window first. The framework's windows answer as the close button does, which
        would stop a transfer halfway; while a transfer holds the computer, every window of ours
        answers "not now" instead, and the main window tells the user why. Without a transfer
        they answer as the framework does. A session that ends anyway stops the transfer in
        order, as the close button does.

        The framework may build a window's native window anew (its look changes), so the
        windows are looked at again on a timer. Message thread only.
    */
    class SessionEndAnswer final : private juce::Timer
    {
    public:
        explicit SessionEndAnswer (std::function<void()>& quitRequest) : onQuitRequest (quitRequest)
        {
            current = this;
            startTimer (checkIntervalMs);
        }

        ~SessionEndAnswer() override
        {
            stopTimer();
            destroyReason();

            for (auto& [window, previous] : subclassed)
                if (IsWindow (window) && (WNDPROC) GetWindowLongPtrW (window, GWLP_WNDPROC) == &windowProc)
                    SetWindowLongPtrW (window, GWLP_WNDPROC, (LONG_PTR) previous);

            current = nullptr;
        }

    private:
        static constexpr int checkIntervalMs = 200;

        void timerCallback() override
        {
            for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            {
                const auto window = (HWND) juce::ComponentPeer::getPeer (i)->getNativeHandle();

                if (window != nullptr && (GetWindowLongPtrW (window, GWL_STYLE) & WS_CHILD) == 0
                    && (WNDPROC) GetWindowLongPtrW (window, GWLP_WNDPROC) != &windowProc)
                    subclassed[window] = (WNDPROC) SetWindowLongPtrW (window, GWLP_WNDPROC, (LONG_PTR) &windowProc);
            }

            for (auto it = subclassed.begin(); it != subclassed.end();)
                it = IsWindow (it->first) ? std::next (it) : subclassed.erase (it);

            if (! SystemHold::isAnyHeld())
                destroyReason();
        }

        /** The first window the framework made: the main window (the help window is made
            inside it). */
        static HWND mainWindow()
        {
            if (auto* top = juce::TopLevelWindow::getTopLevelWindow (0))
                if (auto* peer = top->getPeer())
                    return (HWND) peer->getNativeHandle();

            return nullptr;
        }

        void createReason()
        {
            if (reasonWindow == nullptr && (reasonWindow = mainWindow()) != nullptr)
                ShutdownBlockReasonCreate (reasonWindow, L"Updating the pedal's firmware");
        }

        void destroyReason()
        {
            if (reasonWindow != nullptr && IsWindow (reasonWindow))
                ShutdownBlockReasonDestroy (reasonWindow);

            reasonWindow = nullptr;
        }

        static LRESULT CALLBACK windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
        {
            auto* self = current;
            const auto previous = self != nullptr ? self->subclassed[window] : nullptr;

            if (self != nullptr && SystemHold::isAnyHeld())
            {
                if (message == WM_QUERYENDSESSION)
                {
                    self->createReason();
                    return FALSE;
                }

                // The session ends now, whatever we said: the transfer stops after its message,
                // and its thread has ended by itself when this returns.
                if (message == WM_ENDSESSION && wParam != FALSE)
                {
                    self->onQuitRequest();
                    return 0;
                }
            }

            return previous != nullptr ? CallWindowProcW (previous, window, message, wParam, lParam)
                                       : DefWindowProcW (window, message, wParam, lParam);
        }

        static inline SessionEndAnswer* current = nullptr;

        std::function<void()>& onQuitRequest;
        std::map<HWND, WNDPROC> subclassed;
        HWND reasonWindow = nullptr;
    };
} // namespace

//==============================================================================
struct QuitSignals::Pimpl
{
    explicit Pimpl (std::function<void()> callback)
        : onQuitRequest (std::move (callback))
    {
        {
            const std::lock_guard<std::mutex> lock (handlerLock);
            installedCallback = &onQuitRequest;
        }

        ::SetConsoleCtrlHandler (onConsoleEvent, TRUE);
    }

    ~Pimpl()
    {
        sessionEnd = nullptr;
        ::SetConsoleCtrlHandler (onConsoleEvent, FALSE);

        const std::lock_guard<std::mutex> lock (handlerLock);
        installedCallback = nullptr;
        requestPending = false;
    }

    std::function<void()> onQuitRequest;
    std::unique_ptr<SessionEndAnswer> sessionEnd = std::make_unique<SessionEndAnswer> (onQuitRequest);
};

QuitSignals::QuitSignals (std::function<void()> onQuitRequest)
    : pimpl (std::make_unique<Pimpl> (std::move (onQuitRequest)))
{
}

QuitSignals::~QuitSignals() = default;
