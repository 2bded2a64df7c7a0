/*
 * Opens a plug-in's X11 window inside a parent window of its own and plays both the host and the
 * user towards it. The UiHost constructor connects to the X server, loads the plug-in and runs one
 * block; open then loads the window's library and instantiates it. Time passes in pump, which
 * idles the window, echoes its control writes and runs an audio block, and the mouse methods send
 * fake X input and pump until it has been handled. What the window tells the host arrives in the
 * callbacks of State, which log it in the owner's lists and pass it on to the plug-in.
 */
#include "Lv2UiHost.h"
#include "lv2/Lv2Notifications.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <set>
#include <thread>

namespace orvalis::lv2test
{

namespace
{
constexpr double sampleRate = 48000.0;
// At 48000 Hz a block of 256 samples lasts about 5.3 ms. pump runs one block and sleeps 5 ms in
// each pass, so the plug-in runs at roughly real speed.
constexpr std::uint32_t blockSize = 256;
constexpr int parentWidth = 1280, parentHeight = 800;
// 65536 bytes, held as 8192 elements of 64 bits in each of the two atom buffers.
constexpr std::uint32_t atomBufferBytes = 1 << 16;

// The window sees input only once its idle call dispatches it.
constexpr int inputSettleMilliseconds = 40;
} // namespace

// Everything that needs lilv, LV2 or X11 types. The plug-in and its window hold pointers into this
// object, to the map, the features and the port buffers, so it must not move; UiHost holds it by
// pointer.
struct UiHost::State
{
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvUIs* uis = nullptr; // owns what ui points to
    const LilvUI* ui = nullptr;
    LilvInstance* instance = nullptr;

    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uriOfUrid;
    LV2_URID_Map map { this,
                       [] (LV2_URID_Map_Handle mapHandle, const char* uri) -> LV2_URID
                       {
        auto& self = *static_cast<State*> (mapHandle);
        // The new id is worked out before the insertion: with three URIs known, a fourth gets 4.
        // If the URI is already there, emplace changes nothing and gives back the old id. The push
        // below keeps uriOfUrid in step, with id n at place n - 1.
        const auto [it, added] = self.urids.emplace (uri, (LV2_URID)self.urids.size() + 1);
        if (added)
            self.uriOfUrid.push_back (uri);
        return it->second;
                      } };
    LV2_Feature mapFeature { LV2_URID__map, &map };

    // One element per port for each of these three, whatever the port's kind, so a port index can
    // be used directly. The plug-in is connected to the elements of controls and to the buffers in
    // audio, which must not be resized after the constructor.
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    std::vector<bool> isControlInput;
    float toneLevel = 0.25f;

    // The atom ports' buffers, 8-byte aligned as atoms need.
    std::uint32_t notifyPort = UINT32_MAX, choicePort = UINT32_MAX;
    // The room announced to the plug-in for its output sequence. It can be made smaller than the
    // buffer, but not larger.
    std::uint32_t notifyCapacity = atomBufferBytes;
    std::vector<std::uint64_t> notifyBuffer = std::vector<std::uint64_t> (atomBufferBytes / 8);
    std::vector<std::uint64_t> choiceBuffer = std::vector<std::uint64_t> (atomBufferBytes / 8);
    // What the window wrote to the choice port, for the next block.
    std::vector<std::vector<unsigned char>> choiceEvents;

    LV2_URID urid (const char* uri) { return map.map (map.handle, uri); }

    LV2_Atom_Sequence& notifySequence() { return *reinterpret_cast<LV2_Atom_Sequence*> (notifyBuffer.data()); }

    Display* display = nullptr;
    Window parent = 0;

    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* resizeInterface = nullptr;
    // Ports the window wrote to since the last echo. As a set, it merges repeated writes: ten
    // moves of one knob between two passes give one echo, with the latest value.
    std::set<std::uint32_t> toEcho;

