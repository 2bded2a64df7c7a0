/*
 * Joins a slider, its caption and its value read-out into one control and routes their events to a
 * shared value field and menu. The constructor wires the callbacks, but value entry and the menu
 * need a parameter, which bindTo looks up by ID. Label presses arrive through mouse listeners,
 * slider requests through its callbacks, and both end in openValueEntry or showMenu. The fader and
 * knob subclasses add colours, layout and, for the knob, its rotary sweep and a dimmed state.
 */
#include "LabelledControls.h"

#include "ControlTooltips.h"
#include "style/Palette.h"

#include <initializer_list>
#include <utility>

namespace orvalis
{

namespace
{
constexpr float captionHeight = 11.0f;

void styleLabel (juce::Label& label, const juce::String& text, std::uint32_t colour, float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, palette::colour (colour));
    label.setFont (palette::font (height));
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

// The id pointer is stored, not copied, so the string must outlive the control.
template <typename SliderType>
LabelledControl<SliderType>::LabelledControl (const char* id, const char* captionText, std::uint32_t captionColour,
                                              float valueHeight)
    : parameterId (id)
{
    // Only the control and its labels take the mouse, never the space between them.
    setInterceptsMouseClicks (false, true);

    styleLabel (caption, captionText, captionColour, captionHeight);
    styleLabel (value, {}, palette::textBright, valueHeight);
    addAndMakeVisible (slider);
    addAndMakeVisible (caption);
    addAndMakeVisible (value);
    // Unlike the three above, the field is added without being made visible.
    addChildComponent (entry);

    slider.onEnterValue = [this] { openValueEntry(); };
    slider.onContextMenu = [this] { showMenu(); };
    // Looks at the parameter when text is committed, so it can be set up before bindTo has run.
    entry.onCommit = [this] (const juce::String& text)
    {
        if (parameter != nullptr)
            enterTypedValue (*parameter, text);
    };
    caption.addMouseListener (this, false);
    value.addMouseListener (this, false);
}

template <typename SliderType> void LabelledControl<SliderType>::bindTo (juce::AudioProcessorValueTreeState& tree)
{
    parameter = tree.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);
    slider.setTitle (parameter->getName (64));
    const auto tip = tooltips::forParameter (parameterId);
    for (auto* client : std::initializer_list<juce::SettableTooltipClient*> { &slider, &caption, &value })
        client->setTooltip (tip);
}

template <typename SliderType> void LabelledControl<SliderType>::openValueEntry()
{
    // A dimmed knob has its slider disabled, so clicking its read-out, which stays enabled itself,
    // opens nothing.
    if (parameter == nullptr || ! slider.isEnabled())
        return;
    entry.open (value.getBounds(), parameter->getCurrentValueAsText(), value.getFont());
}

template <typename SliderType> std::shared_ptr<ControlMenu> LabelledControl<SliderType>::createMenu()
{
    if (parameter == nullptr)
        return nullptr;
    // The menu is shared and may outlive this control, so its callback holds a safe pointer
    // instead of a bare one.
    return createControlMenu (*this, *parameter,
                              [safe = juce::Component::SafePointer<LabelledControl> (this)]
                              {
        if (safe != nullptr)
            safe->openValueEntry();
    });
}

template <typename SliderType> void LabelledControl<SliderType>::showMenu() { showControlMenu (slider, createMenu()); }

template <typename SliderType> void LabelledControl<SliderType>::mouseDown (const juce::MouseEvent& e)
{
    // Heard only for the caption and the read-out; the slider has its own.
    pressOnReadout = false;
    if (e.mods.isPopupMenu())
        showMenu();
    else
        pressOnReadout = e.eventComponent == &value;
}

// The exchange clears the flag on every release, so a press counts once. The position is converted
// to the read-out's own coordinates, and a release outside it cancels the click.
template <typename SliderType> void LabelledControl<SliderType>::mouseUp (const juce::MouseEvent& e)
{
    // A single click, not the second of a double-click nor the end of a drag.
    if (std::exchange (pressOnReadout, false) && e.getNumberOfClicks() == 1 && ! e.mouseWasDraggedSinceMouseDown()
        && value.getLocalBounds().contains (e.getEventRelativeTo (&value).getPosition()))
        openValueEntry();
}

// The member definitions live in this source file, so a further slider type needs its own
// instantiation here to link.
template class LabelledControl<FaderSlider>;
template class LabelledControl<KnobSlider>;

//==============================================================================
LabelledFader::LabelledFader (const char* id, const char* captionText, std::uint32_t colour)
    : LabelledControl (id, captionText, colour, 12.0f)
{
    slider.setColour (juce::Slider::trackColourId, palette::colour (colour));
}

void LabelledFader::resized()
{
    // The labels are cut off first and the fader takes what is left: a height of 200 gives 18 +
    // 164 + 18.
    auto column = getLocalBounds();
    value.setBounds (column.removeFromTop (18));
    caption.setBounds (column.removeFromBottom (18));
    slider.setBounds (column.reduced (8, 0));
}

//==============================================================================
LabelledKnob::LabelledKnob (const char* id, const char* captionText, std::uint32_t fillColour)
    : LabelledControl (id, captionText, palette::textDim, 11.5f)
{
    // From 7:30 clockwise to 4:30, a 270 degree sweep.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::colour (fillColour));
}

void LabelledKnob::resized()
{
    auto column = getLocalBounds();
    caption.setBounds (column.removeFromTop (15));
    value.setBounds (column.removeFromBottom (16));
    // The inset of 10 on each side belongs to no child, so clicks there pass through.
    slider.setBounds (column.reduced (10, 0));
}

void LabelledKnob::setActive (bool active)
{
    slider.setEnabled (active);
    slider.setAlpha (active ? 1.0f : 0.4f);
}

} // namespace orvalis
