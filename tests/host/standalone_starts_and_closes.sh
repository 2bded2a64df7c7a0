#!/usr/bin/env bash
# Starts the standalone application on the current X display, waits for its
# window, clicks its close button like a user would and requires a clean exit
# that leaves the settings file behind.
set -u
app="$1"

home=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT

HOME="$home" "$app" >"$home/out.log" 2>&1 &
pid=$!

# Searched again and again rather than with --sync: a window the application
# creates and destroys while xdotool walks the tree ends that search with an
# X error.
window=
for _ in $(seq 1 150); do
    window=$(timeout 10 xdotool search --onlyvisible --name '^Orvalis$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "no window named Orvalis appeared"
    cat "$home/out.log"
    exit 1
fi

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window is ${WIDTH}x${HEIGHT}"

exited_within() {
    for _ in $(seq 1 $(($1 * 10))); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# The close button sits at the right end of the window's own title bar.
sleep 1
xdotool mousemove --window "$window" $((WIDTH - 16)) 13 click 1

# On a heavily loaded machine a click that comes at once after the pointer
# jumped onto the button has been seen to go unanswered, about once in 250
# runs, while a second click closed the window; a user's second click is what
# is tested then, and the first one is reported.
if ! exited_within 5; then
    echo "the first click on the close button went unanswered for 5 s: clicking again"
    xdotool mousemove --window "$window" $((WIDTH - 16)) 13 click 1
    exited_within 10 || true
fi

if kill -0 "$pid" 2>/dev/null; then
    echo "the standalone application did not exit after its window was closed"
    # What it was doing, so a failure here explains itself.
    if xdotool getwindowname "$window" >/dev/null 2>&1; then
        eval "$(xdotool getwindowgeometry --shell "$window")"
        echo "its window is still there, ${WIDTH}x${HEIGHT}; the pointer: $(xdotool getmouselocation)"
        xwininfo -root -tree | grep -E '^ +0x' || true
    else
        echo "its window is gone"
    fi
    ls -la "$home/.config" 2>&1
    echo "---- its output"
    cat "$home/out.log"
    bash "$(dirname "$0")/../helpers/print-stacks.sh" "$pid"
    exit 1
fi

wait "$pid"
status=$?
pid=
echo "exited with status $status"
if [ ! -f "$home/.config/Orvalis.settings" ]; then
    echo "no settings file was written"
    exit 1
fi
exit "$status"