    UiHost* owner = nullptr;
    // Called by the window to ask the host for a new size. The request is logged for the test and
    // the parent window follows it; returning 0 tells the window that it was granted.
    LV2UI_Resize resizeFeatureData { this, [] (LV2UI_Feature_Handle h, int width, int height)
                                     {
        auto& self = *static_cast<State*> (h);
        self.owner->sizesTold.emplace_back (width, height);
        XResizeWindow (self.display, self.parent, (unsigned)width, (unsigned)height);
        return 0;
                                    } };
    LV2UI_Touch touchFeatureData { this, [] (LV2UI_Feature_Handle h, std::uint32_t port, bool grabbed)
                                   {
        auto& self = *static_cast<State*> (h);
        self.owner->calls.push_back ({ UiCall::Kind::touch, port, 0.0f, grabbed, {}, {} });
                                  } };

    // Receives what the window sends to a port. Format 0 means one plain float for a control port,
    // and the event transfer format means a whole atom. Other formats, wrong sizes and control
    // ports out of range are dropped without a log entry.
    static void write (LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                       const void* buffer)
    {
        auto& self = *static_cast<State*> (controller);
        if (format != 0 && format == self.urid (LV2_ATOM__eventTransfer) && size >= sizeof (LV2_Atom))
        {
            // As a host does: the event reaches the plug-in's input sequence at the next block.
            const auto* atom = static_cast<const LV2_Atom*> (buffer);
            const auto* bytes = static_cast<const unsigned char*> (buffer);
            // The size inside the atom must fit in the bytes that were handed over: with size 16,
            // the 8-byte header leaves room for a body of at most 8.
            if (sizeof (LV2_Atom) + atom->size > size)
                return;
            const auto& type = self.uriOfUrid.at (atom->type - 1);
            const auto* body = bytes + sizeof (LV2_Atom);
            // The window's word that it listens is counted apart from what the user does.
            const std::string listening = orvalis::lv2::listeningSuffix;
            // Matches a type whose URI ends in the suffix and has something before it.
            if (type.size() > listening.size()
                && type.compare (type.size() - listening.size(), listening.size(), listening) == 0)
                ++self.owner->listeningCalls;
            else
                self.owner->calls.push_back (
                    { UiCall::Kind::event, port, 0.0f, false, type, { body, body + atom->size } });
            // The atom is copied with its header, as the buffer is the window's own and need not
            // outlast the call. prepareBlock puts it into the next input sequence.
            if (port == self.choicePort)
                self.choiceEvents.emplace_back (bytes, bytes + sizeof (LV2_Atom) + atom->size);
            return;
        }
        if (format != 0 || size != sizeof (float) || port >= self.controls.size())
            return;
        float value = 0.0f;
        std::memcpy (&value, buffer, sizeof value);
        self.owner->calls.push_back ({ UiCall::Kind::write, port, value, false, {}, {} });
        // As a host does: the port takes the value, and the window hears it back.
        self.controls[port] = value;
        // The echo is put off until pump, so the window's port_event is not called while the
        // window is still inside its own write call.
        self.toEcho.insert (port);
    }
};

// Builds up in stages and returns at the first one that fails, leaving the later members null.
// hasPlugin and hasUi tell how far it got, and the destructor copes with each stage.
UiHost::UiHost (const std::string& lv2Path, const std::string& pluginUri) : state (std::make_unique<State>())
{
    auto& s = *state;
    s.owner = this;

    // A bare X client on a server without a window manager: none of the
    // window manager's atoms exist unless the plug-in makes them.
    // An X server resets when its last client leaves (the window of the
    // test before) and refuses connections for that moment.
    for (int attempt = 0; attempt < 300 && s.display == nullptr; ++attempt)
    {
        s.display = XOpenDisplay (nullptr);
        if (s.display == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    if (s.display == nullptr)
        return;
    s.parent = XCreateSimpleWindow (s.display, DefaultRootWindow (s.display), 0, 0, parentWidth, parentHeight, 0, 0, 0);
    XMapWindow (s.display, s.parent);
    // The window's code may use its own connection to the server. Syncing makes sure the parent
    // exists there before its id is passed on.
    XSync (s.display, False);

    s.world = lilv_world_new();
    LilvNode* path = lilv_new_string (s.world, lv2Path.c_str());
    lilv_world_set_option (s.world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (s.world);

    LilvNode* uri = lilv_new_uri (s.world, pluginUri.c_str());
    s.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (s.world), uri);
    lilv_node_free (uri);
    if (s.plugin == nullptr)
        return;

    LilvNode* x11 = lilv_new_uri (s.world, LV2_UI__X11UI);
    s.uis = lilv_plugin_get_uis (s.plugin);
    // The collection is kept in State because the chosen UI points into it. If the bundle lists
    // several X11 UIs, the last one is used.
    LILV_FOREACH (uis, i, s.uis)
    if (lilv_ui_is_a (lilv_uis_get (s.uis, i), x11))
        s.ui = lilv_uis_get (s.uis, i);
    lilv_node_free (x11);

    const LV2_Feature* features[] = { &s.mapFeature, nullptr };
    s.instance = lilv_plugin_instantiate (s.plugin, sampleRate, features);
    if (s.instance == nullptr)
        return;

    const auto numPorts = lilv_plugin_get_num_ports (s.plugin);
    s.controls.assign (numPorts, 0.0f);
    s.isControlInput.assign (numPorts, false);
    // Each port gets a buffer, including those that never use it. This has to come before
    // setToneLevel, which fills whatever buffers exist.
    s.audio.assign (numPorts, std::vector<float> (blockSize, 0.0f));
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (s.plugin, nullptr, nullptr, defaults.data());

    LilvNode* control = lilv_new_uri (s.world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri (s.world, LV2_CORE__InputPort);
    LilvNode* atomPort = lilv_new_uri (s.world, LV2_ATOM__AtomPort);
    for (std::uint32_t p = 0; p < numPorts; ++p)
    {
        const auto* port = lilv_plugin_get_port_by_index (s.plugin, p);
        // Atom ports are tested for first. Of each direction one port is remembered, the last one
        // found: the input takes the window's events and the output carries the plug-in's
        // notifications.
        if (lilv_port_is_a (s.plugin, port, atomPort))
        {
            const bool isInput = lilv_port_is_a (s.plugin, port, input);
            (isInput ? s.choicePort : s.notifyPort) = p;
            lilv_instance_connect_port (s.instance, p, isInput ? s.choiceBuffer.data() : s.notifyBuffer.data());
        }
        else if (lilv_port_is_a (s.plugin, port, control))
        {
            s.controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
            s.isControlInput[p] = lilv_port_is_a (s.plugin, port, input);
            lilv_instance_connect_port (s.instance, p, &s.controls[p]);
        }
        else
        {
            // Whatever is neither atom nor control counts as audio and keeps the same buffer for
            // good, unlike a host that reconnects for each block.
            lilv_instance_connect_port (s.instance, p, s.audio[p].data());
        }
    }
    lilv_node_free (control);
    lilv_node_free (input);
    lilv_node_free (atomPort);

    // The inputs carry a tone, so the window's meters and display have something to show.
    setToneLevel (s.toneLevel);
    lilv_instance_activate (s.instance);
    // One block before any window is open gives the output ports real values to show. Its
    // notifications go nowhere, as there is no handle yet.
    runBlock();
}

UiHost::~UiHost()
{
    auto& s = *state;
    // The window goes first, since it may still use the plug-in instance and the parent window.
    // After that the instance is stopped and freed, then the X connection, and the UI collection
    // before the world it came from.
    close();
    if (s.instance != nullptr)
    {
        lilv_instance_deactivate (s.instance);
        lilv_instance_free (s.instance);
    }
    if (s.display != nullptr)
    {
        XDestroyWindow (s.display, s.parent);
        XCloseDisplay (s.display);
    }
    lilv_uis_free (s.uis);
    lilv_world_free (s.world);
}

// The display counts as well, because without it the constructor stops before it loads the
// plug-in.
bool UiHost::hasPlugin() const { return state->instance != nullptr && state->display != nullptr; }
bool UiHost::hasUi() const { return state->ui != nullptr; }

// Gives UINT32_MAX for an unknown symbol. No port has that index, so passing it on to portValue or
// setPort throws.
std::uint32_t UiHost::portIndex (const std::string& symbol) const
{
    LilvNode* node = lilv_new_string (state->world, symbol.c_str());
    const auto* port = lilv_plugin_get_port_by_symbol (state->plugin, node);
    lilv_node_free (node);
    return port != nullptr ? lilv_port_get_index (state->plugin, port) : UINT32_MAX;
}

float UiHost::portValue (std::uint32_t port) const { return state->controls.at (port); }
// Changes the value the plug-in reads at its next block, but does not tell the window;
// sendPortEvent does that.
void UiHost::setPort (std::uint32_t port, float value) { state->controls.at (port) = value; }
void UiHost::setToneLevel (float amplitude)
{
    auto& s = *state;
    s.toneLevel = amplitude;
    // The same sine goes into each port's buffer; the plug-in writes over those of its outputs
    // when it runs. A step of 0.05 radians per sample is about 382 Hz at 48000 Hz. The input
    // buffers are not refilled between blocks, so each block hears the same 256 samples.
    for (auto& buffer : s.audio)
        for (std::uint32_t i = 0; i < blockSize; ++i)
            buffer[i] = amplitude * std::sin (0.05f * (float)i);
}

// Takes effect at the next prepareBlock. A request for 100000 bytes is cut to 65536, so the
// plug-in is not told of more room than that.
void UiHost::setNotifyCapacity (std::uint32_t bytes) { state->notifyCapacity = std::min (bytes, atomBufferBytes); }

// The order matters: the plug-in overwrites the header of its output sequence, so it must be
// prepared anew before each run and read after it.
void UiHost::runBlock()
{
    prepareBlock();
    runPlugin();
    deliverNotifications();
}

void UiHost::prepareBlock()
{
    auto& s = *state;
    // The host's part of each block: the output sequence's room, and the
    // input sequence holding what the window wrote since the last block.
    auto& notify = s.notifySequence();
    // An output atom port starts as a chunk whose size is the room available. A plug-in that
    // writes there turns the header into a sequence with its real size. If it writes nothing the
    // type stays Chunk, which is how the readers below know there is nothing to read.
    notify.atom.size = s.notifyCapacity;
    notify.atom.type = s.urid (LV2_ATOM__Chunk);

    auto& choice = *reinterpret_cast<LV2_Atom_Sequence*> (s.choiceBuffer.data());
    choice.atom.type = s.urid (LV2_ATOM__Sequence);
    // An empty sequence still counts its 8-byte body header, so the size starts at 8 and the first
    // event lands right behind that header.
    choice.atom.size = sizeof (LV2_Atom_Sequence_Body);
    choice.body = { 0, 0 };
    for (const auto& atom : s.choiceEvents)
    {
        // The current size is also the offset of the next event from the body's start. An atom of
        // 12 bytes plus the 8-byte time makes 20, padded to 24, so the size goes from 8 to 32 and
        // the next event starts at 32. The padding keeps each event on an 8-byte boundary.
        auto* event = reinterpret_cast<LV2_Atom_Event*> (reinterpret_cast<unsigned char*> (&choice.body)
                                                         + choice.atom.size);
        event->time.frames = 0;
        std::memcpy (&event->body, atom.data(), atom.size());
        choice.atom.size += lv2_atom_pad_size ((std::uint32_t) (sizeof (event->time) + atom.size()));
    }
    // Each event is delivered in one block only.
    s.choiceEvents.clear();
}

void UiHost::runPlugin() { lilv_instance_run (state->instance, blockSize); }

// Passes each event of the last block to the window as a bare atom, header included and time left
// out. Nothing is sent while the window is closed, if it takes no port events, or if the plug-in
// left the sequence unwritten.
void UiHost::deliverNotifications()
{
    auto& s = *state;
    auto& notify = s.notifySequence();
    if (s.handle == nullptr || s.descriptor->port_event == nullptr || s.notifyPort == UINT32_MAX
        || notify.atom.type != s.urid (LV2_ATOM__Sequence))
        return;
    LV2_ATOM_SEQUENCE_FOREACH (&notify, event)
    s.descriptor->port_event (s.handle, s.notifyPort, (std::uint32_t)sizeof (LV2_Atom) + event->body.size,
                              s.urid (LV2_ATOM__eventTransfer), &event->body);
}

// After a run this is the size the plug-in wrote, or still the announced capacity if it wrote
// nothing.
std::uint32_t UiHost::notifySequenceSize() const { return state->notifySequence().atom.size; }

// Copies the events of the last block, so the result outlives the next run. Reading does not use
// them up: a second call before the next block gives the same list.
std::vector<PluginEvent> UiHost::notifications() const
{
    auto& s = *state;
    std::vector<PluginEvent> events;
    auto& notify = s.notifySequence();
    if (notify.atom.type != s.urid (LV2_ATOM__Sequence))
        return events;
    LV2_ATOM_SEQUENCE_FOREACH (&notify, event)
    {
        // The event's data begins right behind its atom header, which is what adding one to the
        // header's address gives.
        const auto* body = reinterpret_cast<const unsigned char*> (&event->body + 1);
        events.push_back ({ event->time.frames, uriOf (event->body.type), { body, body + event->body.size } });
    }
    return events;
}

// Takes the numbers from State's map, which start at 1. Zero and unknown numbers give an empty
// string.
std::string UiHost::uriOf (std::uint32_t urid) const
{
    return urid >= 1 && urid <= state->uriOfUrid.size() ? state->uriOfUrid[urid - 1] : std::string();
}

// Reads the port values a preset lists without applying them: neither the plug-in nor the window
// notices. An unknown preset gives an empty map.
std::map<std::string, float> UiHost::presetPortValues (const std::string& presetUri)
{
    auto& s = *state;
    std::map<std::string, float> values;
    LilvNode* preset = lilv_new_uri (s.world, presetUri.c_str());
    // Brings in the preset's own file, if it has one, which must happen before a state can be
    // built from it.
    lilv_world_load_resource (s.world, preset);
    if (LilvState* preset_state = lilv_state_new_from_world (s.world, &s.map, preset))
    {
        const auto collect = [] (const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t)
        {
            // lilv gives a value written as a double as one, as hosts take it.
            auto& into = *static_cast<std::map<std::string, float>*> (user);
            if (size == sizeof (float))
            {
                float v = 0.0f;
                std::memcpy (&v, value, sizeof v);
                into[symbol] = v;
            }
            else if (size == sizeof (double))
            {
                double v = 0.0;
                std::memcpy (&v, value, sizeof v);
                into[symbol] = (float)v;
            }
        };
        lilv_state_emit_port_values (preset_state, collect, &values);
        lilv_state_free (preset_state);
    }
    lilv_node_free (preset);
    return values;
}

// Unlike presetPortValues this changes the plug-in: lilv restores the state into the instance and
// calls setPort for each port value. An open window hears of each value straight away. Returns
// false, with nothing changed, if lilv finds no such preset.
bool UiHost::loadPreset (const std::string& presetUri)
{
    auto& s = *state;
    LilvNode* preset = lilv_new_uri (s.world, presetUri.c_str());
    lilv_world_load_resource (s.world, preset);
    LilvState* presetState = lilv_state_new_from_world (s.world, &s.map, preset);
    lilv_node_free (preset);
    if (presetState == nullptr)
        return false;

    const auto setPort = [] (const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t)
    {
        auto& host = *static_cast<UiHost*> (user);
        const auto port = host.portIndex (symbol);
        // A symbol the plug-in does not have is skipped, and the other values still apply.
        if (port == UINT32_MAX)
            return;
        float v = 0.0f;
        if (size == sizeof (float))
            std::memcpy (&v, value, sizeof v);
        else if (size == sizeof (double))
        {
            double d = 0.0;
            std::memcpy (&d, value, sizeof d);
            v = (float)d;
        }
        else
            return;
        host.setPort (port, v);
        host.sendPortEvent (port);
    };
    const LV2_Feature* features[] = { &s.mapFeature, nullptr };
    lilv_state_restore (presetState, s.instance, setPort, this, 0, features);
    lilv_state_free (presetState);
    return true;
}

// Refuses when there is no X11 UI or the window is already open. The library and descriptor are
// looked up once and kept, so a window can be closed and opened again with a different offer.
bool UiHost::open (const UiOffer& offer)
{
    auto& s = *state;
    if (s.ui == nullptr || s.handle != nullptr)
        return false;

    if (s.library == nullptr)
    {
        char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (s.ui)), nullptr);
        // RTLD_NOW makes a library with missing symbols fail here instead of at some later call,
        // and RTLD_LOCAL keeps its symbols out of the way of other libraries. After a failure
        // library stays null, so the next open tries again.
        s.library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
        lilv_free (binary);
        if (s.library == nullptr)
            return false;
        using DescriptorFunction = const LV2UI_Descriptor* (*)(std::uint32_t);
        const auto function = reinterpret_cast<DescriptorFunction> (dlsym (s.library, "lv2ui_descriptor"));
        const char* uiUri = lilv_node_as_uri (lilv_ui_get_uri (s.ui));
        // A library can hold several UIs. LV2 lists them by index and ends the list with null, so
        // the loop asks on until then and keeps the one whose URI is the chosen UI's.
        for (std::uint32_t i = 0; function != nullptr; ++i)
        {
            const auto* d = function (i);
            if (d == nullptr)
                break;
            if (std::strcmp (d->URI, uiUri) == 0)
                s.descriptor = d;
        }
    }
    if (s.descriptor == nullptr)
        return false;

    // The X window id itself travels in the data pointer, not the address of a variable holding
    // it.
    LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (s.parent) };
    LV2_Feature accessFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (s.instance) };
    LV2_Feature resizeFeature { LV2_UI__resize, &s.resizeFeatureData };
    LV2_Feature touchFeature { LV2_UI__touch, &s.touchFeatureData };
    // The URID map is offered whatever the caller chose; the rest depends on offer, so a test can
    // check how the window copes without a feature. The list ends with null, as LV2 requires.
    std::vector<const LV2_Feature*> features { &s.mapFeature };
    if (offer.parent)
        features.push_back (&parentFeature);
    if (offer.instanceAccess)
        features.push_back (&accessFeature);
    if (offer.resize)
        features.push_back (&resizeFeature);
    if (offer.touch)
        features.push_back (&touchFeature);
    features.push_back (nullptr);

