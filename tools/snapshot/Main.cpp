#include "TubeContactSheet.h"
#include "WindowSnapshots.h"

#include <iostream>

// orvalis-snapshot <output folder>: renders the plug-in window, with audio
// flowing through the processor, into PNG files (each state at 1x and 2x
// pixel scale and at 70 % and 150 % window size), plus a sheet of the seven
// tubes at three glow levels.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvalis-snapshot <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "orvalis-snapshot: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    constexpr int ticksPerScene = 90; // about three seconds of audio
    const auto written = orvalis::snapshot::writeWindowSnapshots (folder, ticksPerScene);
    for (const auto& file : written)
        std::cout << file.getFullPathName() << "\n";

    const auto sheet = folder.getChildFile ("tubes.png");
    sheet.deleteFile();
    orvalis::snapshot::renderTubeContactSheet (sheet);
    if (sheet.existsAsFile())
        std::cout << sheet.getFullPathName() << "\n";

    const auto expected = orvalis::snapshot::windowScenes().size() * orvalis::snapshot::snapshotVariants().size();
    if (written.size() != static_cast<int> (expected) || ! sheet.existsAsFile())
    {
        std::cerr << "orvalis-snapshot: some pictures could not be written\n";
        return 1;
    }
    return 0;
}
