#pragma once

#include "style/StrokeCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

// One of the header's small buttons: a symbol (undo, redo, previous, next)
// or a short text, drawn to fit a button only 20 pixels tall.
class HeaderButton final : public juce::Button
{
public:
    enum class Symbol
    {
        text,
        undo,
        redo,
        previous,
        next
    };

    HeaderButton (const juce::String& name, Symbol symbol);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const Symbol symbol;
    // The outline and the arrow, stroked once for every repaint that draws them.
    StrokeCache outlines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderButton)
};

// The header's edit buttons in one row: undo and redo, then the A/B compare
// toggle and the copy button. The toggle names the slot shown, the copy
// button the way it copies (shown slot to the other).
class EditButtons final : public juce::Component
{
public:
    EditButtons();

    void resized() override;

    // Enables undo and redo and names the shown slot (0 for A, 1 for B).
    void show (bool canUndo, bool canRedo, int shownSlot);

    HeaderButton undoButton { "Undo", HeaderButton::Symbol::undo };
    HeaderButton redoButton { "Redo", HeaderButton::Symbol::redo };
    HeaderButton compareButton { "A", HeaderButton::Symbol::text };
    HeaderButton copyButton { "A>B", HeaderButton::Symbol::text };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditButtons)
};

} // namespace orvalis
