#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvalis
{

// The window's sliders react only where they are drawn, so a stray click in
// the panel space around them changes nothing. Shift- or Ctrl-dragging moves
// them ten times finer; the arrow keys step them, Page Up and Page Down by
// ten steps, Home and End to the ends. Enter asks for a typed value and a
// right-click for the control's menu; neither moves the slider itself.
class ControlSlider : public juce::Slider
{
public:
    ControlSlider();

    // How many steps the arrow keys take over the whole range.
    static constexpr double keySteps = 100.0;
    static constexpr double fineDragDivisor = 10.0;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    std::function<void()> onEnterValue;
    std::function<void()> onContextMenu;

protected:
    // How many pixels of pointer movement sweep the whole range in a normal drag.
    virtual double pixelsForFullRange() const = 0;
    // Movement along the drag direction since the last event, positive upwards (or rightwards).
    virtual float dragDistance (juce::Point<float> from, juce::Point<float> to) const = 0;

private:
    static bool isFine (const juce::MouseEvent& e) noexcept;
    void stepBy (double proportion);

    // A press of the menu button: it and its drag and release are the menu's, not the slider's.
    bool menuPress = false;
    bool fineDragging = false;
    double fineProportion = 0.0;
    juce::Point<float> lastDragPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlSlider)
};

// A vertical fader: the thumb follows the pointer over the whole travel; only
// the column of its thumb (28 pixels wide) takes the mouse.
class FaderSlider final : public ControlSlider
{
public:
    FaderSlider();

    static constexpr int hitHalfWidth = 14;

    bool hitTest (int x, int y) override;

private:
    double pixelsForFullRange() const override;
    float dragDistance (juce::Point<float> from, juce::Point<float> to) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaderSlider)
};

// A rotary knob dragged up or right to turn it; only its drawn circle takes
// the mouse, and it lights up while the pointer is over it.
class KnobSlider final : public ControlSlider
{
public:
    KnobSlider();

    bool hitTest (int x, int y) override;

    // The radius of the drawn knob (value arc included) in a component of this size.
    static float drawnRadius (int width, int height) noexcept;

private:
    double pixelsForFullRange() const override;
    float dragDistance (juce::Point<float> from, juce::Point<float> to) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobSlider)
};

} // namespace orvalis
