#pragma once

#include "ParameterBinding.h"
#include "processor/EditorConnection.h"

namespace orvalis
{

// Everything an edit in the window can change: the parameter values, the
// chosen preset and the window's own choices.
struct WindowState
{
    ParameterValues values {};
    int preset = 0;
    WindowChoices choices;
};

// The normalised values of every parameter now; a parameter the layout lacks reads 0.
ParameterValues readParameterValues (EditorConnection& connection);

// Moves every parameter whose value differs to the given one, each in a change
// gesture of its own, as a user's edit would; returns whether any moved.
bool applyParameterValues (EditorConnection& connection, const ParameterValues& values);

// The window's undo and redo: every user edit (one drag, one key, one click,
// one preset chosen) becomes one step of the instance's history, holding the
// state before and after it. Only edits made through the window are told to
// it, so host automation and host program changes never become steps; an
// undone step puts back only the parameters that the edit itself moved.
class EditHistory final : public EditListener
{
public:
    explicit EditHistory (EditorConnection& connection);

    void editStarted() override;
    void editEnded() override;

    // Runs an edit made by the window itself as one step.
    template <typename Edit> void record (Edit&& edit)
    {
        editStarted();
        edit();
        editEnded();
    }

    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    WindowState capture() const;

private:
    EditorConnection& connection;
    juce::UndoManager& manager;
    int depth = 0;
    WindowState before;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};

} // namespace orvalis