    // A URI set in the offer replaces the plug-in's own, which lets a test present the window with
    // a plug-in it was not made for.
    const auto pluginUri = offer.pluginUri.empty() ? std::string (lilv_node_as_uri (lilv_plugin_get_uri (s.plugin)))
                                                   : offer.pluginUri;
    char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (s.ui)), nullptr);
    s.widget = nullptr;
    // State is the controller, so the window's writes come back to State::write. They can arrive
    // before this call returns, while handle is still null, and are logged all the same.
    s.handle = s.descriptor->instantiate (s.descriptor, pluginUri.c_str(), bundle, State::write, &s, &s.widget,
                                          features.data());
    lilv_free (bundle);
    if (s.handle == nullptr)
        return false;

    // Extensions are optional, and so is the function that finds them. A window without the idle
    // interface is simply not idled, and askSize fails without the resize interface.
    if (s.descriptor->extension_data != nullptr)
    {
        s.idleInterface = static_cast<const LV2UI_Idle_Interface*> (
            s.descriptor->extension_data (LV2_UI__idleInterface));
        s.resizeInterface = static_cast<const LV2UI_Resize*> (s.descriptor->extension_data (LV2_UI__resize));
    }
    return true;
}

// May be called when nothing is open. Pending echoes are dropped so that a window opened later
// does not hear writes made by the one before it.
void UiHost::close()
{
    auto& s = *state;
    if (s.handle != nullptr)
        s.descriptor->cleanup (s.handle);
    s.handle = nullptr;
    s.widget = nullptr;
    s.toEcho.clear();
    if (s.display != nullptr)
        XSync (s.display, False);
}

