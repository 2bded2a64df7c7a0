#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

// The window is one fixed layout drawn through a single scale: its size is
// always the layout's 860 x 568 times a factor from 70 % to 200 %.
namespace windowSize
{
inline constexpr int layoutWidth = 860;
inline constexpr int layoutHeight = 568;
inline constexpr double minScale = 0.7;
inline constexpr double maxScale = 2.0;

inline constexpr double aspectRatio = static_cast<double> (layoutWidth) / static_cast<double> (layoutHeight);

// The height that keeps the layout's aspect for a width.
int heightForWidth (int width) noexcept;

// The width for a requested scale, kept inside the allowed range.
int widthForScale (double scale) noexcept;

// The largest allowed width whose window fits in an area of the screen, when
// the window's frame adds a border around the editor. Never below the
// smallest size: a window too big for a tiny display still opens.
int largestFittingWidth (juce::Rectangle<int> area, juce::BorderSize<int> frame) noexcept;
} // namespace windowSize

// Keeps the editor at the layout's aspect from 70 % to 200 %, and never so big
// that its window (host frame or the standalone's included) reaches past the
// usable area of the display it is on: a pointer drag of the corner or of the
// window's frame grows it only as far as there is room from its fixed corner
// to the display's edges. A window that first shows too big is reduced to
// fit: the standalone's for where it opened, a plug-in's for its display
// once the host has shown it, unless the host has sized it by then. A size a
// host asks for is taken as it is.
class OnScreenConstrainer final : public juce::ComponentBoundsConstrainer, private juce::ComponentListener
{
public:
    explicit OnScreenConstrainer (juce::Component& editor);
    ~OnScreenConstrainer() override;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    // The width the editor opened at, of its own choice (the remembered one).
    void openedAt (int width);

    // The largest width the editor can take where its window is now, growing
    // away from its top or left edge as given; the layout's largest while it
    // is not on screen.
    int largestWidthHere (bool growingUpwards = false, bool growingLeftwards = false) const;

    // The largest width for an editor at an area of the screen, inside a
    // window at another, on a display with this usable area.
    static int largestWidthFor (juce::Rectangle<int> editorArea, juce::Rectangle<int> windowArea,
                                juce::Rectangle<int> usableArea, bool growingUpwards, bool growingLeftwards);

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void watchWindow();
    void fitWhenFirstShown();
    // The largest width whose editor fits the usable area of the display it is on, wherever it is placed there.
    int largestWidthOnDisplay() const;

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> window;
    bool fittedOnScreen = false;
    int openingWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnScreenConstrainer)
};

// The window size each user last chose, shared by every instance of the
// plug-in and the standalone application. It lives in its own small settings
// file under the user's configuration folder, never in the plug-in state.
class WindowSizeStore
{
public:
    WindowSizeStore();

    // The remembered width, or the layout's own width when none is stored.
    int loadWidth() const;
    void saveWidth (int width);

    static juce::PropertiesFile::Options fileOptions();

private:
    std::unique_ptr<juce::PropertiesFile> file;
};

} // namespace orvalis
