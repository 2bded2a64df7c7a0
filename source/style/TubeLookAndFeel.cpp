/*
 * Draws the window's buttons, switches, combo boxes, faders, knobs and tooltips in the palette's
 * colours, through the hooks that JUCE calls while it lays out and paints components. Most
 * outlines go through a cache, so repeated repaints need not stroke the same shape again. Tooltip
 * measuring and painting share one text layout and must keep using the same margins. Controls
 * paint from back to front, with the keyboard focus ring last so that nothing covers it.
 */
#include "TubeLookAndFeel.h"

#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
// Round ends reach half the thickness past the path: a 3.5 wide arc runs 1.75 beyond each end,
// which matters when fitting it into a space.
juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// A control's own colour, or the amber accent when it was left transparent.
juce::Colour accentOf (const juce::Component& c, int colourId)
{
    // The search includes parent components and this look-and-feel. Only an alpha of exactly 0
    // counts as unset; a faint colour is used as it is.
    const auto colour = c.findColour (colourId, true);
    return colour.getAlpha() == 0 ? palette::colour (palette::evenAmber) : colour;
}

// withAlpha takes either a byte or a float fraction, so a plain int would be ambiguous. The cast
// picks the 0 to 255 form.
juce::uint8 byte (int value) { return static_cast<juce::uint8> (value); }
} // namespace

TubeLookAndFeel::TubeLookAndFeel()
{
    using namespace palette;
    // These defaults serve JUCE's own drawing and lookups by colour ID. Several methods below take
    // palette colours directly, so a change here may not reach them: drawComboBox, for one, fills
    // its body with panelFill and not with the background colour set here.
    setColour (juce::ResizableWindow::backgroundColourId, colour (windowBackground));
    setColour (juce::Label::textColourId, colour (textBright));
    setColour (juce::ComboBox::backgroundColourId, colour (chip));
    setColour (juce::ComboBox::outlineColourId, colour (outline));
    setColour (juce::ComboBox::textColourId, colour (textBright));
    setColour (juce::ComboBox::arrowColourId, colour (evenAmber));
    setColour (juce::PopupMenu::backgroundColourId, colour (chip));
    setColour (juce::PopupMenu::textColourId, colour (textBright));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colour (evenAmber).withAlpha (byte (64)));
    setColour (juce::PopupMenu::highlightedTextColourId, colour (textBright));
    setColour (juce::TooltipWindow::backgroundColourId, colour (chip));
    setColour (juce::TooltipWindow::outlineColourId, colour (evenAmber).withAlpha (byte (140)));
    setColour (juce::TooltipWindow::textColourId, colour (textBright));
}

// The line is centred on the edge of the area, so its 1.5 thickness reaches 0.75 outwards. That is
// why button and combo box callers pass their bounds reduced by 0.75: the ring then ends exactly
// at the component's edge.
void TubeLookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    // Light rather than amber, so it stands apart from the switches' own amber outlines.
    g.setColour (palette::colour (palette::textBright).withAlpha (byte (200)));
    g.drawRoundedRectangle (area, cornerRadius, 1.5f);
}

//==============================================================================
juce::Font TubeLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return palette::font (12.0f); }

juce::Font TubeLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // Narrowed a touch so the longest preset name fits the box at the smallest readable height.
    return palette::font (palette::smallestTextHeight).withHorizontalScale (0.96f);
}

void TubeLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text reaches up to the arrow, so the longest tube name fits unsqueezed.
    label.setBounds (1, 1, std::max (box.getWidth() - 22, 0), std::max (box.getHeight() - 2, 0));
    // The order is top, left, bottom, right, so the text starts 8 in from the label's left edge
    // and stops 2 short of its right.
    label.setBorderSize (juce::BorderSize<int> (1, 8, 1, 2));
    label.setFont (getComboBoxFont (box));
}

juce::Font TubeLookAndFeel::getPopupMenuFont() { return palette::font (14.0f); }

// JUCE insets a slider's travel by this radius, so it decides the area that drawLinearSlider
// receives. The focus ring there uses the same constant to get back to the slider's full height.
int TubeLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    if (slider.getSliderStyle() == juce::Slider::LinearVertical)
        return faderThumbRadius;
    return juce::LookAndFeel_V4::getSliderThumbRadius (slider);
}