bool UiHost::isOpen() const { return state->handle != nullptr; }

// Sends the port's current value as a plain float, which is format 0. Does nothing without an open
// window, so callers need not check.
void UiHost::sendPortEvent (std::uint32_t port)
{
    auto& s = *state;
    if (s.handle != nullptr && s.descriptor->port_event != nullptr)
        s.descriptor->port_event (s.handle, port, sizeof (float), 0, &s.controls.at (port));
}

// What a host does after opening a window, so that its controls show the present values. Output
// ports are left out.
void UiHost::sendAllPortEvents()
{
    for (std::uint32_t p = 0; p < state->controls.size(); ++p)
        if (state->isControlInput[p])
            sendPortEvent (p);
}

void UiHost::idle()
{
    auto& s = *state;
    if (s.handle != nullptr && s.idleInterface != nullptr)
        s.idleInterface->idle (s.handle);
    XSync (s.display, False);
}

// Runs the host's loop for a while, always at least one pass, even for 0 ms. Idling comes first,
// so what the user did in the window reaches the plug-in in the block of the same pass, and the
// plug-in's answer is delivered right after it.
void UiHost::pump (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    do
    {
        idle();
        // The set is taken out before the echoes are sent, because a window may answer an echo
        // with another write. That write then waits for the next pass and does not extend this
        // loop. The clear is needed as a moved-from set has no promised content.
        const auto echo = std::move (state->toEcho);
        state->toEcho.clear();
        for (const auto port : echo)
            sendPortEvent (port);
        runBlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    } while (std::chrono::steady_clock::now() < end);
}

