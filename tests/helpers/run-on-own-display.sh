#!/usr/bin/env bash
# Runs one command on a virtual X display of its own and takes the display
# down afterwards. The tests run in parallel: on a shared display one test's
# window search meets the windows that other tests create and destroy.
# The X server picks a free display number itself (-displayfd), so two of
# these started at the same moment never collide.
set -u

work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/server.log" 2>&1 &
server=$!

number=
read -r -t 60 number <"$work/display" || true
if [ -z "$number" ]; then
    echo "run-on-own-display: the X server did not start"
    cat "$work/server.log"
    exit 1
fi

DISPLAY=":$number" "$@"
