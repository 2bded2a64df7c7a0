// The LV2 window in a host of the test's own, as a user meets it: embedded in
// the host's X window, moved by the mouse, telling the host each change it
// makes through the control ports. The host never offers the window the
// plug-in's instance: what the window shows comes on the notify port.
#include "Lv2UiHost.h"
#include "engine/TubePresetTable.h"
#include "lv2/Lv2Notifications.h"
#include "lv2/Lv2Ports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{
using orvalis::lv2test::PluginEvent;
using orvalis::lv2test::ScreenArea;
using orvalis::lv2test::Screenshot;
using orvalis::lv2test::UiCall;
using orvalis::lv2test::UiHost;
using orvalis::lv2test::UiOffer;

const std::string pluginUri = ORVALIS_LV2_URI;
constexpr int layoutWidth = 860, layoutHeight = 568;

const orvalis::ParameterInfo& infoOfPort (std::uint32_t port)
{
    return orvalis::parameterTable[orvalis::lv2::parameterOfPort (port)];
}

// Half a step of the parameter, in port units: closer values are one value.
float halfStep (std::uint32_t port)
{
    const auto& info = infoOfPort (port);
    return 0.5f * info.range.interval * orvalis::lv2::portScale (info);
}

std::vector<UiCall> writesOf (const std::vector<UiCall>& calls)
{
    std::vector<UiCall> writes;
    for (const auto& call : calls)
        if (call.kind == UiCall::Kind::write)
            writes.push_back (call);
    return writes;
}

// The status the plug-in sent at the last block; fails the test when there is none.
orvalis::lv2::StatusBody lastStatus (const UiHost& host)
{
    orvalis::lv2::StatusBody status;
    bool found = false;
    for (const auto& event : host.notifications())
        if (event.type == pluginUri + orvalis::lv2::statusSuffix && event.body.size() == sizeof status)
        {
            std::memcpy (&status, event.body.data(), sizeof status);
            found = true;
        }
    EXPECT_TRUE (found) << "no status on notify";
    return status;
}

// How many pixels of an area two shots of the window differ in.
int changedPixels (const Screenshot& a, const Screenshot& b, const ScreenArea& area)
{
    int changed = 0;
    if (a.width != b.width || a.height != b.height)
        return -1;
    for (int y = area.y; y < area.y + area.height && y < a.height; ++y)
        for (int x = area.x; x < area.x + area.width && x < a.width; ++x)
            changed += a.pixels[(size_t)(y * a.width + x)] != b.pixels[(size_t)(y * a.width + x)] ? 1 : 0;
    return changed;
}

class Lv2Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window remembers its size under the user's home: each test has one of its own.
        home = std::filesystem::temp_directory_path()
               / ("orvalis-lv2-ui-" + std::to_string (::getpid()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all (home);
        std::filesystem::create_directories (home);
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;
        ::setenv ("HOME", home.c_str(), 1);

        host = std::make_unique<UiHost> (ORVALIS_LV2_PATH, pluginUri);
        ASSERT_TRUE (host->hasPlugin());
        ASSERT_TRUE (host->hasUi());
    }

    void TearDown() override
    {
        host.reset();
        ::setenv ("HOME", previousHome.c_str(), 1);
        std::filesystem::remove_all (home);
    }

    // Opens the window as a host does, and lets it settle and draw.
    void openWindow (const UiOffer& offer = {})
    {
        ASSERT_TRUE (host->open (offer));
        host->sendAllPortEvents();
        host->pump (500);
        host->calls.clear();
    }

    std::uint32_t port (const char* symbol) const { return host->portIndex (symbol); }

    std::filesystem::path home;
    std::string previousHome;
    std::unique_ptr<UiHost> host;
};