// Resizes from the host's side: the parent changes first, then the window is asked to follow. True
// only if the window accepts by returning 0.
bool UiHost::askSize (int width, int height)
{
    auto& s = *state;
    if (s.handle == nullptr || s.resizeInterface == nullptr)
        return false;
    XResizeWindow (s.display, s.parent, (unsigned)width, (unsigned)height);
    return s.resizeInterface->ui_resize (s.handle, width, height) == 0;
}

// Asks the X server, not the plug-in, so it reports what is really there. Without a widget, or if
// a query fails, the defaults come back. insideParent is true only for a direct child of the
// host's window.
WindowFacts UiHost::window() const
{
    auto& s = *state;
    WindowFacts facts;
    if (s.widget == nullptr)
        return facts;
    const auto window = reinterpret_cast<Window> (s.widget);

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (s.display, window, &root, &parent, &children, &count) == 0)
        return facts;
    if (children != nullptr)
        XFree (children);

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (s.display, window, &attributes) == 0)
        return facts;
    facts.exists = true;
    facts.insideParent = parent == s.parent;
    // Viewable means that the window and all its ancestors are mapped, which is stricter than the
    // window being mapped itself.
    facts.viewable = attributes.map_state == IsViewable;
    facts.width = attributes.width;
    facts.height = attributes.height;
    return facts;
}

