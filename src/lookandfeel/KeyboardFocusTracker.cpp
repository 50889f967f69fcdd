/*
 * Decides when the keyboard focus is shown. watch() adds this tracker as a key listener on each
 * window, and adds it once as a global mouse listener. keyPressed() turns showing on and
 * mouseDown() turns it off, both through setShowing(), which repaints the focused component only
 * on a change. keyPressed() also moves Tab into a window that holds the focus itself, and turns
 * space into a click on the focused button.
 */
#include "KeyboardFocusTracker.h"

KeyboardFocusTracker::~KeyboardFocusTracker()
{
    // Windows already deleted read as nullptr through their weak references and are skipped.
    for (auto& window : watched)
        if (window != nullptr)
            window->removeKeyListener (this);

    if (listeningToMouse)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void KeyboardFocusTracker::watch (juce::Component& window)
{
    window.addKeyListener (this);
    watched.add (&window);

    // The global mouse listener is added only on the first watch(), so the destructor removes it
    // exactly once.
    if (! listeningToMouse)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        listeningToMouse = true;
    }
}

bool KeyboardFocusTracker::showsFocusOf (const juce::Component& component) const
{
    return showing && component.hasKeyboardFocus (false);
}

bool KeyboardFocusTracker::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Only keys no control took reach here; any of them says the keyboard is in use.
    setShowing (true);

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Tab moves the focus into the window only when nothing holds the focus or the window itself
    // does; from a control, this returns false.
    if (key.isKeyCode (juce::KeyPress::tabKey) && originatingComponent != nullptr && (focused == nullptr || focused == originatingComponent))
        return moveFocusIntoWindow (*originatingComponent, ! key.getModifiers().isShiftDown());

    if (key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        if (auto* button = dynamic_cast<juce::Button*> (focused); button != nullptr && button->isEnabled())
        {
            button->triggerClick();
            return true;
        }
    }

    return false;
}

bool KeyboardFocusTracker::moveFocusIntoWindow (juce::Component& window, bool forwards)
{
    // The framework moves the focus among siblings only: from the window itself, which has
    // no parent, Tab would go nowhere.
    auto traverser = window.createKeyboardFocusTraverser();

    if (traverser == nullptr)
        return false;

    // The traverser lists the window's focusable components in traversal order, so front() is the
    // first control and back() the last.
    const auto all = traverser->getAllComponents (&window);

    if (all.empty())
        return false;

    (forwards ? all.front() : all.back())->grabKeyboardFocus();
    return true;
}

void KeyboardFocusTracker::mouseDown (const juce::MouseEvent&)
{
    setShowing (false);
}

void KeyboardFocusTracker::setShowing (bool shouldShow)
{
    // An unchanged state repaints nothing.
    if (showing == shouldShow)
        return;

    showing = shouldShow;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->repaint();
}
