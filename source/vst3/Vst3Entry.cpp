// The framework's VST3 entry points and wrapper, compiled here in place of the
// framework's own source file for one change on Linux. The framework's plug-in
// message thread, which runs the module's messages until a host's run loop
// takes over, connects to the X server as it starts: to $DISPLAY, or to ":0.0"
// when that is unset, window or not. A host with no window (a headless render,
// a scanner) then hangs on a server that does not answer, and dies with one
// that goes away. Here it connects to none: a window connects when it opens,
// on the thread that opens it, and X11ConnectionGuard keeps the loss of that
// connection from ending the host.
#include "X11ConnectionGuard.h"

// In the order the wrapper includes them: X11's macros break the SDK's headers.
#include <juce_core/system/juce_CompilerWarnings.h>
#include <juce_core/system/juce_TargetPlatform.h>

#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis::vst3
{
// Takes the place of the framework's X11 window system in the one statement
// that names it in the wrapper: its message thread's start, which would make
// the window system and so connect. Any other use would not compile.
struct NoWindowSystemUntilAWindowOpens
{
    static void getInstance() { watchTheModulesXConnection(); }
};
} // namespace orvalis::vst3

#define XWindowSystem ::orvalis::vst3::NoWindowSystemUntilAWindowOpens
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef XWindowSystem