Screenshot UiHost::capture() const
{
    auto& s = *state;
    Screenshot shot;
    const auto facts = window();
    // The X server refuses to read the image of a window that is not viewable, so an empty shot is
    // returned instead.
    if (! facts.viewable)
        return shot;
    XImage* image = XGetImage (s.display, reinterpret_cast<Window> (s.widget), 0, 0, (unsigned)facts.width,
                               (unsigned)facts.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return shot;
    shot.width = facts.width;
    shot.height = facts.height;
    shot.pixels.reserve ((size_t)(shot.width * shot.height));
    // Pixels go row by row from the top left, so the one at x, y is at y * width + x. The mask
    // keeps the low 24 bits, since the byte above them carries no colour and could spoil a
    // comparison.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels.push_back ((std::uint32_t)XGetPixel (image, x, y) & 0xffffffu);
    XDestroyImage (image);
    return shot;
}

void UiHost::moveTo (int x, int y)
{
    auto& s = *state;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The fake pointer moves in screen coordinates while callers count from the window's own
    // corner. With the window's corner at 100, 50 on the screen, the point 10, 20 becomes 110, 70.
    XTranslateCoordinates (s.display, reinterpret_cast<Window> (s.widget), DefaultRootWindow (s.display), x, y, &rootX,
                           &rootY, &child);
    // The last argument of the XTest calls is a delay in milliseconds. CurrentTime is 0, so the
    // event is sent without delay.
    XTestFakeMotionEvent (s.display, DefaultScreen (s.display), rootX, rootY, CurrentTime);
    pump (inputSettleMilliseconds);
}

// Takes screen coordinates as they are, so it can reach a window other than the plug-in's, such as
// one reported by findOtherWindow. The pauses let the window see the move, the press and the
// release one after another.
void UiHost::clickOnScreen (int x, int y)
{
    XTestFakeMotionEvent (state->display, DefaultScreen (state->display), x, y, CurrentTime);
    pump (inputSettleMilliseconds);
    XTestFakeButtonEvent (state->display, 1, True, CurrentTime);
    pump (inputSettleMilliseconds);
    release();
}

void UiHost::press (int x, int y)
{
    moveTo (x, y);
    XTestFakeButtonEvent (state->display, 1, True, CurrentTime);
    pump (inputSettleMilliseconds);
}

// Lets the button go wherever the pointer is now. Each press needs one, or the button stays down
// on the server for whatever follows.
void UiHost::release()
{
    XTestFakeButtonEvent (state->display, 1, False, CurrentTime);
    pump (inputSettleMilliseconds);
}

void UiHost::drag (int x, int y, int dx, int dy)
{
    constexpr int steps = 8;
    press (x, y);
    for (int i = 1; i <= steps; ++i)
        moveTo (x + dx * i / steps, y + dy * i / steps);
    release();
}

void UiHost::click (int x, int y)
{
    press (x, y);
    release();
}

// Looks for a visible top-level window besides the host's own, such as a popup menu. The area is
// in screen coordinates because these windows are direct children of the root. If there is none,
// area is left untouched.
bool UiHost::findOtherWindow (ScreenArea& area) const
{
    auto& s = *state;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (s.display, DefaultRootWindow (s.display), &root, &parent, &children, &count) == 0)
        return false;
    // The last one found is the topmost.
    bool found = false;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (children[i] == s.parent || XGetWindowAttributes (s.display, children[i], &attributes) == 0
            || attributes.map_state != IsViewable)
            continue;
        area = { attributes.x, attributes.y, attributes.width, attributes.height };
        found = true;
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// Counts direct children only, not windows nested deeper. A failed query gives -1, so it cannot be
// taken for an empty parent.
int UiHost::windowsInsideParent() const
{
    auto& s = *state;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (s.display, s.parent, &root, &parent, &children, &count) == 0)
        return -1;
    if (children != nullptr)
        XFree (children);
    return (int)count;
}

} // namespace orvalis::lv2test