TEST_F (Lv2Window, IsTheEditorEmbeddedInTheHostsWindowAtItsOwnSize)
{
    openWindow();

    const auto window = host->window();
    EXPECT_TRUE (window.exists);
    EXPECT_TRUE (window.insideParent);
    EXPECT_TRUE (window.viewable);
    EXPECT_EQ (window.width, layoutWidth);
    EXPECT_EQ (window.height, layoutHeight);
    ASSERT_FALSE (host->sizesTold.empty());
    EXPECT_EQ (host->sizesTold.back(), std::make_pair (layoutWidth, layoutHeight));

    // Drawn: the editor's many colours over all of it, not an empty black window.
    const auto shot = host->capture();
    ASSERT_EQ (shot.width, layoutWidth);
    std::set<std::uint32_t> colours (shot.pixels.begin(), shot.pixels.end());
    size_t black = 0;
    for (const auto pixel : shot.pixels)
        black += pixel == 0 ? 1 : 0;
    EXPECT_GT (colours.size(), 500u);
    EXPECT_LT (black, shot.pixels.size() / 20);

    // Kept beside the test's binary for a look at what a host shows.
    std::ofstream image ("lv2-window.ppm", std::ios::binary);
    image << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (const auto pixel : shot.pixels)
        image.put ((char)(pixel >> 16)).put ((char)(pixel >> 8)).put ((char)pixel);
}

// The meters and the spectrum draw what the plug-in sends on notify: they
// follow the tone down to silence and back.
TEST_F (Lv2Window, MetersAndSpectrumFollowTheToneWithoutTheInstance)
{
    const ScreenArea meters { 752, 472, 80, 76 }, spectrum { 14, 62, 832, 148 };
    openWindow();
    host->pump (500);
    const auto tone = host->capture();

    host->setToneLevel (0.0f);
    host->pump (1500);
    const auto silence = host->capture();
    // The filters' tail dies away below anything a meter shows (-80 dB).
    EXPECT_LT (lastStatus (*host).outputLeft, 1.0e-4f);

    host->setToneLevel (0.25f);
    host->pump (1000);
    const auto toneAgain = host->capture();
    EXPECT_GT (lastStatus (*host).outputLeft, 0.01f);

    for (const auto& [name, area] : { std::make_pair ("meters", meters), std::make_pair ("spectrum", spectrum) })
    {
        EXPECT_GT (changedPixels (tone, silence, area), 100) << name << " stood still when the tone stopped";
        EXPECT_GT (changedPixels (silence, toneAgain, area), 100) << name << " stood still when the tone came back";
    }
}

// Pixels of an area in the meters' red, as a lit clip light draws it.
int clipRedPixels (const Screenshot& shot, const ScreenArea& area)
{
    int red = 0;
    for (int y = area.y; y < area.y + area.height && y < shot.height; ++y)
        for (int x = area.x; x < area.x + area.width && x < shot.width; ++x)
        {
            const auto pixel = shot.pixels[(size_t)(y * shot.width + x)];
            const int r = (int)(pixel >> 16) & 0xff, g = (int)(pixel >> 8) & 0xff, b = (int)pixel & 0xff;
            red += r > 180 && g < 130 && b < 130 ? 1 : 0;
        }
    return red;
}

// One block over full scale among quieter ones, all between two of the
// window's ticks, lights the input meter's clip lights; they stay lit until
// the meter is clicked.
TEST_F (Lv2Window, AClipInOneOfTheBlocksBetweenTwoTicksLatchesTheClipLight)
{
    // The input meter's caption strip, which holds its two clip lights.
    const ScreenArea inputLights { 752, 534, 36, 14 };
    openWindow();
    host->pump (300);
    ASSERT_EQ (clipRedPixels (host->capture(), inputLights), 0) << "lit before any clip";

    // No idle call in between, so the window cannot tick among these blocks.
    host->setToneLevel (1.5f);
    host->runBlock();
    host->setToneLevel (0.25f);
    for (int b = 0; b < 4; ++b)
        host->runBlock();
    host->pump (300);
    EXPECT_GT (clipRedPixels (host->capture(), inputLights), 20);

    host->pump (2000);
    EXPECT_GT (clipRedPixels (host->capture(), inputLights), 20) << "not latched";

    host->click (770, 500);
    host->pump (300);
    EXPECT_EQ (clipRedPixels (host->capture(), inputLights), 0) << "still lit after a click on the meter";
}

