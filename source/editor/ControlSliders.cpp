/*
 * Turns mouse and key input into slider values by two routes: a plain drag is left to
 * juce::Slider, while a fine drag is worked out here from the pointer's movement. mouseDown picks
 * the route, mouseDrag may switch it midway and mouseUp ends either one; menuPress, fineDragging,
 * fineProportion and lastDragPosition carry the state between them. The fader and the knob supply
 * the geometry: which points take the mouse, how many pixels span the range and which direction
 * raises the value.
 */
#include "ControlSliders.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvalis
{

namespace
{
// The same event as given, at another position and with other modifiers.
juce::MouseEvent withPositionAndModifiers (const juce::MouseEvent& e, juce::Point<float> position,
                                           juce::ModifierKeys mods)
{
    return juce::MouseEvent (e.source, position, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                             e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
                             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
}
} // namespace

ControlSlider::ControlSlider() { setWantsKeyboardFocus (true); }

bool ControlSlider::isFine (const juce::MouseEvent& e) noexcept { return e.mods.isShiftDown() || e.mods.isCtrlDown(); }

void ControlSlider::mouseDown (const juce::MouseEvent& e)
{
    // Assigned on every press, so a flag left by a press whose release never came cannot swallow
    // the next drag. On macOS a Ctrl-click counts as a menu click too, so there it takes this
    // branch and not the fine drag.
    menuPress = e.mods.isPopupMenu();
    if (menuPress)
    {
        if (onContextMenu != nullptr)
            onContextMenu();
        return;
    }

    fineDragging = isFine (e) && isEnabled();
    lastDragPosition = e.position;

    if (! fineDragging)
    {
        juce::Slider::mouseDown (e);
        return;
    }

    // Opens the drag (and with it the host's change gesture) without moving the
    // value: a velocity-mode press that has not travelled yet changes nothing.
    fineProportion = valueToProportionOfLength (getValue());
    // Ctrl is JUCE's default key for swapping a slider into velocity mode, so a Shift press is
    // passed on as a Ctrl press. Alt is removed because an Alt-click can reset a JUCE slider to
    // its double-click value.
    const auto mods = e.mods.withoutFlags (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier)
                          .withFlags (juce::ModifierKeys::ctrlModifier);
    juce::Slider::mouseDown (withPositionAndModifiers (e, e.position, mods));
}

void ControlSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || menuPress)
        return;

    // With 200 pixels for the range, 10 pixels of movement add 10 / (200 * 10) = 0.005 of it. The
    // clamp drops any overshoot, so turning back at an end takes effect at once.
    if (isFine (e))
    {
        // The modifier can also go down in the middle of a normal drag; the fine drag then takes
        // over from the value reached so far.
        if (! fineDragging)
            fineProportion = valueToProportionOfLength (getValue());
        fineDragging = true;

        // Accumulated unsnapped, so slow movements still add up to whole steps.
        fineProportion = std::clamp (fineProportion
                                         + static_cast<double> (dragDistance (lastDragPosition, e.position))
                                               / (pixelsForFullRange() * fineDragDivisor),
                                     0.0, 1.0);
        lastDragPosition = e.position;
        setValue (proportionOfLengthToValue (fineProportion), juce::sendNotificationSync);
        return;
    }

    // Kept up in normal drags as well, so a switch to fine measures from the last event and the
    // value does not jump.
    lastDragPosition = e.position;
    if (fineDragging)
    {
        // Back to a normal drag: it starts from here rather than from the press.
        fineDragging = false;
        juce::Slider::mouseDown (e);
        return;
    }
    juce::Slider::mouseDrag (e);
}

void ControlSlider::mouseUp (const juce::MouseEvent& e)
{
    // No gesture was opened for a menu press, so its release must not reach juce::Slider::mouseUp.
    if (std::exchange (menuPress, false))
        return;
    fineDragging = false;
    juce::Slider::mouseUp (e);
}

bool ControlSlider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false hands the key on to the parent components, so shortcuts still work while a
    // slider has the focus.
    if (! isEnabled() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if (key == juce::KeyPress (juce::KeyPress::returnKey) && onEnterValue != nullptr)
    {
        onEnterValue();
        return true;
    }

    // An arrow key moves 1/100 of the range, or 1/1000 with Shift; the page keys move ten times
    // that.
    const double step = (mods.isShiftDown() ? 1.0 / fineDragDivisor : 1.0) / keySteps;
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        stepBy (step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        stepBy (-step);
    else if (code == juce::KeyPress::pageUpKey)
        stepBy (10.0 * step);
    else if (code == juce::KeyPress::pageDownKey)
        stepBy (-10.0 * step);
    else if (code == juce::KeyPress::homeKey)
        setValue (getMinimum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::endKey)
        setValue (getMaximum(), juce::sendNotificationSync);
    else
        return false;
    return true;
}

void ControlSlider::stepBy (double proportion)
{
    // Works on the position along the travel, so steps are even there on a skewed range too. The
    // grid is 1/1000, the Shift step: 0.5034 plus 0.01 gives 0.5134, which lands on 0.513.
    const double now = valueToProportionOfLength (getValue());
    // Steps land on the grid of whole steps, so a value set by the mouse comes back onto it.
    const double steps = std::round ((now + proportion) * keySteps * fineDragDivisor) / (keySteps * fineDragDivisor);
    setValue (proportionOfLengthToValue (std::clamp (steps, 0.0, 1.0)), juce::sendNotificationSync);
}

//==============================================================================
FaderSlider::FaderSlider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

// Doubling both sides keeps the centre of an odd width exact in integers: at width 41, columns 7
// to 34 take the mouse. The height is not tested.
bool FaderSlider::hitTest (int x, int) { return std::abs (2 * x - getWidth()) <= 2 * hitHalfWidth; }

double FaderSlider::pixelsForFullRange() const
{
    // The minimum sits at the bottom, where y is larger, so the difference is positive. The floor
    // of 1 keeps mouseDrag from dividing by zero when there is no travel.
    return std::max (1.0, static_cast<double> (getPositionOfValue (getMinimum()) - getPositionOfValue (getMaximum())));
}

float FaderSlider::dragDistance (juce::Point<float> from, juce::Point<float> to) const { return from.y - to.y; }

//==============================================================================
KnobSlider::KnobSlider()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRepaintsOnMouseActivity (true);
}

// A 60 by 50 component gives (50 - 8) / 2 + 1 = 22; one with a side of 8 or less still gives 1.
float KnobSlider::drawnRadius (int width, int height) noexcept
{
    // The knob is drawn in the area shrunk by 4 on every side; its value arc's
    // glow reaches 0.75 pixels beyond that radius.
    return static_cast<float> (std::max (std::min (width, height) - 8, 0)) / 2.0f + 1.0f;
}

bool KnobSlider::hitTest (int x, int y)
{
    // The half moves from the pixel's corner to its centre, so the circle is symmetrical.
    const float dx = static_cast<float> (x) + 0.5f - static_cast<float> (getWidth()) / 2.0f;
    const float dy = static_cast<float> (y) + 0.5f - static_cast<float> (getHeight()) / 2.0f;
    const float r = drawnRadius (getWidth(), getHeight());
    return dx * dx + dy * dy <= r * r;
}

double KnobSlider::pixelsForFullRange() const { return static_cast<double> (std::max (1, getMouseDragSensitivity())); }

float KnobSlider::dragDistance (juce::Point<float> from, juce::Point<float> to) const
{
    // Both axes add up: 3 pixels right and 4 up count as 7, while equal moves right and down
    // cancel out.
    return (to.x - from.x) + (from.y - to.y);
}

} // namespace orvalis
