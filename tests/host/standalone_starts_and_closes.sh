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

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Orvalis$' | head -n 1)
if [ -z "$window" ]; then
    echo "no window named Orvalis appeared"
    cat "$home/out.log"
    exit 1
fi

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window is ${WIDTH}x${HEIGHT}"

# The close button sits at the right end of the window's own title bar.
sleep 1
xdotool mousemove --window "$window" $((WIDTH - 16)) 13 click 1

for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if kill -0 "$pid" 2>/dev/null; then
    echo "the standalone application did not exit after its window was closed"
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
