#pragma once

#include <juce_data_structures/juce_data_structures.h>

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
} // namespace windowSize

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
