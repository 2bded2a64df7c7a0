#pragma once

namespace orvalis::vst3
{

// Keeps the host's process alive when the X server of the module's windows
// goes away. Xlib answers a lost connection by ending the process; for the
// module's own connection, which its first window opens, the answer here is to
// give that connection up and carry on (the audio never needed it). Every
// other connection in the host keeps the handling it had.
//
// Called on the module's message thread as it starts; watches the framework's
// event loop from then on for the connection to appear. Safe to call again.
void watchTheModulesXConnection();

} // namespace orvalis::vst3
