/*
 * Turns edits made in the window into undo steps. editStarted captures the state, editEnded
 * captures it again and, if the two differ, hands both to the UndoManager as a WindowEdit, which
 * writes one of them back on undo or redo. Calls must come in pairs, because undo and redo are
 * refused while an edit is open. The history belongs to the connection's editor memory, so its
 * steps can outlive this object.
 */
#include "EditHistory.h"

#include "processor/ParameterGesture.h"

namespace orvalis
{

ParameterValues readParameterValues (EditorConnection& connection)
{
    ParameterValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        if (auto* parameter = connection.findParameter (parameterTable[i].id))
            values[i] = parameter->getValue();
    return values;
}

bool applyParameterValues (EditorConnection& connection, const ParameterValues& values)
{
    bool moved = false;
    for (size_t i = 0; i < values.size(); ++i)
        if (auto* parameter = connection.findParameter (parameterTable[i].id))
            if (parameter->getValue() != values[i])
            {
                // The stored values run from 0 to 1, while the gesture is given the parameter's
                // own units.
                changeParameterInGesture (*parameter, parameter->convertFrom0to1 (values[i]));
                moved = true;
            }
    return moved;
}

namespace
{
// One step: the state before and after an edit. Only the parameters the edit
// moved are put back, so automation of the others since then stays.
class WindowEdit final : public juce::UndoableAction
{
public:
    WindowEdit (EditorConnection& c, const WindowState& from, const WindowState& to)
        : connection (c), before (from), after (to)
    {
    }

    // The edit has already happened when the step is kept.
    bool perform() override
    {
        // UndoManager::perform calls this at once when the step is added, so the first call only
        // sets the flag; later calls are redos.
        if (performed)
            apply (after);
        performed = true;
        return true;
    }

    bool undo() override
    {
        apply (before);
        return true;
    }

    // Every step counts the same, so the UndoManager's size limit works as a number of steps.
    int getSizeInUnits() override { return 1; }

private:
    void apply (const WindowState& target)
    {
        // Starts from the values as they are now: if the edit moved drive from 0.2 to 0.6 and the
        // host has since set mix to 0.9, undo returns drive to 0.2 and mix stays at 0.9.
        auto values = readParameterValues (connection);
        for (size_t i = 0; i < values.size(); ++i)
            if (before.values[i] != after.values[i])
                values[i] = target.values[i];
        applyParameterValues (connection, values);
        // Unlike the values, the preset and the choices are put back whole.
        connection.markChosenPreset (target.preset);
        connection.getEditorMemory().choices = target.choices;
    }

    // A reference, so the connection must live as long as the steps in the history.
    EditorConnection& connection;
    const WindowState before, after;
    bool performed = false;
};

// The choices are compared field by field; an edit that changes only a field not listed here
// leaves no step.
bool differ (const WindowState& a, const WindowState& b)
{
    const auto& x = a.choices;
    const auto& y = b.choices;
    return a.values != b.values || a.preset != b.preset || x.shownSlot != y.shownSlot || x.slots != y.slots
           || x.slotFilled != y.slotFilled || x.chosenUserPreset != y.chosenUserPreset
           || x.userPresetValues != y.userPresetValues;
}
} // namespace

EditHistory::EditHistory (EditorConnection& c) : connection (c), manager (c.getEditorMemory().history) {}

WindowState EditHistory::capture() const
{
    return { readParameterValues (connection), connection.getChosenPreset(), connection.getEditorMemory().choices };
}

void EditHistory::editStarted()
{
    // Edits may nest: only the outermost start captures, and only its matching end can add a step.
    if (depth++ == 0)
        before = capture();
}

void EditHistory::editEnded()
{
    // An end without a start is ignored, so depth cannot go below 0.
    if (depth <= 0 || --depth > 0)
        return;
    const auto after = capture();
    if (! differ (before, after))
        return;
    // Without a new transaction, the UndoManager would join this edit to the previous step; it
    // also takes ownership of the action.
    manager.beginNewTransaction();
    manager.perform (new WindowEdit (connection, before, after));
}

bool EditHistory::undo() { return depth == 0 && manager.undo(); }
bool EditHistory::redo() { return depth == 0 && manager.redo(); }
bool EditHistory::canUndo() const { return manager.canUndo(); }
bool EditHistory::canRedo() const { return manager.canRedo(); }

} // namespace orvalis
