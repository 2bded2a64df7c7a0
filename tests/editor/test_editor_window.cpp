#include "EditorProbe.h"

#include "editor/WindowSize.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace orvalis
{
namespace
{

// The window size is remembered in the user's configuration folder. The
// tests run with a home folder of their own, so they neither read nor change
// the size a user chose.
class PrivateHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = juce::File::createTempFile ("orvalis-test-home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { home.deleteRecursively(); }

private:
    juce::File home;
};

[[maybe_unused]] const auto* const privateHome = ::testing::AddGlobalTestEnvironment (new PrivateHome);

juce::File sizeFile() { return WindowSizeStore::fileOptions().getDefaultFile(); }

void storeWidthInFile (const juce::String& text)
{
    sizeFile().getParentDirectory().createDirectory();
    juce::PropertiesFile file (WindowSizeStore::fileOptions());
    file.setValue ("windowWidth", text);
    ASSERT_TRUE (file.save());
}

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override { sizeFile().deleteFile(); }
    void TearDown() override { sizeFile().deleteFile(); }

    OrvalisAudioProcessor processor;
};

TEST_F (EditorWindow, TheSettingsFileIsTheProductsOwnUnderTheConfigurationFolder)
{
    const auto file = sizeFile();
    EXPECT_EQ (file.getParentDirectory(), juce::File ("~/.config"));
    EXPECT_EQ (file.getFileName(), "OrvalisWindow.settings");
}

TEST_F (EditorWindow, ASizeSetInTheHostsWindowOpensTheNextWindow)
{
    {
        // Stands in for the host's or the standalone application's window.
        juce::Component hostWindow;
        auto editor = openEditor (processor);
        hostWindow.addAndMakeVisible (*editor);
        editor->setSize (1290, 852);
        hostWindow.removeChildComponent (editor.get());
    }
    ASSERT_TRUE (sizeFile().existsAsFile());

    auto next = openEditor (processor);
    EXPECT_EQ (next->getWidth(), 1290);
    EXPECT_EQ (next->getHeight(), 852);
    EXPECT_FLOAT_EQ (next->getLayoutScale(), 1.5f);

    // The state block knows nothing of the window.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_FALSE (state.toString().containsIgnoreCase ("width"));
}

TEST_F (EditorWindow, SizesOfAnEditorRenderedOnItsOwnAreNotRemembered)
{
    {
        auto editor = openEditor (processor);
        editor->setSize (1720, 1136);
    }
    auto next = openEditor (processor);
    EXPECT_EQ (next->getWidth(), 860);
    EXPECT_EQ (next->getHeight(), 568);
}

TEST_F (EditorWindow, AStoredSizeOutsideTheRangeOpensAtTheNearestAllowedOne)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };
    const Case cases[] = {
        { "100", 602, 398 }, { "99999", 1720, 1136 }, { "banana", 602, 398 }, { "1075", 1075, 710 }
    };
    for (const auto& c : cases)
    {
        storeWidthInFile (c.stored);
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
    }
}

// A host keeps X errors from ending its process, as the framework's own
// applications do: without a window manager on the test's display, the
// framework sets window properties whose names the display never made.
void ignoreXErrorsAsAHostDoes()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

// In a plug-in host, a remembered size too big for the display is reduced
// once the host has shown the window, keeping the shape; a size the host
// asks for before then, or a remembered one that fits, is left alone.
TEST_F (EditorWindow, ARememberedSizeTooBigForTheDisplayIsReducedInAHostsWindow)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const int fitting = windowSize::largestFittingWidth (display->userArea, {});
    ASSERT_LT (fitting, 1720) << "the test needs a display smaller than the largest window";
    ignoreXErrorsAsAHostDoes();

    struct Case
    {
        const char* remembered;
        int hostAsks; // a width the host sets right after showing the window, or 0
        int expectedWidth;
    };
    const Case cases[] = { { "1720", 0, fitting }, { "1720", 1290, 1290 }, { "602", 0, 602 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.remembered) + ", host asks " + juce::String (c.hostAsks));
        storeWidthInFile (c.remembered);
        auto editor = openEditor (processor);
        {
            // Stands in for the host's window on the desktop.
            juce::Component hostWindow;
            hostWindow.setBounds (display->userArea.getX(), display->userArea.getY(), 200, 200);
            hostWindow.addAndMakeVisible (*editor);
            hostWindow.addToDesktop (0);
            hostWindow.setVisible (true);
            if (c.hostAsks > 0)
                editor->setSize (c.hostAsks, windowSize::heightForWidth (c.hostAsks));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            EXPECT_EQ (editor->getWidth(), c.expectedWidth);
            EXPECT_EQ (editor->getHeight(), windowSize::heightForWidth (c.expectedWidth));
            hostWindow.removeChildComponent (editor.get());
        }
    }
}

} // namespace
} // namespace orvalis
