/*
 * Draws the header's small buttons and lays out the undo, redo, compare and copy row. paintButton
 * fills the body, strokes the outline and then draws a caption or a symbol scaled to the button's
 * shorter side. EditButtons attaches no actions to its four public buttons; its show method sets
 * their enabled states and captions from what the caller passes in.
 */
#include "EditButtons.h"

#include "style/Palette.h"

#include <cmath>

namespace orvalis
{

namespace
{
// A curved arrow turning back to the left, in a square of side size around centre.
juce::Path undoArrow (juce::Point<float> centre, float size)
{
    const float r = size * 0.3f;
    juce::Path p;
    // JUCE measures arc angles clockwise from the top, so 0 to pi is the right half, drawn
    // downwards. The line then runs left from the arc's lower end.
    p.addCentredArc (centre.x + r * 0.3f, centre.y, r, r, 0.0f, 0.0f, juce::MathConstants<float>::pi, true);
    p.lineTo (centre.x - r * 0.7f, centre.y + r);
    return p;
}

juce::Path undoHead (juce::Point<float> centre, float size)
{
    const float r = size * 0.3f;
    // The triangle's upright edge lies at centre.x + 0.3 r and is centred on the arc's upper end,
    // so r and the 0.3 shift must stay equal to those in undoArrow. At size 20, r is 6 and the tip
    // lies 3.6 left of the centre.
    const juce::Point<float> tip (centre.x + r * 0.3f - r * 0.9f, centre.y - r);
    juce::Path head;
    head.addTriangle (tip, tip.translated (r * 0.9f, -r * 0.6f), tip.translated (r * 0.9f, r * 0.6f));
    return head;
}
} // namespace

HeaderButton::HeaderButton (const juce::String& name, Symbol s) : juce::Button (name), symbol (s)
{
    setTitle (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HeaderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using namespace palette;
    // A stroke is centred on its path, so the half pixel keeps the 1-pixel outline wholly inside
    // the button.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const float alpha = isEnabled() ? 1.0f : 0.35f;
    // down is tested first, since a pressed button is normally highlighted as well.
    g.setColour (colour (chip).brighter (down ? 0.25f : highlighted ? 0.12f : 0.0f));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (colour (outline).brighter (highlighted ? 0.4f : 0.2f));
    outlines.drawRoundedRectangle (g, area, 3.0f, 1.0f);

    // Only the caption or symbol fades when the button is disabled; the body and outline keep
    // their strength.
    const auto ink = (symbol == Symbol::text ? colour (textBright) : colour (evenAmber)).withMultipliedAlpha (alpha);
    g.setColour (ink);
    const auto centre = area.getCentre();
    const float size = std::min (area.getWidth(), area.getHeight());

    switch (symbol)
    {
        case Symbol::text:
            // Capitals 5 pixels tall at the smallest window size.
            g.setFont (font (10.5f));
            g.drawText (getButtonText(), area, juce::Justification::centred, false);
            break;
        case Symbol::undo:
        case Symbol::redo:
        {
            // The redo arrow is the undo arrow mirrored.
            const auto mirror = symbol == Symbol::redo ? juce::AffineTransform::scale (-1.0f, 1.0f, centre.x, centre.y)
                                                       : juce::AffineTransform();
            outlines.strokePath (g, undoArrow (centre, size), juce::PathStrokeType (1.6f), mirror);
            g.fillPath (undoHead (centre, size), mirror);
            break;
        }
        case Symbol::previous:
        case Symbol::next:
        {
            // At size 20 the chevron is 7.2 wide and 12 tall; dir swaps its point and its base, so
            // next points right and previous left.
            const float w = size * 0.18f, h = size * 0.3f;
            const float dir = symbol == Symbol::next ? 1.0f : -1.0f;
            juce::Path chevron;
            chevron.addTriangle ({ centre.x + dir * w, centre.y }, { centre.x - dir * w, centre.y - h },
                                 { centre.x - dir * w, centre.y + h });
            g.fillPath (chevron);
            break;
        }
    }
}

//==============================================================================
EditButtons::EditButtons()
{
    // Clicks in the gaps between the buttons fall through to whatever lies behind the row, while
    // the buttons still get theirs.
    setInterceptsMouseClicks (false, true);
    undoButton.setTooltip ("Undo the last change (Ctrl+Z)");
    redoButton.setTooltip ("Redo the change undone (Ctrl+Shift+Z or Ctrl+Y)");
    compareButton.setTooltip ("Compare: switch between two sets of settings, A and B");
    copyButton.setTooltip ("Copy the settings shown into the other compare slot");
    // Titles are what a screen reader announces; these replace the bare captions A and A>B that
    // the HeaderButton constructor used.
    compareButton.setTitle ("Compare A/B");
    copyButton.setTitle ("Copy to the other compare slot");
    for (auto* button : { &undoButton, &redoButton, &compareButton, &copyButton })
        addAndMakeVisible (*button);
}

void EditButtons::resized()
{
    // In a 102-pixel row: the two history buttons, a wider gap, the two compare buttons.
    auto area = getLocalBounds();
    undoButton.setBounds (area.removeFromLeft (24));
    area.removeFromLeft (2);
    redoButton.setBounds (area.removeFromLeft (24));
    area.removeFromLeft (6);
    compareButton.setBounds (area.removeFromLeft (20));
    area.removeFromLeft (2);
    // Takes what is left: the parts before it use 78 pixels, so a 102-pixel row leaves 24. A
    // narrower row shrinks this button first.
    copyButton.setBounds (area);
}

void EditButtons::show (bool canUndo, bool canRedo, int shownSlot)
{
    undoButton.setEnabled (canUndo);
    redoButton.setEnabled (canRedo);
    // Any slot other than 0 is shown as B.
    compareButton.setButtonText (shownSlot == 0 ? "A" : "B");
    copyButton.setButtonText (shownSlot == 0 ? "A>B" : "B>A");
}

} // namespace orvalis
