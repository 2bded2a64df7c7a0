#pragma once

// The test's own dealings with the X server, kept apart so that Xlib's macros
// reach no other code.

// Keeps X errors from ending the process, as a plug-in host or the framework's
// own applications do: without a window manager on the test's display, the
// framework sets window properties whose names the display never made.
void ignoreXErrorsAsAHostDoes();

// Has the server send an expose event for the whole of a window, over a
// connection of the caller's own, as an uncovered window would cause it.
// False when the display given by $DISPLAY cannot be opened.
bool exposeWholeWindowFromTheServer (unsigned long window);
