#include "WindowSize.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace windowSize
{
int heightForWidth (int width) noexcept
{
    return static_cast<int> (std::lround (static_cast<double> (width) / aspectRatio));
}

int widthForScale (double scale) noexcept
{
    const double kept = juce::jlimit (minScale, maxScale, std::isfinite (scale) ? scale : 1.0);
    return static_cast<int> (std::lround (kept * layoutWidth));
}

int largestFittingWidth (juce::Rectangle<int> area, juce::BorderSize<int> frame) noexcept
{
    const int smallest = widthForScale (minScale);
    const int roomWidth = area.getWidth() - frame.getLeftAndRight();
    const int roomHeight = area.getHeight() - frame.getTopAndBottom();
    int width = std::min (widthForScale (maxScale), roomWidth);
    width = std::min (width, static_cast<int> (std::floor (static_cast<double> (roomHeight) * aspectRatio)) + 1);
    // The height is rounded from the width, so the width just past the exact ratio may still fit or not.
    while (width > smallest && heightForWidth (width) > roomHeight)
        --width;
    return std::max (width, smallest);
}
} // namespace windowSize

OnScreenConstrainer::OnScreenConstrainer (juce::Component& e) : editor (e)
{
    const int smallest = windowSize::widthForScale (windowSize::minScale);
    const int largest = windowSize::widthForScale (windowSize::maxScale);
    setSizeLimits (smallest, windowSize::heightForWidth (smallest), largest, windowSize::heightForWidth (largest));
    setFixedAspectRatio (windowSize::aspectRatio);
    editor.addComponentListener (this);
}

OnScreenConstrainer::~OnScreenConstrainer()
{
    if (window != nullptr && window != &editor)
        window->removeComponentListener (this);
    editor.removeComponentListener (this);
}

void OnScreenConstrainer::componentParentHierarchyChanged (juce::Component&) { watchWindow(); }

// A host may show its window before or after placing it on the screen.
void OnScreenConstrainer::componentVisibilityChanged (juce::Component&) { fitWhenFirstShown(); }

void OnScreenConstrainer::componentMovedOrResized (juce::Component&, bool, bool) { fitWhenFirstShown(); }

void OnScreenConstrainer::watchWindow()
{
    auto* top = editor.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    if (window != nullptr && window != &editor)
        window->removeComponentListener (this);
    window = top;
    if (window != nullptr && window != &editor)
        window->addComponentListener (this);
    fitWhenFirstShown();
}

void OnScreenConstrainer::openedAt (int width) { openingWidth = width; }

void OnScreenConstrainer::fitWhenFirstShown()
{
    // Only once: a window the user later moves partly off the display keeps its size.
    if (fittedOnScreen || window == nullptr || ! window->isOnDesktop() || ! window->isShowing())
        return;
    fittedOnScreen = true;

    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        // The standalone application's own window fits from where it opened.
        const int widest = largestWidthHere();
        if (editor.getWidth() > widest)
            editor.setSize (widest, windowSize::heightForWidth (widest));
        return;
    }

    // In a plug-in the host owns the window and places it: once the host has
    // shown it, the size the editor opened at (the remembered one) is reduced
    // to fit the display's usable area. A size the host has asked for by
    // then is the host's choice and stays.
    juce::Component::SafePointer<juce::Component> safeEditor (&editor);
    juce::MessageManager::callAsync (
        [this, safeEditor]
        {
        if (safeEditor == nullptr || editor.getWidth() != openingWidth)
            return;
        const int widest = largestWidthOnDisplay();
        if (editor.getWidth() > widest)
            editor.setSize (widest, windowSize::heightForWidth (widest));
    });
}

int OnScreenConstrainer::largestWidthOnDisplay() const
{
    const int largest = windowSize::widthForScale (windowSize::maxScale);
    auto* top = editor.getTopLevelComponent();
    if (top == nullptr || ! top->isOnDesktop())
        return largest;
    const auto editorArea = editor.getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editorArea);
    if (display == nullptr)
        return largest;
    return windowSize::largestFittingWidth (display->userArea, {});
}

int OnScreenConstrainer::largestWidthHere (bool growingUpwards, bool growingLeftwards) const
{
    const int largest = windowSize::widthForScale (windowSize::maxScale);
    auto* top = editor.getTopLevelComponent();
    if (top == nullptr || ! top->isOnDesktop())
        return largest;

    const auto editorArea = editor.getScreenBounds();
    auto windowArea = top->getScreenBounds();
    if (auto* peer = top->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            windowArea = frame->addedTo (windowArea);

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (windowArea);
    if (display == nullptr)
        return largest;
    return largestWidthFor (editorArea, windowArea, display->userArea, growingUpwards, growingLeftwards);
}

int OnScreenConstrainer::largestWidthFor (juce::Rectangle<int> editorArea, juce::Rectangle<int> windowArea,
                                          juce::Rectangle<int> user, bool growingUpwards, bool growingLeftwards)
{
    // The editor keeps the corner opposite the one that moves; from there to
    // the display's edge is the room, less what the window adds on that side.
    const juce::BorderSize<int> frame { editorArea.getY() - windowArea.getY(), editorArea.getX() - windowArea.getX(),
                                        windowArea.getBottom() - editorArea.getBottom(),
                                        windowArea.getRight() - editorArea.getRight() };
    const int left = growingLeftwards ? user.getX() : editorArea.getX() - frame.getLeft();
    const int right = growingLeftwards ? editorArea.getRight() + frame.getRight() : user.getRight();
    const int top = growingUpwards ? user.getY() : editorArea.getY() - frame.getTop();
    const int bottom = growingUpwards ? editorArea.getBottom() + frame.getBottom() : user.getBottom();
    return windowSize::largestFittingWidth (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom), frame);
}

void OnScreenConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                       const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                       bool isStretchingBottom, bool isStretchingRight)
{
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    // Only a drag by the user's pointer: a size a host asks for is the host's
    // own choice for its window and is taken inside the layout's range.
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
        return;

    const int widest = largestWidthHere (isStretchingTop && ! isStretchingBottom,
                                         isStretchingLeft && ! isStretchingRight);
    if (bounds.getWidth() <= widest)
        return;
    const int height = windowSize::heightForWidth (widest);
    bounds = { isStretchingLeft && ! isStretchingRight ? bounds.getRight() - widest : bounds.getX(),
               isStretchingTop && ! isStretchingBottom ? bounds.getBottom() - height : bounds.getY(), widest, height };
}

namespace
{
constexpr const char* widthKey = "windowWidth";
}

juce::PropertiesFile::Options WindowSizeStore::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "OrvalisWindow";
    options.filenameSuffix = ".settings";
    options.folderName = ".config";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 500;
    return options;
}

WindowSizeStore::WindowSizeStore() : file (std::make_unique<juce::PropertiesFile> (fileOptions())) {}

int WindowSizeStore::loadWidth() const
{
    const int stored = file->getIntValue (widthKey, windowSize::layoutWidth);
    return windowSize::widthForScale (static_cast<double> (stored) / windowSize::layoutWidth);
}

void WindowSizeStore::saveWidth (int width)
{
    if (file->getIntValue (widthKey, 0) == width)
        return;
    file->setValue (widthKey, width);
}

} // namespace orvalis
