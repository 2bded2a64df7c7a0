/*
 * Two Xlib helpers for tests, one setting the process-wide error handler, one requesting an Expose
 * event.
 */
#include "XServer.h"

#include <X11/Xlib.h>

void ignoreXErrorsAsAHostDoes()
{
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

bool exposeWholeWindowFromTheServer (unsigned long window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // Zero width and height reach to the window's far edges; closing the connection flushes the
    // request.
    XClearArea (display, window, 0, 0, 0, 0, True);
    XCloseDisplay (display);
    return true;
}
