#include "visualisations/TubeVisualComponent.h"

#include <gtest/gtest.h>

namespace orvalis
{
namespace
{

// The tube shown from its frame cache is, pixel for pixel, the tube drawn
// afresh at the level its frame stands for, however the frame got its
// backdrop (rendered into the frame itself where their pixels match one to
// one, as at every whole pixel scale).
TEST (TubeFrame, CachedFrameIsTheFrameDrawnAfreshExactly)
{
    TubeVisualComponent tube;
    tube.flickerPhase = 0.0f; // the glow level is exactly `glow`
    struct Case
    {
        int width, height;
        float scale;
    };
    const Case cases[] = { { 190, 214, 1.0f }, { 190, 214, 2.0f }, { 133, 150, 2.0f }, { 285, 321, 1.0f } };
    for (const auto& c : cases)
        for (const float glow : { 0.0f, 0.3f, 0.74f, 1.1f })
            for (const int index : { 0, 1 })
            {
                SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " at " + juce::String (c.scale)
                              + ", glow " + juce::String (glow) + ", tube " + juce::String (index));
                tube.setSize (c.width, c.height);
                tube.tubeIndex = index;
                tube.glow = glow;
                tube.oddBalance = 0.4f;
                const int pixelWidth = juce::roundToInt (static_cast<float> (c.width) * c.scale);
                const int pixelHeight = juce::roundToInt (static_cast<float> (c.height) * c.scale);

                juce::Image shown (juce::Image::ARGB, pixelWidth, pixelHeight, true);
                {
                    juce::Graphics g (shown);
                    g.addTransform (juce::AffineTransform::scale (c.scale));
                    tube.paintEntireComponent (g, true);
                }
                juce::Image fresh (juce::Image::ARGB, pixelWidth, pixelHeight, true);
                {
                    juce::Graphics g (fresh);
                    g.addTransform (juce::AffineTransform::scale (c.scale));
                    const auto level = static_cast<float> (juce::roundToInt (glow / TubeVisualComponent::glowStep))
                                       * TubeVisualComponent::glowStep;
                    const auto odd = static_cast<float> (
                                         juce::roundToInt (tube.oddBalance / TubeVisualComponent::oddBalanceStep))
                                     * TubeVisualComponent::oddBalanceStep;
                    tube.drawFrame (g, level, odd);
                }
                int different = 0;
                for (int y = 0; y < pixelHeight; ++y)
                    for (int x = 0; x < pixelWidth; ++x)
                        different += shown.getPixelAt (x, y) == fresh.getPixelAt (x, y) ? 0 : 1;
                EXPECT_EQ (different, 0);
            }
}

} // namespace
} // namespace orvalis
