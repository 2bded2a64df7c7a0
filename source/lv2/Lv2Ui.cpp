// The LV2 window: the product's editor embedded in the host's window, telling
// the host through the control ports what the user changes in it.
// The framework's X11 declarations, for the window manager's atoms below:
// before any of its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Lv2Features.h"
#include "Lv2PluginInstance.h"
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <string>

namespace orvalis::lv2
{

namespace
{
// The framework looks the window manager's atoms up once, when it starts, and
// only those that exist. On an X server without a window manager none do, and
// every window of the framework then asks the server for a property named by
// atom 0: BadAtom, which the host's X error handler may take as fatal (the
// framework installs its own only in applications). The window creates the
// atoms and has the framework look them up again.
void makeWindowManagerAtoms()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem->getDisplay();
    const auto& atoms = windowSystem->getAtoms();
    if (display == nullptr || (atoms.protocols != None && atoms.state != None))
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE" })
        juce::X11Symbols::getInstance()->xInternAtom (display, name, False);
    const_cast<juce::XWindowSystemUtilities::Atoms&> (atoms) = juce::XWindowSystemUtilities::Atoms (display);
}

class UiInstance final : private juce::Component, private juce::ComponentListener, private juce::AudioProcessorListener
{
public:
    UiInstance (PluginInstance& pluginIn, std::unique_ptr<juce::AudioProcessorEditor> editorIn,
                LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn, void* parent,
                const LV2UI_Resize* hostResizeIn, const LV2UI_Touch* touchIn, LV2UI_Widget* widget)
        : plugin (pluginIn), editor (std::move (editorIn)), writeFunction (writeIn), controller (controllerIn),
          hostResize (hostResizeIn), touchFeature (touchIn)
    {
        for (int i = 0; i < numParameters; ++i)
            processorIndices[(size_t)i] = plugin.getParameter (i).getParameterIndex();

        setOpaque (true);
        setBroughtToFrontOnMouseClick (true);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        setVisible (false);
        addToDesktop (0, parent);
        editor->addComponentListener (this);
        plugin.getProcessor().addListener (this);
        *widget = getWindowHandle();
        setVisible (true);
        followEditor();
    }

    ~UiInstance() override
    {
        plugin.getProcessor().removeListener (this);
        editor->removeComponentListener (this);
        // A control still held when the window closes is let go.
        for (int i = 0; i < numParameters; ++i)
            if (touched[(size_t)i])
                touch (i, false);
        plugin.getProcessor().editorBeingDeleted (editor.get());
    }

    // The plug-in takes the host's port values itself; the window shows them
    // as the parameters hold them.
    void portEvent (std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}

    void idle()
    {
        const juce::ScopedValueSetter<bool> dispatching (dispatchingInput, true);
        messages.dispatchPending();
    }

    int resizeFromHost (int width, int height)
    {
        toldSize = { width, height };
        setSize (width, height);
        followEditor();
        return 0;
    }

private:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void resized() override
    {
        if (! followingEditor)
            editor->setBoundsConstrained (getLocalBounds());
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            followEditor();
    }

    // The window takes the editor's size, and the host hears of it unless it
    // is the size the host has.
    void followEditor()
    {
        const juce::ScopedValueSetter<bool> following (followingEditor, true);
        editor->setTopLeftPosition (0, 0);
        const juce::Point<int> size { editor->getWidth(), editor->getHeight() };
        setSize (size.x, size.y);
        if (size == toldSize)
            return;
        toldSize = size;
        if (hostResize != nullptr && hostResize->ui_resize != nullptr)
            hostResize->ui_resize (hostResize->handle, size.x, size.y);
    }

    // The host hears each value the user's input in the window sets, on the
    // parameter's port; the values the plug-in takes from the ports are the
    // host's already.
    void tellHost (int i)
    {
        const float value = plugin.portValueOf (i);
        if (writeFunction != nullptr)
            writeFunction (controller, portOfParameter (i), sizeof (float), 0, &value);
    }

    void touch (int i, bool grabbed)
    {
        touched[(size_t)i] = grabbed;
        if (touchFeature != nullptr && touchFeature->touch != nullptr)
            touchFeature->touch (touchFeature->handle, portOfParameter (i), grabbed);
    }

    int rowOfProcessorIndex (int processorIndex) const noexcept
    {
        for (int i = 0; i < numParameters; ++i)
            if (processorIndices[(size_t)i] == processorIndex)
                return i;
        return -1;
    }

    // The user's gestures come on the host's UI thread while the idle call
    // dispatches the window's input; a change on another thread (the audio
    // thread taking a port's value) is not the user's, and never reads the
    // UI thread's flag.
    bool isUsersGesture() const { return juce::Thread::getCurrentThreadId() == uiThread && dispatchingInput; }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int processorIndex) override
    {
        if (const int i = rowOfProcessorIndex (processorIndex); i >= 0 && isUsersGesture())
            touch (i, true);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int processorIndex) override
    {
        if (const int i = rowOfProcessorIndex (processorIndex); i >= 0 && isUsersGesture() && touched[(size_t)i])
            touch (i, false);
    }

    // Comes on whichever thread changed the value, the audio thread too.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int processorIndex, float) override
    {
        if (! isUsersGesture())
            return;
        if (const int i = rowOfProcessorIndex (processorIndex); i >= 0)
            tellHost (i);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    HostDrivenMessages messages;
    PluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const LV2UI_Write_Function writeFunction;
    const LV2UI_Controller controller;
    const LV2UI_Resize* const hostResize;
    const LV2UI_Touch* const touchFeature;

    std::array<int, numParameters> processorIndices {};
    std::array<bool, numParameters> touched {};
    const juce::Thread::ThreadID uiThread = juce::Thread::getCurrentThreadId();

    juce::Point<int> toldSize;
    bool followingEditor = false;
    bool dispatchingInput = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiInstance)
};

UiInstance& uiOf (LV2UI_Handle handle) { return *static_cast<UiInstance*> (handle); }

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // The host's UI thread becomes the message thread from here on.
    const HostDrivenMessages messages;

    auto* plugin = static_cast<PluginInstance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    if (pluginUri == nullptr || std::strcmp (pluginUri, ORVALIS_LV2_URI) != 0 || plugin == nullptr || parent == nullptr
        || widget == nullptr)
        return nullptr;

    // One window per instance: the processor has a single editor.
    auto& processor = plugin->getProcessor();
    if (processor.getActiveEditor() != nullptr)
        return nullptr;
    makeWindowManagerAtoms();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;

    return new UiInstance (*plugin, std::move (editor), write, controller, parent,
                           static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                           static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)), widget);
}

void cleanup (LV2UI_Handle handle)
{
    const HostDrivenMessages messages;
    delete static_cast<UiInstance*> (handle);
}

void portEvent (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    uiOf (handle).portEvent (port, size, format, buffer);
}

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle)
                                             {
        uiOf (handle).idle();
        return 0;
    } };
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height)
                                       { return uiOf (handle).resizeFromHost (width, height); } };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}

const std::string uiUri = std::string (ORVALIS_LV2_URI) + uiSuffix;
} // namespace

} // namespace orvalis::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    using namespace orvalis::lv2;
    static const LV2UI_Descriptor descriptor { uiUri.c_str(), instantiate, cleanup, portEvent, extensionData };
    return index == 0 ? &descriptor : nullptr;
}
