#include "WindowSize.h"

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
} // namespace windowSize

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