//==============================================================================
juce::TextLayout TubeLookAndFeel::layOutTooltip (const juce::String& text)
{
    // A space after a digit becomes a no-break space ("800 Hz", "4.2 kHz"),
    // and so does the space before a figure that follows a hyphen or a plus.
    juce::String glued;
    const auto noBreak = static_cast<juce::juce_wchar> (0x00A0);
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        // The guard keeps the index from going below 0. Looking ahead needs none, since the index
        // just past the last character yields the terminating 0, which is no digit.
        const bool afterDigit = i > 0 && juce::CharacterFunctions::isDigit (text[i - 1]);
        const bool beforeDigit = juce::CharacterFunctions::isDigit (text[i + 1]);
        // In "2 + 3" the first space follows a digit and the second stands between a plus and a
        // digit, so the whole sum stays on one line. In "in 2 steps" the space before the 2 can
        // still break, the one after it cannot.
        glued << (c == ' ' && (afterDigit || (beforeDigit && i > 0 && text[i - 1] == '+')) ? noBreak : c);
    }

    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (glued, palette::font (12.0f), palette::colour (palette::textBright));

    juce::TextLayout layout;
    layout.createLayout (s, tooltipMaxWidth);
    return layout;
}

juce::Rectangle<int> TubeLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto layout = layOutTooltip (tipText);
    // The 16 and 10 are twice the margins of 8 and 5 that drawTooltip takes off again. Rounding up
    // keeps the text from being squeezed: a layout 100.3 wide gives 117.
    const int w = static_cast<int> (std::ceil (layout.getWidth() + 16.0f));
    const int h = static_cast<int> (std::ceil (layout.getHeight() + 10.0f));
    // The tip opens towards the middle of the parent area. With the centre at 500, a pointer at
    // 900 and a width of 117, it starts at 771 and ends 12 short of the pointer. The final
    // constraint moves it back inside if it still sticks out.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void TubeLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    using namespace palette;
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (colour (chip));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (colour (evenAmber).withAlpha (byte (140)));
    // Half a pixel of inset puts the one-pixel line wholly inside the bounds, where it would
    // otherwise be cut in half.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
    layOutTooltip (text).draw (g, bounds.reduced (8.0f, 5.0f));
}

//==============================================================================
void TubeLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    using namespace palette;
    // Pressed wins over hovered, and 0 leaves the chip colour unchanged.
    const float k = down ? 0.14f : (highlighted ? 0.07f : 0.0f);
    // The clamp keeps a button less than 2 pixels wide or high from producing a negative size.
    const juce::Rectangle<float> face (1.0f, 1.0f, static_cast<float> (std::max (button.getWidth() - 2, 0)),
                                       static_cast<float> (std::max (button.getHeight() - 2, 0)));
    g.setColour (colour (chip).brighter (k));
    g.fillRoundedRectangle (face, 5.0f);
    g.setColour (highlighted ? colour (evenAmber).withAlpha (byte (153)) : colour (outline));
    outlines.drawRoundedRectangle (g, face, 5.0f, 1.0f);
    if (button.hasKeyboardFocus (false))
        drawFocusRing (g, button.getLocalBounds().toFloat().reduced (0.75f), 5.5f);
}

// The component ID alone selects the power switch, so a toggle without that ID becomes a pill. A
// pill is not told about being pressed and looks the same while held down.
void TubeLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    if (button.getComponentID() == powerSwitchId)
        drawPowerSwitch (g, button, highlighted, down);
    else
        drawPill (g, button, highlighted);

    if (button.hasKeyboardFocus (false))
        drawFocusRing (g, button.getLocalBounds().toFloat().reduced (0.75f), 7.0f);
}

void TubeLookAndFeel::drawPowerSwitch (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    using namespace palette;
    const bool on = button.getToggleState();
    const float w = static_cast<float> (std::max (button.getWidth() - 2, 0));
    const float h = static_cast<float> (std::max (button.getHeight() - 2, 0));

    g.setColour (colour (panelFill));
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 7.0f);

    // The face lies 2 inside the surrounding plate on each side. For a button 90 wide, the plate
    // is 88 wide from 1 and the face 84 wide from 3 to 87.
    const float iw = std::max (w - 4.0f, 0.0f);
    const float ih = std::max (h - 4.0f, 0.0f);
    const juce::Rectangle<float> face (3.0f, 3.0f, iw, ih);
    if (on)
    {
        g.setGradientFill (
            juce::ColourGradient (colour (0xFF3E2C1B), 3.0f, 3.0f, colour (0xFF241A12), 3.0f, 3.0f + ih, false));
        g.fillRoundedRectangle (face, 5.5f);
        g.setColour (colour (evenAmber).withAlpha (highlighted ? 0.95f : 0.78f));
        outlines.drawRoundedRectangle (g, face, 5.5f, 1.3f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (colour (highlighted ? 0xFF282530 : 0xFF211E28), 3.0f, 3.0f,
                                                 colour (0xFF141219), 3.0f, 3.0f + ih, false));
        g.fillRoundedRectangle (face, 5.5f);
        g.setColour (colour (outline).brighter (highlighted ? 0.25f : 0.05f));
        outlines.drawRoundedRectangle (g, face, 5.5f, 1.1f);
    }

    // While pressed, the symbol, its glow and the label move down by 0.8 but the face stays put,
    // which gives the impression of a push.
    const float d = down ? 0.8f : 0.0f;
    const float cx = 18.0f;
    const float cy = ih / 2.0f + 3.0f + d;

    if (on)
    {
        g.setColour (colour (evenAmber).withAlpha (byte (82)));
        // The glow is centred on the symbol: 18 - 10.64 = 7.36 on the left, with 21.28 as twice
        // the radius. A change to cx has to be carried over to the 7.36 by hand.
        g.fillEllipse (7.36f, cy - 10.64f, 21.28f, 21.28f);
    }

    juce::Path symbol;
    // Angles run clockwise from the top. The arc leaves 0.55 radians open on either side, a gap of
    // about 63 degrees, and the upright line added next stands in it.
    symbol.addCentredArc (cx, cy, 5.6f, 5.6f, 0.0f, 0.55f, juce::MathConstants<float>::twoPi - 0.55f, true);
    symbol.startNewSubPath (cx, cy - 6.8f);
    symbol.lineTo (cx, cy - 0.8f);
    g.setColour (on ? colour (evenAmber).brighter (0.25f) : colour (textDim).withAlpha (byte (166)));
    outlines.strokePath (g, symbol, roundStroke (1.8f));

    g.setColour (on ? colour (textBright) : colour (textDim).withAlpha (byte (191)));
    g.setFont (font (smallestTextHeight));
    // iw + 3 is the face's right edge and 27 is where the text starts; 4 more are left free. With
    // iw at 84 the text gets 56. Both clamps keep a narrow button from giving a negative width.
    const float textWidth = std::max (std::max (iw + 3.0f - 27.0f, 0.0f) - 4.0f, 0.0f);
    g.drawText (on ? "POWER" : "OFF", juce::Rectangle<float> (27.0f, 3.0f + d, textWidth, ih),
                juce::Justification::centred, false);
}

void TubeLookAndFeel::drawPill (juce::Graphics& g, juce::ToggleButton& button, bool highlighted)
{
    using namespace palette;
    const bool on = button.getToggleState();
    const float w = static_cast<float> (std::max (button.getWidth() - 2, 0));
    const float h = static_cast<float> (std::max (button.getHeight() - 2, 0));
    // The face is inset by 1.5 on each side, so the 1.2 wide outline centred on its edge stays
    // inside the button.
    const float fw = std::max (w - 1.0f, 0.0f);
    const float fh = std::max (h - 1.0f, 0.0f);
    const juce::Rectangle<float> face (1.5f, 1.5f, fw, fh);

    // Hovering changes only the switched-off fill; a lit pill looks the same with the pointer over
    // it.
    if (on)
        g.setColour (colour (evenAmber).withAlpha (byte (46)));
    else
        g.setColour (highlighted ? colour (chip).brighter (0.08f) : colour (chip));
    g.fillRoundedRectangle (face, 6.0f);
    g.setColour (on ? colour (evenAmber).withAlpha (byte (217)) : colour (outline));
    outlines.drawRoundedRectangle (g, face, 6.0f, 1.2f);

    // fh is the button's height less 3, so a button 25 high counts as small and one 26 high does
    // not. The lamp's size and position and the text's start all follow this choice.
    const bool small = fh < 23.0f;
    const float q = small ? 2.6f : 3.5f;
    const float lx = small ? 10.5f : 12.5f;
    const float ly = fh / 2.0f + 1.5f;

    if (on)
    {
        g.setColour (colour (evenAmber).withAlpha (byte (89)));
        // The halo has twice the lamp's radius: 7 around a lamp of 3.5. It is painted first so
        // that the lamp sits on top.
        g.fillEllipse (lx - 2.0f * q, ly - 2.0f * q, 4.0f * q, 4.0f * q);
        g.setColour (colour (evenAmber));
    }
    else
    {
        g.setColour (colour (textDim).withAlpha (byte (102)));
    }
    g.fillEllipse (lx - q, ly - q, 2.0f * q, 2.0f * q);

    const float x0 = small ? 16.5f : 19.5f;
    // 1.5 + fw is the face's right edge, so the text runs from x0 to 4 short of it, or gets no
    // width at all on a narrow pill.
    const float textWidth = std::max (std::max (1.5f + fw - x0, 0.0f) - 4.0f, 0.0f);
    g.setColour (on ? colour (textBright) : colour (textDim));
    g.setFont (font (smallestTextHeight));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (x0, 1.5f, textWidth, fh), juce::Justification::centred,
                false);
}