struct ControlDrag
{
    const char* name;
    const char* symbol;
    int x, y, dx, dy; // in the window at 100 %
};

class Lv2WindowControl : public Lv2Window, public ::testing::WithParamInterface<ControlDrag>
{
};

// The host hears the user's move of a control on that control's port alone,
// inside a touch, and the window stays quiet once the host holds the value.
TEST_P (Lv2WindowControl, DraggedTellsTheHostItsPortInsideATouch)
{
    const auto& drag = GetParam();
    const auto dragged = port (drag.symbol);
    openWindow();
    const float before = host->portValue (dragged);

    host->drag (drag.x, drag.y, drag.dx, drag.dy);
    host->pump (200);

    const auto calls = host->calls;
    ASSERT_GE (calls.size(), 3u);
    for (const auto& call : calls)
        EXPECT_EQ (call.port, dragged);
    EXPECT_TRUE (calls.front().kind == UiCall::Kind::touch && calls.front().grabbed);
    EXPECT_TRUE (calls.back().kind == UiCall::Kind::touch && ! calls.back().grabbed);
    EXPECT_EQ (calls.size() - writesOf (calls).size(), 2u); // one touch and one release

    const auto writes = writesOf (calls);
    ASSERT_FALSE (writes.empty());
    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE (writes[i].value, writes[i - 1].value) << "an upward drag only raises the value";
    const float after = writes.back().value;
    EXPECT_GT (std::abs (after - before), 5.0f);
    EXPECT_GE (after, orvalis::lv2::portMinimum (infoOfPort (dragged)));
    EXPECT_LE (after, orvalis::lv2::portMaximum (infoOfPort (dragged)));
    EXPECT_EQ (host->portValue (dragged), after);

    host->calls.clear();
    host->pump (300);
    EXPECT_TRUE (host->calls.empty());
}

