#pragma once

// A small X11 host for an LV2 plug-in and its window, on lilv: it runs the
// plug-in's blocks itself, embeds the window in an X window of its own, and
// records everything the window tells it (port writes, touches, sizes). The
// user's mouse is XTest's, so the window sees real X input.
//
// Its header names no LV2, lilv or X11 types.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvalis::lv2test
{

struct UiCall
{
    enum class Kind
    {
        write,
        touch,
        event // an atom written to an atom port
    };
    Kind kind;
    std::uint32_t port;
    float value;                          // a write's
    bool grabbed;                         // a touch's
    std::string eventType;                // an event's atom type
    std::vector<unsigned char> eventBody; // and body
};

// One event the plug-in wrote on an atom output port.
struct PluginEvent
{
    std::int64_t frame;
    std::string type;
    std::vector<unsigned char> body;
};

// What the host offers a window when it opens one.
struct UiOffer
{
    // A window reaches its plug-in through the ports alone: the instance is
    // not offered unless a test asks.
    bool resize = true, touch = true, instanceAccess = false, parent = true;
    std::string pluginUri; // empty: the plug-in's own
};

struct WindowFacts
{
    bool exists = false, insideParent = false, viewable = false;
    int width = 0, height = 0;
};

struct Screenshot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, row by row
};

struct ScreenArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

class UiHost
{
public:
    UiHost (const std::string& lv2Path, const std::string& pluginUri);
    ~UiHost();

    bool hasPlugin() const;
    bool hasUi() const;

    std::uint32_t portIndex (const std::string& symbol) const;
    float portValue (std::uint32_t port) const;
    void setPort (std::uint32_t port, float value);
    // Runs one block and hands the window (when open) every event the plug-in
    // sent on its notify port, as a host does.
    void runBlock();
    // The same in its three parts, for a test that looks at the plug-in's run
    // alone: the host's work before the block (the notify port's room, the
    // input sequence with what the window wrote), the plug-in's run, and the
    // events handed to the window afterwards, which a host does on its UI thread.
    void prepareBlock();
    void runPlugin();
    void deliverNotifications();

    // The input's amplitude, of a tone from the first block on.
    void setToneLevel (float amplitude);

    // The room the host gives the notify port's buffer, in bytes, header
    // included; what the last block wrote there, and its events.
    void setNotifyCapacity (std::uint32_t bytes);
    std::uint32_t notifySequenceSize() const; // the sequence atom's size
    std::vector<PluginEvent> notifications() const;
    std::string uriOf (std::uint32_t urid) const;

    // The port values of one of the bundle's presets, by symbol.
    std::map<std::string, float> presetPortValues (const std::string& presetUri);

    // Loads one of the bundle's presets as a host's preset menu does: its
    // port values onto the ports (the window hears of each) and its state
    // into the plug-in.
    bool loadPreset (const std::string& presetUri);

    bool open (const UiOffer& offer = {});
    void close();
    bool isOpen() const;

    // Tells the window what the host's port holds.
    void sendPortEvent (std::uint32_t port);
    void sendAllPortEvents();

    void idle();
    // Runs as a host does for a while: the window's idle, the values the
    // window wrote sent back to it, and a block.
    void pump (int milliseconds);

    // The host asking the window for a size through its resize interface.
    bool askSize (int width, int height);

    WindowFacts window() const;
    Screenshot capture() const;

    // The mouse, at points of the window.
    void moveTo (int x, int y);
    void press (int x, int y);
    void release();
    void drag (int x, int y, int dx, int dy);
    void click (int x, int y);
    void clickOnScreen (int x, int y);

    // The topmost window on the screen that is not the host's, such as a menu.
    bool findOtherWindow (ScreenArea& area) const;
    // How many windows the host's window holds.
    int windowsInsideParent() const;

    std::vector<UiCall> calls;
    int listeningCalls = 0; // the window saying it listens to notify
    std::vector<std::pair<int, int>> sizesTold;

    struct State;

private:
    std::unique_ptr<State> state;
};

} // namespace orvalis::lv2test