//==============================================================================
void TubeLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                    int buttonW, int buttonH, juce::ComboBox& box)
{
    using namespace palette;
    const juce::Rectangle<float> body (1.0f, 1.0f, static_cast<float> (std::max (width - 2, 0)),
                                       static_cast<float> (std::max (height - 2, 0)));
    g.setColour (colour (panelFill));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (colour (outline));
    outlines.drawRoundedRectangle (g, body, 6.0f, 1.1f);

    // The arrow is centred on the button area that JUCE passes in, and spans 8 across and 4.5 down
    // whatever the size of the box.
    const float ax = static_cast<float> (buttonX) + static_cast<float> (buttonW) / 2.0f;
    const float ay = static_cast<float> (buttonY) + static_cast<float> (buttonH) / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (ax - 4.0f, ay - 2.0f);
    arrow.lineTo (ax, ay + 2.5f);
    arrow.lineTo (ax + 4.0f, ay - 2.0f);
    g.setColour (colour (evenAmber));
    outlines.strokePath (g, arrow, roundStroke (1.6f));

    // Unlike the buttons, this also counts focus held by a child component, such as the box's text
    // label.
    if (box.hasKeyboardFocus (true))
        drawFocusRing (g, box.getLocalBounds().toFloat().reduced (0.75f), 6.5f);
}

//==============================================================================
void TubeLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                        juce::Slider& slider)
{
    // Only vertical faders have a drawing of their own here; other styles keep the stock look.
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
        return;
    }

    using namespace palette;
    const auto accent = accentOf (slider, juce::Slider::trackColourId);
    // The area handed in is the thumb's travel: the slider's bounds inset by the thumb radius.
    const float top = static_cast<float> (y);
    const float bottom = static_cast<float> (y + height);
    const float cx = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    // Positions are in pixels and grow downwards, so a higher setting gives a smaller number. The
    // limit keeps the thumb on the track.
    const float t = juce::jlimit (top, bottom, sliderPos);

    g.setColour (colour (outline).brighter (0.15f));
    // Five marks at the quarters of the travel: with top 10 and bottom 110 they fall on rows 10,
    // 35, 60, 85 and 110. They stand clear of the track on both sides.
    for (int i = 0; i <= 4; ++i)
    {
        const int row = juce::roundToInt (top + (bottom - top) * static_cast<float> (i) / 4.0f);
        g.drawHorizontalLine (row, cx - 14.0f, cx - 8.0f);
        g.drawHorizontalLine (row, cx + 8.0f, cx + 14.0f);
    }

    // This local hides palette::groove for the rest of the function.
    const juce::Rectangle<float> groove (cx - 4.0f, top, 8.0f, bottom - top);
    g.setColour (colour (panelFill));
    g.fillRoundedRectangle (groove, 4.0f);
    g.setColour (colour (outline));
    outlines.drawRoundedRectangle (g, groove, 4.0f, 1.0f);

    // The fill rises from the bottom to the thumb and is left out when a pixel or less would show.
    // A wide faint bar goes down first as a glow, then the narrow bright one over it.
    if (bottom - t > 1.0f)
    {
        g.setColour (accent.withAlpha (byte (64)));
        g.fillRoundedRectangle (cx - 6.8f, t, 13.6f, bottom - t, 5.0f);
        g.setGradientFill (
            juce::ColourGradient (accent.brighter (0.2f), cx, t, accent.darker (0.35f), cx, bottom, false));
        g.fillRoundedRectangle (cx - 3.04f, t, 6.08f, bottom - t, 3.0f);
    }

    // The thumb is centred on the position, so at either end it reaches 7 past the track. Its
    // outline moves with it, and each new position adds an entry to the cached outlines.
    const juce::Rectangle<float> thumb (cx - 14.0f, t - 7.0f, 28.0f, 14.0f);
    g.setGradientFill (juce::ColourGradient (colour (0xFF423D4D), cx - 14.0f, t - 7.0f, colour (0xFF201D27), cx - 14.0f,
                                             t + 7.0f, false));
    g.fillRoundedRectangle (thumb, 4.0f);
    g.setColour (colour (0x44FFFFFF));
    outlines.drawRoundedRectangle (g, thumb, 4.0f, 1.0f);
    g.setColour (accent);
    g.fillRoundedRectangle (cx - 8.0f, t - 1.2f, 16.0f, 2.4f, 1.0f);

    if (slider.hasKeyboardFocus (false))
    {
        // The inset undoes JUCE's thumb-radius inset except for 0.75, so the ring's outer edge
        // meets the slider's top and bottom.
        const auto inset = static_cast<float> (faderThumbRadius) - 0.75f;
        drawFocusRing (g, juce::Rectangle<float> (cx - 17.0f, top - inset, 34.0f, bottom - top + 2.0f * inset), 6.0f);
    }
}

void TubeLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    using namespace palette;
    const float w = static_cast<float> (std::max (width - 8, 0));
    const float h = static_cast<float> (std::max (height - 8, 0));
    // A margin of 4 remains around the knob, and the shorter side sets its size. In a 64 by 64
    // area the radius is 28, the arc's 25 and the knob's 19. The 7.5 wide glow then covers 21.25
    // to 28.75, clear of the knob and inside the margin.
    const float radius = std::min (w, h) / 2.0f;
    const float cx = static_cast<float> (x) + 4.0f + w / 2.0f;
    const float cy = static_cast<float> (y) + 4.0f + h / 2.0f;
    // A position of 0 gives the start angle and 1 the end angle; 0.5 lies midway between them.
    const float angle = startAngle + position * (endAngle - startAngle);
    const float arcRadius = radius - 3.0f;
    const float knobRadius = radius - 9.0f;
    const auto accent = accentOf (slider, juce::Slider::rotarySliderFillColourId);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (colour (groove));
    outlines.strokePath (g, track, roundStroke (3.5f));

    // At its minimum the knob shows the bare track, without a speck of colour from the round line
    // ends.
    if (position > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        // The same arc is stroked twice, wide and faint for the glow, then narrow and solid on
        // top. These are two cache entries, since the thickness is part of the comparison.
        g.setColour (accent.withAlpha (byte (71)));
        outlines.strokePath (g, value, roundStroke (7.5f));
        g.setColour (accent);
        outlines.strokePath (g, value, roundStroke (3.5f));
    }

    const juce::Rectangle<float> body (cx - knobRadius, cy - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius);
    // The gradient is radial: its bright centre sits up and to the left of the knob's middle, as
    // if lit from there, and it fades over about 1.56 knob radii.
    g.setGradientFill (juce::ColourGradient (colour (0xFF322E3A), cx - 0.4f * knobRadius, cy - 0.5f * knobRadius,
                                             colour (0xFF17151C), cx + 0.6f * knobRadius, cy + 0.7f * knobRadius,
                                             true));
    g.fillEllipse (body);
    // The rim lights in the knob's colour while the pointer is over it.
    const bool hovered = slider.isEnabled() && slider.isMouseOverOrDragging();
    g.setColour (hovered ? accent.withAlpha (byte (170)) : colour (0x33FFFFFF));
    // Width and height are equal, so this is a true circle, which is cheap enough to draw without
    // the cache.
    g.drawEllipse (body, hovered ? 1.4f : 1.0f);

    juce::Path pointer;
    // The pointer is built around the origin, pointing straight up. For a knob radius of 19 it
    // starts 16 from the centre and is 11.78 long, so it stops short of both the rim and the
    // middle.
    pointer.addRoundedRectangle (-1.3f, 3.0f - knobRadius, 2.6f, 0.62f * knobRadius, 1.2f);
    g.setColour (accent);
    // Rotation has to come before the translation; the other way round, the pointer would swing
    // about the component's corner instead of the knob's centre.
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));

    if (slider.hasKeyboardFocus (false))
    {
        // A corner radius of half the side turns the rounded rectangle into a circle. It lies 1.5
        // outside the knob's radius, still within the margin of 4.
        const float ring = radius + 1.5f;
        drawFocusRing (g, juce::Rectangle<float> (cx - ring, cy - ring, 2.0f * ring, 2.0f * ring), ring);
    }
}

} // namespace orvalis
