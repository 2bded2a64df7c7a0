// The window peer's vertical-blank timer, as the build's patched framework runs
// it: stopped while nothing waits to be drawn, started again by whatever needs
// the window painted. Its rounds are seen through a vertical-blank listener,
// which the peer calls on each of them; no measurement depends on timing
// beyond generous deadlines.
#include "XServer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace
{

class CountingWindow : public juce::Component
{
public:
    CountingWindow()
    {
        setSize (300, 200);
        addToDesktop (0);
        setVisible (true);
    }

    ~CountingWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }

    int paints = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CountingWindow)
};

struct RoundCounter : juce::ComponentPeer::VBlankListener
{
    void onVBlank() override { ++rounds; }
    int rounds = 0;
};

void runMessageLoopFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        runMessageLoopFor (20);
    }
    return true;
}

// The timer's rounds in a quarter of a second with a listener attached. A
// listener cannot start a stopped timer, so none are counted while it is
// stopped; a running timer gives one a frame (about 25).
int roundsInAQuarterSecond (juce::ComponentPeer& peer)
{
    RoundCounter counter;
    peer.addVBlankListener (&counter);
    runMessageLoopFor (250);
    peer.removeVBlankListener (&counter);
    return counter.rounds;
}

// A window whose last paint was a while ago stops its timer: the image the
// peer paints into is released 3 s after its last use, then the next round
// stops the timer. Without the listener, so that it can stop between tries.
bool timerStopsWithin (juce::ComponentPeer& peer, int timeoutMilliseconds)
{
    return runMessageLoopUntil (
        [&peer]
        {
        runMessageLoopFor (100);
        return roundsInAQuarterSecond (peer) == 0;
        },
        timeoutMilliseconds);
}

constexpr int generousMilliseconds = 20000;

struct ShownWindow : ::testing::Test
{
    void SetUp() override
    {
        ignoreXErrorsAsAHostDoes();
        window = std::make_unique<CountingWindow>();
        ASSERT_NE (window->getPeer(), nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return window->paints > 0; }, generousMilliseconds))
            << "the window was never painted";
    }

    juce::ComponentPeer& peer() { return *window->getPeer(); }

    std::unique_ptr<CountingWindow> window;
};

} // namespace

TEST_F (ShownWindow, StopsItsTimerWhenNothingWaitsToBeDrawn)
{
    EXPECT_TRUE (timerStopsWithin (peer(), generousMilliseconds))
        << "the window's timer kept running with nothing to draw";
}

TEST_F (ShownWindow, KeepsItsTimerRunningWhileAListenerIsAttached)
{
    ASSERT_TRUE (timerStopsWithin (peer(), generousMilliseconds));
    RoundCounter counter;
    peer().addVBlankListener (&counter);
    window->repaint();
    // Past the 3 s after which the painted image is released and nothing is left to do.
    runMessageLoopFor (4000);
    const auto roundsBefore = counter.rounds;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.rounds > roundsBefore; }, generousMilliseconds))
        << "the timer stopped while a listener was attached";
    peer().removeVBlankListener (&counter);
    EXPECT_TRUE (timerStopsWithin (peer(), generousMilliseconds));
}

// Everything that needs the stopped window painted again reaches the screen,
// and the timer stops again afterwards.
struct WindowChange
{
    const char* name;
    std::function<void (CountingWindow&)> make;
};

void PrintTo (const WindowChange& change, std::ostream* out) { *out << change.name; }

class ChangeOfAnIdleWindow : public ShownWindow, public ::testing::WithParamInterface<WindowChange>
{
};

TEST_P (ChangeOfAnIdleWindow, IsPaintedAndTheTimerStopsAgain)
{
    ASSERT_TRUE (timerStopsWithin (peer(), generousMilliseconds));
    const auto paintsBefore = window->paints;
    GetParam().make (*window);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window->paints > paintsBefore; }, generousMilliseconds))
        << "the window was not painted after the change";
    EXPECT_TRUE (timerStopsWithin (peer(), generousMilliseconds));
}

void exposeFromTheServer (CountingWindow& window)
{
    const auto handle = reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle());
    ASSERT_TRUE (exposeWholeWindowFromTheServer ((unsigned long)handle));
}

INSTANTIATE_TEST_SUITE_P (
    WindowChanges, ChangeOfAnIdleWindow,
    ::testing::Values (WindowChange { "PartRepainted", [] (CountingWindow& w) { w.repaint (10, 10, 20, 20); } },
                       WindowChange { "Resized", [] (CountingWindow& w) { w.setSize (400, 260); } },
                       WindowChange { "ExposedByTheServer", exposeFromTheServer }),
    [] (const ::testing::TestParamInfo<WindowChange>& change) { return std::string (change.param.name); });
