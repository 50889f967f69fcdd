#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Tells the look whether the control with the keyboard focus should show it: only when
    the user is working with the keyboard. A key press in a watched window turns the
    focus mark on; a press of a mouse button anywhere turns it off, so a click that gives
    a control the focus shows nothing new.

    It also completes what the framework leaves out of working a window from the keyboard:
    Tab from a window that holds the focus itself (as it does when it opens) moves the
    focus to its first control (Shift+Tab to its last), and space presses the focused
    button, as Return already does.
*/
class KeyboardFocusTracker final : public juce::KeyListener,
                                   public juce::MouseListener
{
public:
    KeyboardFocusTracker() = default;
    ~KeyboardFocusTracker() override;

    /** Listens to the keys pressed in window (a top-level window) until it or this goes.
        Message thread. */
    void watch (juce::Component& window);

    /** Whether component has the keyboard focus and should be drawn showing it. */
    bool showsFocusOf (const juce::Component& component) const;

    bool isShowingFocus() const noexcept { return showing; }

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void setShowing (bool shouldShow);
    static bool moveFocusIntoWindow (juce::Component& window, bool forwards);

    juce::Array<juce::WeakReference<juce::Component>> watched;
    bool listeningToMouse = false;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardFocusTracker)
};
