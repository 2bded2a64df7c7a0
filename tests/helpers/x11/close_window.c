/* Waits for a top-level window with the given title on the X display, then
   asks it to close the way a window manager's close button does
   (WM_DELETE_WINDOW). Exits 0 when the request was sent, 1 on time-out. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Depth-first search: the window itself is tested before its children, and the title must match
   exactly. Returns 0 when nothing in the subtree matches. */
static Window findByName (Display* display, Window window, const char* name)
{
    char* windowName = NULL;
    if (XFetchName (display, window, &windowName) && windowName != NULL)
    {
        /* Compare before XFree, since Xlib allocated the name and it is gone afterwards. */
        const int matches = strcmp (windowName, name) == 0;
        XFree (windowName);
        if (matches)
            return window;
    }

    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count))
    {
        /* The loop ends at the first match, but the child list is still freed below. */
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findByName (display, children[i], name);
        if (children != NULL)
            XFree (children);
    }
    return found;
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf (stderr, "usage: close_window TITLE TIMEOUT_SECONDS\n");
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "close_window: no X display\n");
        return 2;
    }

    /* Ten tries a second, 100 ms apart: "30" gives 300 tries, or 30 s plus the time spent
       searching. Zero or non-numeric text gives no tries, so the result is 1 without a search. */
    const int attempts = atoi (argv[2]) * 10;
    Window window = 0;
    for (int i = 0; i < attempts && window == 0; ++i)
    {
        window = findByName (display, DefaultRootWindow (display), argv[1]);
        if (window == 0)
            usleep (100000);
    }

    if (window == 0)
    {
        fprintf (stderr, "close_window: no window named '%s'\n", argv[1]);
        return 1;
    }

    XWindowAttributes attributes;
    XGetWindowAttributes (display, window, &attributes);
    /* The mapped state is only reported; an unmapped window is sent the request too. */
    printf ("found window '%s' %dx%d mapped=%d\n", argv[1], attributes.width, attributes.height,
            attributes.map_state == IsViewable);

    XEvent event;
    memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    /* With an empty event mask the server delivers the event to the client that created the
       window, whatever events it selected. */
    XSendEvent (display, window, False, NoEventMask, &event);
    /* XSendEvent only queues the request. Exit code 0 does not mean that the window has closed. */
    XFlush (display);
    XCloseDisplay (display);
    return 0;
}