INSTANTIATE_TEST_SUITE_P (KnobAndFader, Lv2WindowControl,
                          ::testing::Values (ControlDrag { "DriveKnob", "drive", 116, 509, 0, -60 },
                                             ControlDrag { "SecondHarmonicFader", "h2", 289, 400, 0, -30 }),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (Lv2Window, ChoosingAPresetInItsBoxTellsTheHostEveryPortThePresetChanges)
{
    constexpr int chosen = 3;
    openWindow();
    std::map<std::uint32_t, float> before;
    for (int i = 0; i < orvalis::numParameters; ++i)
        before[orvalis::lv2::portOfParameter (i)] = host->portValue (orvalis::lv2::portOfParameter (i));

    host->click (479, 31); // the preset box
    host->pump (300);
    ScreenArea menu;
    ASSERT_TRUE (host->findOtherWindow (menu)) << "the preset list did not open";
    // The seven presets, a separator (half a row) and the menu's four commands.
    const int rowHeight = menu.height * 2 / (2 * (orvalis::numTubePresets + 4) + 1);
    host->clickOnScreen (menu.x + menu.width / 2, menu.y + rowHeight * chosen + rowHeight / 2);
    host->pump (300);

    const auto preset = host->presetPortValues (pluginUri + orvalis::lv2::presetSuffix + std::to_string (chosen + 1));
    ASSERT_FALSE (preset.empty());
    const auto& calls = host->calls;
    int changed = 0;
    for (const auto& [symbol, value] : preset)
    {
        const auto p = port (symbol.c_str());
        EXPECT_NEAR (host->portValue (p), value, halfStep (p)) << symbol;
        if (std::abs (before[p] - value) < halfStep (p))
            continue;
        ++changed;

        // Grabbed, written with the preset's value, released: in that order.
        int stage = 0;
        for (const auto& call : calls)
        {
            if (call.port != p)
                continue;
            const bool isTouch = call.kind == UiCall::Kind::touch;
            if (stage == 0 && isTouch && call.grabbed)
                stage = 1;
            else if (stage == 1 && ! isTouch && std::abs (call.value - value) < halfStep (p))
                stage = 2;
            else if (stage == 2 && isTouch && ! call.grabbed)
                stage = 3;
        }
        EXPECT_EQ (stage, 3) << symbol;
    }
    EXPECT_GE (changed, 3) << "the chosen preset hardly differs from the first one";

    for (const auto& call : writesOf (calls))
        EXPECT_TRUE (preset.count (infoOfPort (call.port).id) == 1) << "wrote " << infoOfPort (call.port).id;

    // The program reaches the plug-in's state on the choice port, once.
    int programEvents = 0;
    for (const auto& call : calls)
        if (call.kind == UiCall::Kind::event)
        {
            EXPECT_EQ (call.port, orvalis::lv2::choicePort);
            EXPECT_EQ (call.eventType, pluginUri + orvalis::lv2::chosenProgramSuffix);
            std::int32_t program = -1;
            ASSERT_EQ (call.eventBody.size(), sizeof program);
            std::memcpy (&program, call.eventBody.data(), sizeof program);
            EXPECT_EQ (program, chosen);
            ++programEvents;
        }
    EXPECT_EQ (programEvents, 1);
    EXPECT_EQ (lastStatus (*host).program, chosen);
}

TEST_F (Lv2Window, StaysQuietWhenTheHostLoadsAPreset)
{
    const auto uri = pluginUri + orvalis::lv2::presetSuffix + "5";
    openWindow();
    const auto preset = host->presetPortValues (uri);
    ASSERT_FALSE (preset.empty());
    ASSERT_GT (std::abs (host->portValue (port ("drive")) - preset.at ("drive")), 1.0f);

    ASSERT_TRUE (host->loadPreset (uri));
    host->pump (300);

    EXPECT_TRUE (host->calls.empty());
    for (const auto& [symbol, value] : preset)
        EXPECT_EQ (host->portValue (port (symbol.c_str())), value) << symbol;
    EXPECT_EQ (lastStatus (*host).program, 4);
}

struct HostSetValue
{
    const char* name;
    const char* symbol;
    float value;
    bool blockBeforeEvent; // the plug-in takes the value before the window hears of it
};

class Lv2WindowHostValue : public Lv2Window, public ::testing::WithParamInterface<HostSetValue>
{
};

// What the host sets on a port and the plug-in takes is the host's already:
// the window never writes it back, nor the value it replaced.
TEST_P (Lv2WindowHostValue, IsNotWrittenBack)
{
    const auto& set = GetParam();
    const auto p = port (set.symbol);
    openWindow();
    ASSERT_GT (std::abs (host->portValue (p) - set.value), halfStep (p));

    host->setPort (p, set.value);
    if (set.blockBeforeEvent)
    {
        host->runBlock();
        for (int i = 0; i < 10; ++i)
            host->idle();
        host->sendPortEvent (p);
    }
    else
    {
        host->sendPortEvent (p);
        for (int i = 0; i < 10; ++i)
            host->idle();
    }
    host->pump (300);

    EXPECT_TRUE (host->calls.empty());
    EXPECT_EQ (host->portValue (p), set.value);
}

INSTANTIATE_TEST_SUITE_P (BothOrders, Lv2WindowHostValue,
                          ::testing::Values (HostSetValue { "MixTakenFirst", "mix", 20.0f, true },
                                             HostSetValue { "MixHeardFirst", "mix", 20.0f, false },
                                             HostSetValue { "SwitchTakenFirst", "tubeEq", 0.0f, true },
                                             HostSetValue { "SwitchHeardFirst", "tubeEq", 0.0f, false }),
                          [] (const auto& test) { return std::string (test.param.name); });

struct AskedSize
{
    int width, height;
};

class Lv2WindowSize : public Lv2Window, public ::testing::WithParamInterface<AskedSize>
{
};

// A host's size is taken as far as the layout allows: its shape stays, from
// 70 % to 200 %, and the host hears the size the window took when it is not
// the one asked.
TEST_P (Lv2WindowSize, FollowsTheHostInsideItsShape)
{
    const auto asked = GetParam();
    openWindow();
    host->sizesTold.clear();

    ASSERT_TRUE (host->askSize (asked.width, asked.height));
    host->pump (200);

    const auto window = host->window();
    EXPECT_NEAR ((double)window.width / window.height, (double)layoutWidth / layoutHeight, 0.005);
    EXPECT_GE (window.width, 602);
    EXPECT_LE (window.width, 1720);
    const bool keptShape = std::abs ((double)asked.width / asked.height - (double)layoutWidth / layoutHeight) < 0.005;
    if (keptShape && asked.width >= 602 && asked.width <= 1720)
    {
        EXPECT_EQ (window.width, asked.width);
        EXPECT_EQ (window.height, asked.height);
        EXPECT_TRUE (host->sizesTold.empty());
    }
    else
    {
        ASSERT_FALSE (host->sizesTold.empty());
        EXPECT_EQ (host->sizesTold.back(), std::make_pair (window.width, window.height));
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, Lv2WindowSize,
                          ::testing::Values (AskedSize { 1075, 710 }, AskedSize { 1000, 500 }, AskedSize { 100, 100 },
                                             AskedSize { 3000, 2000 }));

TEST_F (Lv2Window, ClosesAndOpensAgain)
{
    const auto drive = port ("drive");
    for (int round = 0; round < 3; ++round)
    {
        openWindow();
        const auto window = host->window();
        EXPECT_TRUE (window.viewable);
        EXPECT_EQ (window.width, layoutWidth);
        const float before = host->portValue (drive);

        host->drag (116, 509, 0, -30);
        host->pump (100);
        const auto writes = writesOf (host->calls);
        ASSERT_FALSE (writes.empty()) << "round " << round;
        EXPECT_GT (writes.back().value, before);

        host->close();
        EXPECT_EQ (host->windowsInsideParent(), 0) << "round " << round;
        host->pump (50);
    }
}

TEST_F (Lv2Window, WorksForAHostWithoutResizeOrTouch)
{
    UiOffer offer;
    offer.resize = false;
    offer.touch = false;
    openWindow (offer);

    const auto window = host->window();
    EXPECT_TRUE (window.viewable);
    EXPECT_EQ (window.width, layoutWidth);
    EXPECT_EQ (window.height, layoutHeight);

    const auto drive = port ("drive");
    const float before = host->portValue (drive);
    host->drag (116, 509, 0, -40);
    host->pump (100);
    const auto writes = writesOf (host->calls);
    ASSERT_FALSE (writes.empty());
    EXPECT_EQ (writes.size(), host->calls.size());
    EXPECT_GT (writes.back().value, before);
}

struct Refusal
{
    const char* name;
    UiOffer offer;
};

class Lv2WindowRefusal : public Lv2Window, public ::testing::WithParamInterface<Refusal>
{
};

// A window it cannot serve is refused, and leaves nothing behind that would
// keep the next one from opening.
TEST_P (Lv2WindowRefusal, LeavesTheNextWindowFreeToOpen)
{
    EXPECT_FALSE (host->open (GetParam().offer));
    EXPECT_EQ (host->windowsInsideParent(), 0);
    openWindow();
    EXPECT_TRUE (host->window().viewable);
}

UiOffer offerWith (bool parent, std::string uri)
{
    UiOffer offer;
    offer.parent = parent;
    offer.pluginUri = std::move (uri);
    return offer;
}

INSTANTIATE_TEST_SUITE_P (Hosts, Lv2WindowRefusal,
                          ::testing::Values (Refusal { "AnotherPlugin",
                                                       offerWith (true, "urn:example:another-plugin") },
                                             Refusal { "NoParent", offerWith (false, {}) }),
                          [] (const auto& test) { return std::string (test.param.name); });

struct NotifyRoom
{
    const char* name;
    std::uint32_t capacity; // bytes, the sequence's header included
    bool window;            // open, and so listening
    bool status;
    std::uint32_t frames;
};

class Lv2Notify : public ::testing::TestWithParam<NotifyRoom>
{
};

// Whatever room the host gives, the plug-in writes a valid sequence inside
// it: each event that fits whole, the status first, then, while a window
// listens, as many frames as fit; the rest is dropped.
TEST_P (Lv2Notify, StaysInsideTheHostsBuffer)
{
    const auto room = GetParam();
    UiHost host (ORVALIS_LV2_PATH, pluginUri);
    ASSERT_TRUE (host.hasPlugin());
    if (room.window)
    {
        ASSERT_TRUE (host.open());
        host.pump (100);
        EXPECT_GE (host.listeningCalls, 1);
    }
    host.setNotifyCapacity (room.capacity);
    for (int block = 0; block < 3; ++block)
        host.runBlock();

    const auto events = host.notifications();
    if (room.capacity < 16)
    {
        EXPECT_TRUE (events.empty());
        EXPECT_EQ (host.notifySequenceSize(), room.capacity) << "written into a buffer with no room for a sequence";
        return;
    }
    EXPECT_LE (8 + host.notifySequenceSize(), room.capacity);
    std::uint32_t used = 16, frames = 0; // the atom's header and the sequence's
    bool status = false;
    for (const auto& event : events)
    {
        used += 16 + ((std::uint32_t)event.body.size() + 7u) / 8u * 8u;
        if (event.type == pluginUri + orvalis::lv2::statusSuffix)
            status = event.body.size() == sizeof (orvalis::lv2::StatusBody);
        else if (event.type == pluginUri + orvalis::lv2::analysisSuffix)
            frames += (std::uint32_t) (event.body.size() / sizeof (orvalis::AnalysisFrame));
        else
            ADD_FAILURE() << "an event of type " << event.type;
    }
    EXPECT_EQ (used, 8 + host.notifySequenceSize()) << "the events do not fill the sequence exactly";
    EXPECT_EQ (status, room.status);
    EXPECT_EQ (frames, room.frames);
    if (status)
    {
        const auto values = lastStatus (host);
        EXPECT_EQ (values.sampleRate, 48000.0);
        EXPECT_GT (values.inputLeft, 0.2f);
        EXPECT_EQ (values.program, 0);
    }
}

// A status takes 16 + 32 bytes after the sequence's 16; an event of frames
// 16 and 24 for each frame. The host's blocks are 256 frames.
INSTANTIATE_TEST_SUITE_P (Rooms, Lv2Notify,
                          ::testing::Values (NotifyRoom { "None", 0, true, false, 0 },
                                             NotifyRoom { "BelowAHeader", 15, true, false, 0 },
                                             NotifyRoom { "EmptySequence", 16, true, false, 0 },
                                             NotifyRoom { "RoomForAFrameNotAStatus", 63, true, false, 1 },
                                             NotifyRoom { "StatusOnly", 64, true, true, 0 },
                                             NotifyRoom { "StatusAndTwoFrames", 64 + 16 + 48 + 7, true, true, 2 },
                                             NotifyRoom { "Whole", 1 << 16, true, true, 256 },
                                             NotifyRoom { "WholeWithNoWindow", 1 << 16, false, true, 0 }),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace
