#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>

namespace orvalis::palette
{

// The window's colours, shared by the editor, its look-and-feel and the displays.
inline constexpr std::uint32_t windowBackground = 0xFF121116;
inline constexpr std::uint32_t panelFill = 0xFF0D0C10;
inline constexpr std::uint32_t chip = 0xFF1A1820;
inline constexpr std::uint32_t groove = 0xFF26232E;
inline constexpr std::uint32_t outline = 0xFF2E2A36;
inline constexpr std::uint32_t textDim = 0xFF9B9188;
inline constexpr std::uint32_t textBright = 0xFFF5EDE2;
inline constexpr std::uint32_t evenAmber = 0xFFFFA63B;
inline constexpr std::uint32_t oddOrange = 0xFFFF683B;
inline constexpr std::uint32_t meterGreen = 0xFF5FD17C;
inline constexpr std::uint32_t meterAmber = 0xFFFFB84D;
inline constexpr std::uint32_t meterRed = 0xFFFF4F4F;

// The tube's glow runs from this amber towards the red-orange as odd harmonics dominate.
inline constexpr std::uint32_t glowAmber = 0xFFFFB547;
inline constexpr std::uint32_t glowRed = 0xFFFF5F24;
inline constexpr float glowOddShift = 0.68f;

inline juce::Colour colour (std::uint32_t argb) noexcept { return juce::Colour (argb); }

// c with its alpha byte set from a fraction; fractions outside 0..1 saturate
// instead of tripping the framework's range assertion.
inline juce::Colour atAlpha (juce::Colour c, float alpha) noexcept
{
    if (! (alpha > 0.0f))
        return c.withAlpha (static_cast<juce::uint8> (0));
    if (alpha >= 1.0f)
        return c.withAlpha (static_cast<juce::uint8> (255));
    return c.withAlpha (alpha);
}

inline juce::Colour atAlpha (std::uint32_t argb, float alpha) noexcept { return atAlpha (juce::Colour (argb), alpha); }

inline juce::Colour glowColour (float oddBalance) noexcept
{
    return juce::Colour (glowAmber).interpolatedWith (juce::Colour (glowRed), oddBalance * glowOddShift);
}

// No text is smaller than this: in the window's typeface its capitals and
// digits stay 5 physical pixels tall (and readable) at the smallest window
// size, 70 %.
inline constexpr float smallestTextHeight = 11.5f;

// Bold unless a caller asks for the regular style; never below the smallest height.
inline juce::Font font (float height, bool bold = true)
{
    return juce::Font (std::max (height, smallestTextHeight), bold ? juce::Font::bold : juce::Font::plain);
}

} // namespace orvalis::palette
